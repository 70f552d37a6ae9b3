/*
 * Assembles the real installer services, each filled from a platform default.
 */
#include "setup/install/installer_services.h"

#include <unistd.h>

#include "platform/freespace/free_space.h"
#include "platform/files/file_calls.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"

namespace kv {

InstallerServices DefaultInstallerServices() {
  InstallerServices services;
  services.SettingsFile = SettingsFilePath();
  services.RegistryFile = DefaultRegistryFile();
  services.Menus = DefaultMenuLocations();
  // Derived from the menu locations, so the menu locations must be assigned first.
  services.FileManagers = FileManagerLocationsBeside(services.Menus);
  services.FreeSpace = FreeBytesFor;
  services.Write = sys::Write;
  services.Start = StartDetached;
  return services;
}

}  // namespace kv
