#pragma once
// The names under which archive members are shown and reported. A member's
// name comes from the archive and is only ever shown: it is never made into a
// path (extracted members go to a temporary file of our own naming).

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// Nested display names hold at most this many bytes.
inline constexpr std::size_t kMaxDisplayNameLength = 260;

// The member's name as stored, up to its first zero byte: the name is a
// zero-terminated text, so anything after a zero is not part of it.
std::string MemberName(std::string_view stored);

// `outer` + "-->" + `member`, such as "/home/a.zip-->B.DOC", cut to 260 bytes.
// The cut never splits a UTF-8 sequence, so the report shows no broken letter.
std::string NestedDisplayName(std::string_view outer, std::string_view member);

}  // namespace kv
