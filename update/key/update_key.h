#pragma once
// The public key built into the programs: a support file whose signature does
// not verify with it is never trusted. The build chooses the key (see this
// folder's CMakeLists.txt).

#include "update/supportfile/support_file.h"

namespace kv {

const UpdatePublicKey& BuiltInUpdatePublicKey();

}  // namespace kv
