#pragma once
// Date and time pictures in the notation the catalogue's translators write:
// d dd (day), m mm (month; minutes right after an hour), yy yyyy, h hh, n nn
// (minutes), s ss, "/" the date separator, ":" the time separator, text in
// single or double quotes kept as it stands, everything else copied.

#include <ctime>
#include <string>

namespace kv {

// The clock shown in the status bar and in the report header of kvscan.
inline constexpr const char* kClockPicture = "hh.nn.ss - dd/mm/yyyy";

std::string FormatDateTime(const std::string& picture, const std::tm& time);
// The same for the current local time.
std::string FormatNow(const std::string& picture);

}  // namespace kv
