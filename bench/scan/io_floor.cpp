// scan_floor: the least a scan of a tree can do. It walks the tree as the
// scan driver does (names beginning with "." passed over, only regular files,
// links to folders not followed), opens each file, reads its first and its
// last 4000 bytes and closes it. kvscan's speed is measured against it.
//
//   scan_floor FOLDER     prints: FILES SECONDS FILES_PER_SECOND

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWindow = 4000;

void ReadEnds(const std::string& path, std::uint64_t& files) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  static char buffer[kWindow];
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ++files;
    if (::pread(fd, buffer, kWindow, 0) < 0) std::perror(path.c_str());
    if (st.st_size > static_cast<off_t>(kWindow) && ::pread(fd, buffer, kWindow, st.st_size - kWindow) < 0) {
      std::perror(path.c_str());
    }
  }
  ::close(fd);
}

void Walk(const std::string& folder, std::uint64_t& files) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::pair<std::string, unsigned char>> entries;
  while (const dirent* entry = ::readdir(dir)) entries.emplace_back(entry->d_name, entry->d_type);
  ::closedir(dir);
  for (const auto& [name, type] : entries) {
    if (name.starts_with('.')) continue;
    const std::string path = folder + name;
    if (type == DT_DIR) {
      Walk(path + "/", files);
    } else if (type == DT_REG) {
      ReadEnds(path, files);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scan_floor FOLDER\n");
    return 2;
  }
  std::string root = argv[1];
  if (!root.ends_with('/')) root += '/';
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t files = 0;
  Walk(root, files);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu %.3f %.0f\n", static_cast<unsigned long long>(files), seconds, files / seconds);
  return 0;
}
