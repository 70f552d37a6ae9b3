#pragma once

namespace kv {

// What the progress bar shows for one value: where its red part ends and the
// percentage written over it. Kept apart from the painting so that the
// arithmetic can be checked on its own.
struct StepBarFigures {
  // Right edge (exclusive) of the red part in client coordinates. The red part
  // is measured against the full client width, so it reaches past the bevel at
  // 100%; values beyond the client are clipped to clientWidth, and -1 means an
  // empty red part.
  int redRight = -1;
  int percent = 0;
};

StepBarFigures ComputeStepBarFigures(int clientWidth, int value, int max);

}  // namespace kv
