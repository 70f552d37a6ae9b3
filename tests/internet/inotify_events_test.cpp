// The records read from an inotify descriptor, parsed as untrusted bytes.

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cstring>
#include <vector>

#include "platform/inotify/inotify_events.h"

namespace kv {
namespace {

// One record as the kernel lays it out: the header, then `nameBytes` bytes
// of name (the name and NUL padding, or whatever a test puts there).
void AddRecord(std::vector<std::byte>& buffer, int watch, std::uint32_t mask, const std::string& nameBytes,
               std::uint32_t declaredLength) {
  inotify_event header{};
  header.wd = watch;
  header.mask = mask;
  header.len = declaredLength;
  const std::size_t at = buffer.size();
  buffer.resize(at + sizeof header + nameBytes.size());
  std::memcpy(buffer.data() + at, &header, sizeof header);
  std::memcpy(buffer.data() + at + sizeof header, nameBytes.data(), nameBytes.size());
}

std::string Describe(const std::vector<InotifyEvent>& events) {
  std::string text;
  for (const InotifyEvent& event : events) {
    text += std::to_string(event.Watch) + ":" + std::to_string(event.Mask) + ":" + event.Name + " ";
  }
  return text;
}

TEST(InotifyEvents, RecordsParseWithinTheBytesRead) {
  struct Case {
    const char* name;
    std::vector<std::byte> bytes;
    const char* expected;
  };
  std::vector<std::byte> two, noName, unterminated, nameTooLong, cutHeader;
  AddRecord(two, 1, IN_MODIFY, std::string("a.exe\0\0\0", 8), 8);
  AddRecord(two, 2, IN_CREATE | IN_ISDIR, std::string("sub\0", 4), 4);
  AddRecord(noName, 3, IN_IGNORED, "", 0);
  AddRecord(unterminated, 4, IN_MOVED_TO, "abcd", 4);
  AddRecord(nameTooLong, 5, IN_MODIFY, std::string("ok\0\0", 4), 4);
  AddRecord(nameTooLong, 6, IN_MODIFY, "xy", 64);  // claims more than was read
  AddRecord(cutHeader, 7, IN_MODIFY, std::string("f\0\0\0", 4), 4);
  cutHeader.resize(cutHeader.size() + sizeof(inotify_event) - 1);

  const Case cases[] = {
      {"two records", two, "1:2:a.exe 2:1073742080:sub "},
      {"a record about the folder itself", noName, "3:32768: "},
      {"a name filling its length without a NUL", unterminated, "4:128:abcd "},
      {"a name reaching past the bytes read", nameTooLong, "5:2:ok "},
      {"a header cut short", cutHeader, "7:2:f "},
      {"nothing read", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(ParseInotifyEvents(c.bytes)), c.expected) << c.name;
}

}  // namespace
}  // namespace kv
