// Reads signature source text: one signature a line, "#" starts a comment.
//   program <classes> <name> = <body>
//   entry   <classes> <name> = <body>
//   macro   <name> = <hex>
// <classes> is exe, file and sector joined with "+"; the name may hold blanks.
#pragma once

#include "tools/kvsig/signature_body.h"
#include "tools/kvsig/signature_compiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv::sig {

enum class SignatureKind { Program, Entry, Macro };

struct SourceSignature {
  SignatureKind kind = SignatureKind::Program;
  std::uint8_t classMask = 0;  // program and entry
  std::string name;
  Body body;                        // program and entry
  std::vector<std::uint8_t> macro;  // macro
  std::string fileName;
  int line = 0;
};

// Throws CompileError for a line that does not parse.
std::vector<SourceSignature> ParseSource(const SourceText& source);

// "exe+file+sector" and back; ParseClasses throws Refusal.
std::uint8_t ParseClasses(const std::string& text);
std::string FormatClasses(std::uint8_t mask);

}  // namespace kv::sig
