// What the parts of the compiler throw when something cannot be encoded; the
// compiler adds the file and line where it knows them.
#pragma once

#include <stdexcept>
#include <string>

namespace kv::sig {

class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace kv::sig
