// The decorations a text run is drawn with: lines (underline, strike,
// overline) and highlight rectangles, as the decoration elements' show
// rules leave them in the text element's internal `decorations` property.
//
//   Value styled = apply_decoration(body, Decoration{DecorationLine::Strikethrough{}, 0});
//   Decorations list = text_decorations_in(chain);  // outermost first
//
// Every length here is resolved (absolute). The property folds by
// concatenation: a run sees the decorations of every element around it,
// the outermost first and the innermost last. A one-entry list, what each
// element's rule sets, allocates nothing beyond the entry.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/decoration.h"
#include "orvel-library/text/text_edge.h"

namespace orvel::library {

// A relative length resolved to absolute units; the ratio is of the
// rectangle it rounds.
struct AbsRel {
  double abs = 0;
  double ratio = 0;
  friend bool operator==(const AbsRel&, const AbsRel&) = default;
};

struct DecorationLine {
  // `stroke` auto: the text's paint and the font's thickness; `offset`
  // absent: the font's position for the line.
  struct Underline {
    DecoStroke stroke;
    std::optional<double> offset;
    bool evade = true;
    bool background = false;
  };
  struct Strikethrough {
    DecoStroke stroke;
    std::optional<double> offset;
    bool background = false;
  };
  struct Overline {
    DecoStroke stroke;
    std::optional<double> offset;
    bool evade = true;
    bool background = false;
  };
  struct Highlight {
    std::optional<Paint> fill;
    Sides<std::optional<FixedStroke>> stroke;  // an absent side draws nothing
    TopEdge top_edge = TopEdgeMetric::Ascender;
    BottomEdge bottom_edge = BottomEdgeMetric::Descender;
    Corners<AbsRel> radius;
  };
  std::variant<Underline, Strikethrough, Overline, Highlight> v;
};

struct Decoration {
  DecorationLine line;
  double extent = 0;  // beyond both ends of the run; negative shortens
};

// The `decorations` property's value: a list keeping one entry inline.
class Decorations {
 public:
  Decorations() = default;
  explicit Decorations(Decoration one) : first_(std::move(one)) {}

  size_t size() const { return first_ ? 1 + rest_.size() : 0; }
  bool empty() const { return !first_; }
  const Decoration& operator[](size_t i) const { return i == 0 ? *first_ : rest_[i - 1]; }
  void push_back(Decoration d);
  // This list's entries after `outer`'s.
  Decorations after(const Decorations& outer) const;

 private:
  std::optional<Decoration> first_;
  std::vector<Decoration> rest_;
};

bool decoration_eq(const Decoration& a, const Decoration& b);
void hash_decoration(DynHasher& h, const Decoration& d);
std::string debug_decoration(const Decoration& d);

template <>
struct FieldType<Decorations> {
  // An internal property: there is no value form to read it back as.
  static Value to_value(const Decorations&) { return Value(); }
  static void hash(DynHasher& h, const Decorations& d) {
    h.write_len(d.size());
    for (size_t i = 0; i < d.size(); ++i) hash_decoration(h, d[i]);
  }
  static bool eq(const Decorations& a, const Decorations& b);
  static std::string debug(const Decorations& d);
};

// The body with a one-entry `decorations` list in front of its own styles.
Value apply_decoration(Value body, Decoration decoration);
// Every `decorations` setting of the chain, outermost first.
Decorations text_decorations_in(const StyleChain& chain);

}  // namespace orvel::library
