/*
 * Counts nested work per kind. A Scope's destructor decrements its kind, then calls freed_ when no
 * kind's count is above zero.
 */
#include "ui/mainwindow/busy_state.h"

#include <algorithm>

namespace kv {

BusyState::Scope::~Scope() {
  if (state_) state_->Leave(work_);
}

BusyState::Scope BusyState::Enter(Work work) {
  ++counts_[Index(work)];
  return Scope(*this, work);
}

bool BusyState::IsBusy() const {
  return std::any_of(counts_.begin(), counts_.end(), [](int count) { return count > 0; });
}

void BusyState::Leave(Work work) {
  --counts_[Index(work)];
  if (!IsBusy() && freed_) freed_();
}

}  // namespace kv
