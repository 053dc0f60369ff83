// The state of one SVG export: the walk's `DrawState` and the tables of
// definitions (glyph symbols, clip paths, gradients with their placed
// references and conic wedges, tiles with theirs) that the page's elements
// refer to by identifier.
//
// Contract: an `SvgExportState` lives for one page. Its tables only grow
// during the walk; each keeps its entries in insertion order and finds them
// again by their 128-bit key alone (equal keys are equal definitions, the
// contents are never compared). Writing a table's section takes its
// entries out; the letter stays, so an identifier made later is the same
// text as before. Nothing here is shared between threads.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-svg/text_forms.h"
#include "orvel-utils/hash.h"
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
  // Path: the glyph box's width over its height, once per glyph (none
  // without a box: the glyph is then not drawn).
  std::optional<double> box_ratio;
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

// One gradient stretched over boxes of one aspect ratio (width / height).
struct GradientDef {
  uint8_t kind = 0;  // 0 linear, 1 radial, 2 conic
  library::Rc<library::GradientRecord> gradient;
  double aspect_ratio = 0;
};

// A definition placed by a paint transform other than the identity.
struct GradientRef {
  utils::Hash128 base_key;
  char base_letter = 'f';
  library::Transform transform;
  uint8_t kind = 0;
};

// One wedge of a conic gradient: a two-stop gradient between its edges'
// colours, the angles already negated.
struct ConicWedge {
  double cx = 0, cy = 0;
  double start_angle = 0, end_angle = 0;
  library::Color first, second;
};

struct TileDef {
  library::Rc<library::TilingRecord> tiling;
};

struct TilingRef {
  utils::Hash128 tile_key;
  char tile_letter = 't';
  library::Transform transform;
};

// The symbol reference of each outline glyph of one face at one scale, kept
// so that a glyph met again is neither hashed nor looked up again.
struct GlyphUses {
  struct Face {
    utils::Hash128 font;
    uint64_t scale_bits = 0;
    std::vector<uint32_t> slot_of;  // by glyph id: 0 not met yet, else slot + 1
  };
  struct Use {
    std::string href;  // "#" and the symbol's id
    bool drawn = false;
  };
  std::vector<Face> faces;
  std::vector<Use> uses;
};

struct SvgExportState {
  DefinitionTable<GlyphDef> glyphs{'g'};
  DefinitionTable<ClipPathDef> clip_paths{'c'};
  DefinitionTable<GradientDef> gradients{'f'};
  DefinitionTable<GradientRef> gradient_refs{'r'};
  DefinitionTable<ConicWedge> conic_wedges{'s'};
  DefinitionTable<TileDef> tiles{'t'};
  DefinitionTable<TilingRef> tiling_refs{'p'};
  // The tile key of every tiling record met, kept with a share of the
  // record: its cell's text depends on the record alone, so each cell is
  // rendered for its key once however often and deeply it is used.
  std::unordered_map<const library::TilingRecord*,
                     std::pair<library::Rc<library::TilingRecord>, utils::Hash128>>
      tile_keys;
  GlyphUses glyph_uses;
  // Each gradient record's definition key hashed up to its aspect ratio,
  // kept with a share of the record so its address names it for the page.
  std::unordered_map<const library::GradientRecord*, std::pair<library::Rc<library::GradientRecord>, utils::Hasher>>
      gradient_key_prefixes;
};

}  // namespace orvel::svg
