// Writes the seed corpus of the FTP reply fuzzer into the folder named on the
// command line: what servers send on the control and data connections, good
// and bad. The first byte of each seed chooses how the bytes are cut into
// receives.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> Seeds() {
  return {
      {"greeting", "220 Service ready\r\n"},
      {"greeting-two-lines", "220-Welcome\r\n220 ready\r\n331 Password required\r\n230 Logged in\r\n"},
      {"multi-line-interleaved", "211-Features:\r\n PASV\r\n211-still\r\n 211 not the end\r\n211 End\r\n200 ok\r\n"},
      {"passive", "227 Entering Passive Mode (127,0,0,1,4,1).\r\n227 =10,0,0,2,200,9\r\n"},
      {"codes", "150 ok\r\n226 ok\r\n331 ok\r\n100 no\r\n400 no\r\n421 no\r\n550 no\r\nHello\r\n 220\r\n"},
      {"odd-tokens", "220-FTP2 x\r\n22.0 y\r\n99999999999999999999 z\r\n2a2b2c\r\n"},
      {"lone-cr-lf", "a\rb\nc\r\n\r\r\n\n\r\n"},
      {"no-line-end", std::string(3000, 'x')},
      {"long-line", std::string(1023, 'c') + "\r\n" + std::string(1022, 'd') + "\r\nend"},
      {"listing", "-rw-r--r-- 1 ftp ftp 1160 Jan 01 00:00 ztl\r\n" + std::string(300, 'L') + "\r\nlast without end"},
      {"binary", std::string("\x00\xFF\x0D\x0A\x80\x00\x0D", 7)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const char seeds[] = {'\x01', '\x5A', '\xFF'};
  for (const auto& [name, bytes] : Seeds()) {
    for (const char seed : seeds) {
      std::ofstream out(folder / (name + "-" + std::to_string(static_cast<unsigned char>(seed))), std::ios::binary);
      out << seed << bytes;
      if (!out) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        return 1;
      }
    }
  }
  return 0;
}
