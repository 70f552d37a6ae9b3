#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

#include "platform/inotify/change_watch.h"

namespace kv {

std::optional<std::size_t> WaitForAnyChange(std::span<ChangeWatch* const> watches,
                                            std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  std::vector<pollfd> descriptors;
  for (;;) {
    // Reading the events decides: a wake-up may come from events that do not
    // signal (a folder created), and the wait then goes on.
    descriptors.clear();
    for (std::size_t i = 0; i < watches.size(); ++i) {
      if (watches[i] == nullptr || !watches[i]->IsOpen()) continue;
      if (watches[i]->Test()) return i;
      descriptors.push_back({watches[i]->Descriptor(), POLLIN, 0});
    }
    if (descriptors.empty()) return std::nullopt;

    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    const auto wait = std::min<std::chrono::milliseconds::rep>(left.count(), std::numeric_limits<int>::max());
    const int ready = ::poll(descriptors.data(), descriptors.size(), static_cast<int>(wait));
    if (ready < 0 && errno != EINTR) return std::nullopt;
  }
}

}  // namespace kv
