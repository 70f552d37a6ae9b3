#pragma once
// The results the program's own dialogs end with, as every dialog of the
// program has always returned them: 1 for OK, 2 for cancel (Escape too).

namespace kv {

inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

}  // namespace kv
