/*
 * Decides whether an imported body signature can be matched as it stands, returning the first
 * reason it cannot. The checks run in order: element count, a known anchor and target, each
 * element's shape, at least one non-gap element, then whether every possible start plus the
 * elements' span stays inside the anchor's window, and finally whether a key exists.
 */
#include "imported/body/body_signature.h"

#include "imported/body/body_code.h"

namespace kv {
namespace {

// The first shape rule the element breaks, or nothing.
std::optional<std::string> ElementRefusal(const BodyElement& element) {
  switch (element.kind) {
    case BodyElement::Kind::Bytes:
      if (element.values.empty()) return "empty byte run";
      break;
    case BodyElement::Kind::Masked:
      if (element.values.empty() || element.masks.size() != element.values.size()) return "masks do not fit the bytes";
      break;
    case BodyElement::Kind::OneOf:
    case BodyElement::Kind::NoneOf:
      if (element.alternatives.empty()) return "no alternatives";
      for (const auto& alternative : element.alternatives) {
        if (alternative.empty()) return "empty alternative";
        if (alternative.size() != element.alternatives.front().size()) return "alternatives of different lengths";
      }
      // The code stores the count in 16 bits.
      if (element.alternatives.size() > UINT16_MAX) return "too many alternatives";
      break;
    case BodyElement::Kind::Gap:
      if (element.minGap > element.maxGap) return "gap shorter at most than at least";
      // No window is longer than 8000 bytes (the entry window), so a longer least gap can never
      // fit.
      if (element.minGap > 2 * kBodyWindowSize) return "reaches outside the window";
      break;
  }
  return std::nullopt;
}

// Where each anchor's window lies, relative to the anchor's point (the
// file's start, its entry point, its end).
struct WindowBounds {
  std::int64_t low, high;
  const char* name;
};

// Example: EntryPoint allows relative positions from -4000 to 4000.
WindowBounds BoundsOf(BodyAnchor anchor) {
  constexpr std::int64_t size = kBodyWindowSize;
  switch (anchor) {
    case BodyAnchor::Head:
      return {0, size, "reaches outside the head window"};
    case BodyAnchor::EntryPoint:
      return {-size, size, "reaches outside the entry window"};
    case BodyAnchor::EndOfFile:
      return {-size, 0, "reaches outside the end window"};
  }
  return {0, 0, "unknown anchor"};
}

}  // namespace

std::optional<std::string> BodyRefusal(const BodySignature& signature) {
  if (signature.elements.empty()) return "compares no byte";
  if (signature.elements.size() > kMaxBodyElements) return "too many elements";
  // Catches anchor and target values outside the declared enumerators, so BoundsOf below sees only
  // known anchors.
  if (static_cast<unsigned>(signature.anchor) > static_cast<unsigned>(BodyAnchor::EndOfFile)) return "unknown anchor";
  if (static_cast<unsigned>(signature.target) > static_cast<unsigned>(BodyTarget::PortableExecutable))
    return "unknown target";
  bool comparesAByte = false;
  for (const BodyElement& element : signature.elements) {
    if (auto refusal = ElementRefusal(element)) return refusal;
    comparesAByte = comparesAByte || element.kind != BodyElement::Kind::Gap;
  }
  if (!comparesAByte) return "compares no byte";

  const WindowBounds bounds = BoundsOf(signature.anchor);
  const std::int64_t limit = 2 * std::int64_t{kBodyWindowSize};
  // Bounding offset and shift to 8000 first keeps the sums below far from int64 overflow.
  if (signature.offset < -limit || signature.offset > limit || signature.shift > limit) return bounds.name;
  // An EndOfFile offset counts back from the end: offset 100 gives a start 100 bytes before the
  // end, relative position -100.
  const std::int64_t firstStart = signature.anchor == BodyAnchor::EndOfFile ? -signature.offset : signature.offset;
  const std::int64_t lastStart = firstStart + signature.shift;
  const BodyExtent extent = ElementsExtent(signature.elements);
  // An unbounded gap stops at the window's end by definition: only what it
  // must hold has to fit.
  const std::uint64_t reach = extent.unbounded ? extent.minLength : extent.maxLength;
  // Example: EndOfFile, offset 100, shift 0, maxLength 150 gives -100 + 150 = 50 > 0, so it is
  // refused. EntryPoint at offset -4000 with shift 10 and maxLength 20 reaches -3970 and passes.
  if (firstStart < bounds.low || reach > static_cast<std::uint64_t>(limit) ||
      lastStart + static_cast<std::int64_t>(reach) > bounds.high)
    return bounds.name;

  // Without a key the set could not find this signature without trying all of them.
  if (!ChooseBodyKey(signature.elements)) return "no two fixed bytes at a bounded distance from the start";
  return std::nullopt;
}

}  // namespace kv
