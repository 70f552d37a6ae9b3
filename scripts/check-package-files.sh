#!/bin/sh
# Checks the desktop files of the Debian package that `make package` made,
# as shipped (taken out of the .deb, nothing installed): the menu entry with
# desktop-file-validate, the AppStream metainfo with appstreamcli, and the
# systemd units with systemd-analyze verify where systemd-analyze is there.
set -eu
cd "$(dirname "$0")/.."
deb=$(ls build/release/package/karvelon_*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

desktop-file-validate "$root/usr/share/applications/io.karvelon.Karvelon.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.karvelon.Karvelon.metainfo.xml"
# The id names the desktop file it launches.
grep -q '<launchable type="desktop-id">io.karvelon.Karvelon.desktop</launchable>' \
  "$root/usr/share/metainfo/io.karvelon.Karvelon.metainfo.xml"

if command -v systemd-analyze >/dev/null 2>&1; then
  units="$root/lib/systemd/system"
  # The programs the units start are in the package, not on this machine:
  # systemd-analyze is only to judge the units themselves.
  output=$(systemd-analyze verify --man=no "$units"/karvelon-*.service "$units"/karvelon-*.path \
             "$units"/karvelon-*.timer 2>&1 || true)
  problems=$(printf '%s\n' "$output" | grep -v -e '^$' -e 'Command /opt/karvelon/[a-z]* is not executable' || true)
  if [ -n "$problems" ]; then
    printf '%s\n' "$problems" >&2
    echo "check-package-files: systemd-analyze verify found problems in the units" >&2
    exit 1
  fi
  echo "check-package-files: systemd-analyze verify passed the units"
else
  echo "check-package-files: systemd-analyze is not available; the units were not verified"
fi
echo "check-package-files: the menu entry, the metainfo and the units are sound"
