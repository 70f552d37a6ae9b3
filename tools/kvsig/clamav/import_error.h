#pragma once
// A failure that ends the whole import (a damaged container, a file that
// cannot be read): nothing is written and kvsig exits with 1. The message
// names the file.

#include <stdexcept>
#include <string>

namespace kv::clamav {

class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The import was stopped by SIGINT or SIGTERM.
class ImportInterrupted : public std::runtime_error {
 public:
  ImportInterrupted() : std::runtime_error("interrupted") {}
};

}  // namespace kv::clamav
