// Random stacks over random region sequences: every direction, absolute,
// relative, fractional and infinite spacing, children of any size (taller
// than their region, several frames at once), regions of zero, normal and
// infinite height with and without expansion. The stacker must come back,
// with frames of finite size at finite positions, or with "stack spacing
// is infinite"; nothing else may fail.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "orvel-layout/stack/stack.h"
#include "orvel-library/foundations/diag.h"

namespace {

using namespace orvel::layout;
using namespace orvel::library;

constexpr double kInf = std::numeric_limits<double>::infinity();

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

double length_of(uint8_t b) {
  const double lengths[] = {0, 1, 10, 50, 127 * 20, 127 * 300, 1e9, kInf};
  return lengths[b & 7];
}

// Children are finite, as every layout's frames are; the largest reach
// far beyond any region.
double extent_of(uint8_t b) {
  double l = length_of(b);
  return std::isfinite(l) ? l : 1e12;
}

Frame child_frame(Bytes& in) {
  uint8_t b = in.next();
  Frame f(Size{extent_of(b), extent_of(b >> 3)});
  if (b & 0x40) push_frame_item(f, Point{}, FrameItem::shape(make_rc<Shape>()));
  return f;
}

bool finite_frame(const Frame& f) {
  if (!size_is_finite(f.size)) return false;
  for (const FrameEntry& e : f.entries()) {
    if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) return false;
    if (e.item.kind() == FrameItem::Kind::Group && !finite_frame(e.item.as_group().frame))
      return false;
  }
  return true;
}

bool expected_failure(const DiagList& errors) {
  return errors.size() == 1 && errors[0].message.view() == std::string_view("stack spacing is infinite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const uint8_t head = in.next();
  const Dir dir = static_cast<Dir>(head & 3);
  Regions regions;
  regions.size = Size{length_of(in.next()), length_of(in.next())};
  regions.full = regions.size.y;
  regions.expand = Axes<bool>{(head & 4) != 0, (head & 8) != 0};
  for (uint8_t n = in.next() & 3; n > 0; --n) regions.backlog.push_back(length_of(in.next()));
  if (head & 16) regions.last = length_of(in.next());

  StackState state = stack_new(regions, dir, kDetachedSpan, Locator{}, StyleChain());
  while (in.more()) {
    const uint8_t op = in.next();
    switch (op & 3) {
      case 0:
        stack_add_spacing(state, Spacing::of_rel(Rel{Length{length_of(op >> 2), 0}, {}}));
        break;
      case 1: {
        const double ratios[] = {0, 0.5, 1, 2.5, -0.5, 1e300, 0.01, 0.2};
        const double ems[] = {0, 1, -1, 1e300};
        stack_add_spacing(state,
                          Spacing::of_rel(Rel{Length{0, ems[(op >> 5) & 3]}, {ratios[(op >> 2) & 7]}}));
        break;
      }
      case 2: {
        const double frs[] = {0, 1, 2.5, 1e300};
        stack_add_spacing(state, Spacing::of_fr(Fr{frs[(op >> 2) & 3]}));
        break;
      }
      case 3: {
        if (stack_region_full(state) && !stack_finish_region(state)) return 0;
        FrameList frames;
        for (uint8_t n = 1 + ((op >> 2) & 3); n > 0; --n) frames.push_back(child_frame(in));
        const StackAlign align{static_cast<FixedAlignment>((op >> 4) % 3),
                               static_cast<FixedAlignment>((op >> 6) % 3)};
        auto pushed = stack_push_frames(state, std::move(frames), align);
        if (!pushed) {
          if (!expected_failure(pushed.error())) std::abort();
          return 0;
        }
        break;
      }
    }
  }
  auto frames = stack_finish(std::move(state));
  if (!frames) {
    if (!expected_failure(frames.error())) std::abort();
    return 0;
  }
  if (frames->empty()) std::abort();
  for (const Frame& f : *frames)
    if (!finite_frame(f)) std::abort();
  return 0;
}
