#pragma once
// The main window's one busy state. Long work runs on the user-interface
// thread and lets the window handle its events while it goes on: a scan run
// between files, an action on infected files between report entries, printing
// in its dialog, the splash window in its own event loop, and the upgrade in
// its network waits. Each enters this state for its whole length, and every entry point
// that could start a scan or an action asks it first, so that nothing starts
// under running work (a scan would clear the report an action is walking):
// the start commands and the tray's start item do nothing, a posted scan
// request waits until the window is free, the timer's schedule test and
// download-folder poll wait for a later tick, and no second action starts.
//
// Work nests (the splash opened from the menu during a scan, printing while a
// scan waits for its dialog); the window is free again when the last work has
// ended, and is then told so.

#include <array>
#include <cstddef>
#include <functional>

namespace kv {

class BusyState {
 public:
  // Redraw: a click lets the window draw itself before work of its own (the
  // virus list read, the enlarged report shown); the events it lets through
  // must not start a scan inside the click.
  enum class Work { ScanRun, InfectedFileAction, Printing, AboutBox, Update, Redraw };

  // The window is busy with `work` while a scope of it lives.
  class [[nodiscard]] Scope {
   public:
    Scope(Scope&& other) noexcept : state_(other.state_), work_(other.work_) { other.state_ = nullptr; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope& operator=(Scope&&) = delete;
    ~Scope();

   private:
    friend class BusyState;
    Scope(BusyState& state, Work work) : state_(&state), work_(work) {}

    BusyState* state_;
    Work work_;
  };

  // `freed` is called each time the last work ends.
  explicit BusyState(std::function<void()> freed = {}) : freed_(std::move(freed)) {}

  Scope Enter(Work work);
  bool IsBusy() const;
  bool IsBusyWith(Work work) const { return counts_[Index(work)] > 0; }

 private:
  static constexpr std::size_t kWorkKinds = 6;
  static std::size_t Index(Work work) { return static_cast<std::size_t>(work); }
  void Leave(Work work);

  std::array<int, kWorkKinds> counts_{};
  std::function<void()> freed_;
};

}  // namespace kv
