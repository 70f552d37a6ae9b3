#pragma once
// The results the program's own dialogs end with: 1 for OK, 2 for cancel
// (Escape too), not Qt's Accepted and Rejected. Every caller of these dialogs
// compares exec()'s result with them, and the tests' scripted dialogs answer
// with them.

namespace kv {

inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

}  // namespace kv
