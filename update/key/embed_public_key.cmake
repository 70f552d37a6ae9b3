# Writes OUTPUT, a C++ source that holds the 32 bytes of PUBLIC_KEY. With
# KVRELEASE and KEY_DIR, a missing key pair is first generated into KEY_DIR.
if(KVRELEASE AND NOT EXISTS ${PUBLIC_KEY})
  file(MAKE_DIRECTORY ${KEY_DIR})
  execute_process(COMMAND ${KVRELEASE} keygen ${KEY_DIR}/secret.key ${PUBLIC_KEY} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kvrelease keygen could not make the update key pair in ${KEY_DIR}")
  endif()
endif()

if(NOT EXISTS ${PUBLIC_KEY})
  message(FATAL_ERROR "The update key ${PUBLIC_KEY} does not exist")
endif()
file(SIZE ${PUBLIC_KEY} size)
if(NOT size EQUAL 32)
  message(FATAL_ERROR "The update key ${PUBLIC_KEY} is ${size} bytes long; a public key from 'kvrelease keygen' has 32")
endif()
file(READ ${PUBLIC_KEY} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")

file(WRITE ${OUTPUT}.new
"// Generated from ${PUBLIC_KEY}; do not edit.
#include \"update/key/update_key.h\"

namespace kv {

const UpdatePublicKey& BuiltInUpdatePublicKey() {
  static constexpr UpdatePublicKey key = {${bytes}};
  return key;
}

}  // namespace kv
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
