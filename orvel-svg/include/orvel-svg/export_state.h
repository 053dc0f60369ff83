// The state of one SVG export: the walk's `DrawState` and the tables of
// definitions (glyph symbols, clip paths) that the page's elements refer to
// by identifier.
//
// Contract: an `SvgExportState` lives for one page. Its tables only grow
// during the walk; each keeps its entries in insertion order and finds them
// again by their 128-bit key alone (equal keys are equal definitions, the
// contents are never compared). Writing a table's section takes its
// entries out; the letter stays, so an identifier made later is the same
// text as before. Nothing here is shared between threads.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-svg/text_forms.h"
#include "orvel-utils/hash128_map.h"

namespace orvel::svg {

// Where the walk is: the transform from the current coordinate system to
// the one of the nearest written element, and the enclosing container's
// size (raw units).
struct DrawState {
  library::Transform transform;
  library::Size size;

  // The same state with its origin moved to `p` (in current coordinates).
  DrawState at(library::Point p) const;
  DrawState with_transform(const library::Transform& t) const { return {t, size}; }
};

template <class T>
class DefinitionTable {
 public:
  explicit DefinitionTable(char letter) : letter_(letter) {}

  char letter() const { return letter_; }
  DefId id(utils::Hash128 key) const { return {letter_, key}; }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const std::vector<std::pair<utils::Hash128, T>>& entries() const { return entries_; }

  // The entry under `key`, made by `make()` and appended when the key is new.
  template <class Make>
  const T& get_or_insert(utils::Hash128 key, Make&& make) {
    if (const size_t* at = index_.find(key)) return entries_[*at].second;
    T value = make();
    index_.try_emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
    return entries_.back().second;
  }
  // The entries in insertion order; the table is empty afterwards.
  std::vector<std::pair<utils::Hash128, T>> take() {
    index_.clear();
    return std::exchange(entries_, {});
  }

 private:
  char letter_;
  std::vector<std::pair<utils::Hash128, T>> entries_;
  utils::Hash128Map<size_t> index_;
};

// A glyph's symbol: nothing drawable, its outline as path data in points
// (one size), or a colour drawing in font units with the em square.
struct GlyphDef {
  enum class Kind : uint8_t { Absent, Path, Image, Shape };
  Kind kind = Kind::Absent;
  std::string path;                     // Path
  library::Rc<library::Image> image;    // Image
  library::Size image_size;             // Image
  library::Rc<library::Shape> shape;    // Shape
  library::Point offset;                // Image, Shape
  double em = 0;                        // Image, Shape: units per em, as points
};

// A clip path's data, already placed at its offset.
struct ClipPathDef {
  std::string path;
};

struct SvgExportState {
  DefinitionTable<GlyphDef> glyphs{'g'};
  DefinitionTable<ClipPathDef> clip_paths{'c'};
};

}  // namespace orvel::svg
