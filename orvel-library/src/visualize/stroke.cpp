/*
 * Takes strokes from their written form to plain numbers, and back to text and values. A
 * LengthStroke may leave parts auto and hold font-relative lengths; resolve_stroke turns the
 * lengths into numbers using a style chain, and fix_stroke then fills the auto parts from a
 * fallback. Resolving has to come first, and "dot" dashes wait for the second step because they
 * need the final thickness. Throughout, a dash has three states that must stay apart: auto, an
 * explicit none, and a pattern.
 */
#include "orvel-library/visualize/stroke.h"

#include <bit>
#include <cmath>

#include "orvel-library/foundations/debug.h"
#include "orvel-library/visualize/visual_debug.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/value_errors.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

namespace {

// Infinities and NaN both give the fallback.
double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

// Compares the parts as written: 12pt and 1em differ even where the font size would make them the
// same length.
bool length_eq(Length a, Length b) { return a.abs == b.abs && a.em == b.em; }

template <class T, class Eq>
bool smart_eq(const Smart<T>& a, const Smart<T>& b, Eq&& eq) {
  // Two autos are equal, and an auto never equals a given value, even one that matches the
  // default. Past this line both sides are given, which the dereferences below rely on.
  if (a.is_auto() || b.is_auto()) return a.is_auto() == b.is_auto();
  return eq(*a.custom, *b.custom);
}

bool dash_eq(const std::optional<DashPattern<Length>>& a,
             const std::optional<DashPattern<Length>>& b) {
  // Two nones are equal; a none and a pattern are not.
  if (!a || !b) return a.has_value() == b.has_value();
  // The sizes must match before the loop, which indexes both arrays by the first one's count.
  if (a->array.size() != b->array.size() || !length_eq(a->phase, b->phase)) return false;
  for (size_t i = 0; i < a->array.size(); ++i) {
    const auto &x = a->array[i], &y = b->array[i];
    if (x.line_width != y.line_width) return false;
    // A "dot" entry's length has no meaning, so it is left out of the comparison; hash_stroke_dyn
    // skips it as well.
    if (!x.line_width && !length_eq(x.length, y.length)) return false;
  }
  return true;
}

// Writes the bit patterns of both parts, in a fixed order, so 12pt and 12em give different input.
void write_length(DynHasher& h, Length l) {
  h.write_u64(std::bit_cast<uint64_t>(l.abs));
  h.write_u64(std::bit_cast<uint64_t>(l.em));
}

}  // namespace

// ---- Folding, resolving and fixing ----

DashPattern<double> resolve_dash_pattern(const DashPattern<Length>& d, const StyleChain& chain) {
  // A "dot" stays a dot here, since the thickness it stands for may still be auto and is settled
  // in fix_stroke. The entries keep their number and order.
  DashPattern<double> out;
  out.array.reserve(d.array.size());
  for (const DashLength<Length>& e : d.array)
    out.array.push_back(e.line_width ? DashLength<double>::dot()
                                     : DashLength<double>::of(resolve_abs_em(e.length, chain)));
  out.phase = resolve_abs_em(d.phase, chain);
  return out;
}

// Auto parts stay auto, so that fix_stroke can still tell them from given ones. Only the thickness
// and the dash hold lengths, so they alone need the style chain.
AbsStroke resolve_stroke(const LengthStroke& s, const StyleChain& chain) {
  AbsStroke out;
  out.paint = s.paint;
  if (s.thickness.custom) out.thickness = Smart<double>::of(resolve_abs_em(*s.thickness.custom, chain));
  out.cap = s.cap;
  out.join = s.join;
  // The outer level says whether a dash was given, the inner one whether it is a pattern. An
  // explicit none is passed on as given: were it turned into auto, fix_stroke would put the
  // fallback's dash in its place.
  if (s.dash.custom) {
    std::optional<DashPattern<double>> dash;
    if (*s.dash.custom) dash = resolve_dash_pattern(**s.dash.custom, chain);
    out.dash = Smart<std::optional<DashPattern<double>>>::of(std::move(dash));
  }
  out.miter_limit = s.miter_limit;
  return out;
}

// Picks each part from the stroke if given, else from the fallback. With an auto thickness, a
// fallback thickness of 1 and the dash ("dot", 2), the result has thickness 1 and the dash (1, 2).
FixedStroke fix_stroke(AbsStroke stroke, FixedStroke fallback) {
  FixedStroke out;
  out.paint = stroke.paint.custom ? std::move(*stroke.paint.custom) : std::move(fallback.paint);
  // The finite check comes after the choice, so an infinite thickness becomes 0 and not the
  // fallback's thickness.
  out.thickness = finite_or(stroke.thickness.custom.value_or(fallback.thickness), 0);
  out.cap = stroke.cap.custom.value_or(fallback.cap);
  out.join = stroke.join.custom.value_or(fallback.join);
  // An infinite limit means "never bevel"; 1e6 says the same to a writer.
  out.miter_limit = finite_or(stroke.miter_limit.custom.value_or(fallback.miter_limit), 1e6);
  // An auto dash takes the fallback's, which already holds plain numbers and so does not follow
  // the thickness chosen above. An explicit none enters neither branch, and the fallback's dash is
  // not used.
  if (!stroke.dash.custom) {
    out.dash = std::move(fallback.dash);
  } else if (*stroke.dash.custom) {
    const DashPattern<double>& given = **stroke.dash.custom;
    // The second template argument makes the entries plain numbers: a fixed pattern has no way to
    // say "dot".
    DashPattern<double, double> fixed;
    fixed.phase = finite_or(given.phase, 0);
    fixed.array.reserve(given.array.size());
    // "dot" entries follow the thickness chosen above, a default one too.
    for (const DashLength<double>& d : given.array)
      fixed.array.push_back(d.line_width ? out.thickness : finite_or(d.length, 0));
    out.dash = std::move(fixed);
  }
  return out;
}

// ---- Comparison and hashing ----

bool stroke_eq(const LengthStroke& a, const LengthStroke& b) {
  auto same = [](const auto& x, const auto& y) { return x == y; };
  return smart_eq(a.paint, b.paint, paint_eq) && smart_eq(a.thickness, b.thickness, length_eq) &&
         smart_eq(a.cap, b.cap, same) && smart_eq(a.join, b.join, same) &&
         smart_eq(a.dash, b.dash, dash_eq) && smart_eq(a.miter_limit, b.miter_limit, same);
}

// Each part begins with a flag, 0 for auto and 1 for given, so a value in one part cannot be
// mistaken for the same value in another. An all-auto stroke writes six zeros.
void hash_stroke_dyn(const LengthStroke& s, DynHasher& h) {
  h.write_len(s.paint.custom ? 1 : 0);
  if (s.paint.custom) hash_paint_dyn(*s.paint.custom, h);
  h.write_len(s.thickness.custom ? 1 : 0);
  if (s.thickness.custom) write_length(h, *s.thickness.custom);
  h.write_len(s.cap.custom ? 1 : 0);
  if (s.cap.custom) h.write_u8(static_cast<uint8_t>(*s.cap.custom));
  h.write_len(s.join.custom ? 1 : 0);
  if (s.join.custom) h.write_u8(static_cast<uint8_t>(*s.join.custom));
  h.write_len(s.dash.custom ? 1 : 0);
  // An auto dash writes 0, an explicit none writes 1, 0, and a pattern writes 1, 1 and then its
  // content.
  if (s.dash.custom) {
    const auto& dash = *s.dash.custom;
    h.write_len(dash ? 1 : 0);
    if (dash) {
      // The count goes before the entries, so that the end of the array and the start of the phase
      // cannot be confused.
      h.write_len(dash->array.size());
      for (const DashLength<Length>& e : dash->array) {
        h.write_len(e.line_width ? 0 : 1);
        if (!e.line_width) write_length(h, e.length);
      }
      write_length(h, dash->phase);
    }
  }
  h.write_len(s.miter_limit.custom ? 1 : 0);
  if (s.miter_limit.custom) h.write_u64(std::bit_cast<uint64_t>(*s.miter_limit.custom));
}

// ---- Texts ----

namespace {

std::string length_text(Length l) { return length_repr(l.abs, l.em); }

// The pattern "dotted" gives (array: ("dot", 2pt), phase: 0pt), the dictionary form that cast_dash
// reads.
std::string dash_repr(const std::optional<DashPattern<Length>>& dash) {
  if (!dash) return "none";
  std::string out = "(array: (";
  for (size_t i = 0; i < dash->array.size(); ++i) {
    if (i) out += ", ";
    const auto& e = dash->array[i];
    out += e.line_width ? repr_string_literal("dot") : length_text(e.length);
  }
  return out + "), phase: " + length_text(dash->phase) + ")";
}

// Indexed by the enum's value, so the order must follow LineCap. The words are also those that
// cast_auto_line_cap accepts.
constexpr std::string_view kCapNames[] = {"butt", "round", "square"};
// Indexed in the same way by LineJoin.
constexpr std::string_view kJoinNames[] = {"miter", "round", "bevel"};

// Prints Auto or Custom(...). The writer must use the formatter it is handed, which belongs to the
// tuple being built.
template <class T, class W>
void debug_smart(DebugFormatter& f, const Smart<T>& s, W&& write) {
  if (!s.custom) {
    f.write("Auto");
    return;
  }
  DebugBuilder::tuple(f, "Custom").item([&](DebugFormatter& g) { write(g, *s.custom); }).finish();
}

// The same for a std::optional, as None or Some(...). Inside debug_smart it shows an explicit none
// dash as Custom(None), distinct from Auto.
template <class T, class W>
void debug_optional(DebugFormatter& f, const std::optional<T>& o, W&& write) {
  if (!o) {
    f.write("None");
    return;
  }
  DebugBuilder::tuple(f, "Some").item([&](DebugFormatter& g) { write(g, *o); }).finish();
}

void debug_miter_ratio(DebugFormatter& f, double limit) { debug_ratio_pct(f, limit); }

}  // namespace

std::string stroke_repr(const LengthStroke& s) {
  // The short form can express paint and thickness alone, so one given part among the other four
  // forces the dictionary form. A 2pt stroke prints as 2pt, but with a round cap as (thickness:
  // 2pt, cap: "round"). With every part auto, the text spells out 1pt + black.
  if (s.cap.is_auto() && s.join.is_auto() && s.dash.is_auto() && s.miter_limit.is_auto()) {
    if (s.paint.is_auto() && s.thickness.is_auto()) return "1pt + black";
    if (s.paint.is_auto()) return length_text(*s.thickness.custom);
    if (s.thickness.is_auto()) return paint_repr(*s.paint.custom);
    return length_text(*s.thickness.custom) + " + " + paint_repr(*s.paint.custom);
  }
  std::string out = "(";
  auto field = [&](std::string_view key, const std::string& value) {
    // The text starts as a single "(", so a longer one means that a field came before and needs a
    // separator.
    if (out.size() > 1) out += ", ";
    out += key;
    out += ": ";
    out += value;
  };
  if (s.paint.custom) field("paint", paint_repr(*s.paint.custom));
  if (s.thickness.custom) field("thickness", length_text(*s.thickness.custom));
  if (s.cap.custom) field("cap", repr_string_literal(kCapNames[static_cast<int>(*s.cap.custom)]));
  if (s.join.custom)
    field("join", repr_string_literal(kJoinNames[static_cast<int>(*s.join.custom)]));
  if (s.dash.custom) field("dash", dash_repr(*s.dash.custom));
  if (s.miter_limit.custom)
    field("miter-limit", format_float_repr(*s.miter_limit.custom, std::nullopt, false, ""));
  return out + ")";
}

void debug_line_cap(DebugFormatter& f, LineCap c) {
  // In enum order like kCapNames, but with the capitalised names of the debug form.
  constexpr std::string_view kNames[] = {"Butt", "Round", "Square"};
  f.write(kNames[static_cast<int>(c)]);
}

void debug_line_join(DebugFormatter& f, LineJoin j) {
  constexpr std::string_view kNames[] = {"Miter", "Round", "Bevel"};
  f.write(kNames[static_cast<int>(j)]);
}

// Each entry prints as LineWidth for a dot or as Length(...) for a length, so the two cases stay
// visible before fixing.
void debug_dash_pattern(DebugFormatter& f, const DashPattern<Length>& d) {
  DebugBuilder::record(f, "DashPattern")
      .field("array",
             [&](DebugFormatter& g) {
               auto list = DebugBuilder::list(g);
               for (const DashLength<Length>& e : d.array)
                 list.item([&](DebugFormatter& h) {
                   if (e.line_width) {
                     h.write("LineWidth");
                   } else {
                     DebugBuilder::tuple(h, "Length")
                         .item([&](DebugFormatter& k) { debug_length_pt(k, e.length); })
                         .finish();
                   }
                 });
               list.finish();
             })
      .field("phase", [&](DebugFormatter& g) { debug_length_pt(g, d.phase); })
      .finish();
}

// The entries print as bare lengths, since fix_stroke has already replaced the dots by the
// thickness.
void debug_fixed_dash_pattern(DebugFormatter& f, const DashPattern<double, double>& d) {
  DebugBuilder::record(f, "DashPattern")
      .field("array",
             [&](DebugFormatter& g) {
               auto list = DebugBuilder::list(g);
               for (double e : d.array) list.item([&](DebugFormatter& h) { debug_abs_pt(h, e); });
               list.finish();
             })
      .field("phase", [&](DebugFormatter& g) { debug_abs_pt(g, d.phase); })
      .finish();
}

// Each part goes through debug_smart, so the output shows which ones were left auto. The dash has
// a second layer: Auto, Custom(None) or Custom(Some(...)).
void debug_stroke(DebugFormatter& f, const LengthStroke& s) {
  DebugBuilder::record(f, "Stroke")
      .field("paint", [&](DebugFormatter& g) { debug_smart(g, s.paint, [](auto& h, const Paint& p) { debug_paint(h, p); }); })
      .field("thickness", [&](DebugFormatter& g) { debug_smart(g, s.thickness, [](auto& h, Length l) { debug_length_pt(h, l); }); })
      .field("cap", [&](DebugFormatter& g) { debug_smart(g, s.cap, [](auto& h, LineCap c) { debug_line_cap(h, c); }); })
      .field("join", [&](DebugFormatter& g) { debug_smart(g, s.join, [](auto& h, LineJoin j) { debug_line_join(h, j); }); })
      .field("dash",
             [&](DebugFormatter& g) {
               debug_smart(g, s.dash, [](auto& h, const std::optional<DashPattern<Length>>& d) {
                 debug_optional(h, d, [](auto& k, const DashPattern<Length>& p) { debug_dash_pattern(k, p); });
               });
             })
      .field("miter_limit", [&](DebugFormatter& g) { debug_smart(g, s.miter_limit, [](auto& h, double m) { debug_miter_ratio(h, m); }); })
      .finish();
}

void debug_optional_stroke(DebugFormatter& f, const std::optional<LengthStroke>& s) {
  debug_optional(f, s, [](auto& g, const LengthStroke& v) { debug_stroke(g, v); });
}

// A fixed stroke has no auto parts, so its fields print without the Custom layer; only the dash
// can still be None.
void debug_fixed_stroke(DebugFormatter& f, const FixedStroke& s) {
  DebugBuilder::record(f, "FixedStroke")
      .field("paint", [&](DebugFormatter& g) { debug_paint(g, s.paint); })
      .field("thickness", [&](DebugFormatter& g) { debug_abs_pt(g, s.thickness); })
      .field("cap", [&](DebugFormatter& g) { debug_line_cap(g, s.cap); })
      .field("join", [&](DebugFormatter& g) { debug_line_join(g, s.join); })
      .field("dash",
             [&](DebugFormatter& g) {
               debug_optional(g, s.dash, [](auto& h, const DashPattern<double, double>& d) {
                 debug_fixed_dash_pattern(h, d);
               });
             })
      .field("miter_limit", [&](DebugFormatter& g) { debug_miter_ratio(g, s.miter_limit); })
      .finish();
}

// ---- Back to values ----

Value line_cap_to_value(LineCap c) {
  // Made once: each name fits a text's inline storage, so a copy is a copy
  // of its bytes, with no length to measure or buffer to fill.
  static const Str kCaps[] = {Str(kCapNames[0]), Str(kCapNames[1]), Str(kCapNames[2])};
  return Value::str(kCaps[static_cast<int>(c)]);
}
Value line_join_to_value(LineJoin j) { return Value::str(Str(kJoinNames[static_cast<int>(j)])); }

// The result is a dictionary even for a pattern that was given by name or as a bare array, because
// the pattern does not remember how it was written. cast_dash accepts the result again.
Value dash_pattern_to_value(const DashPattern<Length>& d) {
  EcoVec<Value> items;
  items.append_made(d.array.size(), [&](size_t i) {
    const DashLength<Length>& e = d.array[i];
    return e.line_width ? Value::str(Str("dot")) : Value::length(e.length);
  });
  // Every stroke's dash reads back with these two keys; they are hashed once.
  static const HashedKey kArray("array"), kPhase("phase");
  OrderedMap<Value> map;
  map.reserve(2);  // one allocation for both keys
  // The map is new and the two keys differ, so neither append can meet an entry with its own key.
  // The order here is the order of the dictionary.
  map.append_new(kArray, Value::array(std::move(items)));
  map.append_new(kPhase, Value::length(d.phase));
  return make_dict(std::move(map));
}

}  // namespace orvel::library
