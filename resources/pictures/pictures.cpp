#include "resources/pictures/pictures.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function in the namespace it is
// used in, and the resource compiler defines it at global scope.
static void RegisterPictureResources() { Q_INIT_RESOURCE(kv_pictures); }

namespace kv {

void InitPictures() { RegisterPictureResources(); }

}  // namespace kv
