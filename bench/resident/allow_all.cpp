// The floor of any listener: a fanotify group that marks the file system of
// PATH for opens and allows each at once, reading nothing else. Prints
// "ready" once the mark is in place and runs until killed.
//
//   resident_allow_all PATH

#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  const int group = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_UNLIMITED_QUEUE, O_RDONLY | O_CLOEXEC);
  if (group < 0 || fanotify_mark(group, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, FAN_OPEN_PERM, AT_FDCWD, argv[1]) != 0) {
    std::perror("fanotify");
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  alignas(fanotify_event_metadata) char buffer[16384];
  for (;;) {
    ssize_t left = read(group, buffer, sizeof(buffer));
    if (left <= 0) continue;
    for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, left);
         event = FAN_EVENT_NEXT(event, left)) {
      if (event->fd < 0) continue;
      const fanotify_response response{event->fd, FAN_ALLOW};
      if (write(group, &response, sizeof(response)) < 0) std::perror("answer");
      close(event->fd);
    }
  }
}
