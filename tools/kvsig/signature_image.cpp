/*
 * Converts Matrix.DLL's image between plain and stored form in place: scrambling runs forward,
 * adding the still-plain next byte, and restoring runs backward, subtracting an already-restored
 * one.
 */
#include "tools/kvsig/signature_image.h"

#include "tools/kvsig/database_format.h"

namespace kv::sig {

void ScrambleImage(std::vector<std::uint8_t>& image) {
  // An image too short to reach the transformed stretch stays untouched.
  if (image.size() < format::kTransformStart + 3) return;
  for (std::size_t i = format::kTransformStart; i <= image.size() - 3; ++i) {
    image[i] = static_cast<std::uint8_t>(image[i] + image[i + 1]);  // image[i + 1] still plain
  }
}

void RestoreImage(std::vector<std::uint8_t>& image) {
  if (image.size() < format::kTransformStart + 3) return;
  for (std::size_t i = image.size() - 3; i >= format::kTransformStart; --i) {
    image[i] = static_cast<std::uint8_t>(image[i] - image[i + 1]);  // image[i + 1] already plain
  }
}

}  // namespace kv::sig
