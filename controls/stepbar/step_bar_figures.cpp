#include "controls/stepbar/step_bar_figures.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kv {
namespace {

// Multiply-then-divide rounded half away from zero, as the bar has always
// computed its figures. Done in 64 bits so that no value can overflow.
std::int64_t RoundedMulDiv(std::int64_t number, std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t product = number * numerator;
  const std::int64_t absProduct = product < 0 ? -product : product;
  const std::int64_t absDenominator = denominator < 0 ? -denominator : denominator;
  const std::int64_t quotient = (absProduct + absDenominator / 2) / absDenominator;
  return (product < 0) != (denominator < 0) ? -quotient : quotient;
}

}  // namespace

StepBarFigures ComputeStepBarFigures(int clientWidth, int value, int max) {
  StepBarFigures figures;
  // Max 0 is what a bar has before its owner sets it: nothing done yet, whatever
  // the value says.
  if (max == 0) return figures;

  const std::int64_t right = RoundedMulDiv(clientWidth, value, max);
  figures.redRight = static_cast<int>(std::clamp<std::int64_t>(right, -1, std::max(clientWidth, -1)));

  if (value >= 1) {
    const std::int64_t percent = RoundedMulDiv(value, 100, max);
    // Work that ran past its announced size never claims to be finished.
    figures.percent = percent > 100 ? 99 : static_cast<int>(std::max<std::int64_t>(percent, std::numeric_limits<int>::min()));
  }
  return figures;
}

}  // namespace kv
