/*
 * Renders a runtime value as debug text by choosing on its kind and writing into a DebugFormatter.
 * Simple kinds write straight to the formatter, while containers open a DebugBuilder whose
 * callbacks render the elements one by one. Values nested in arrays, dicts, arguments and modules
 * come back through debug_value, so that each level passes the stack guard. debug_string starts
 * the walk with a fresh formatter over a local string.
 */
#include "orvel-library/foundations/debug_value.h"

#include <cmath>

#include "orvel-library/foundations/alternate_debug.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/frame_debug.h"
#include "orvel-library/visualize/color_debug.h"
#include "orvel-utils/pico.h"
#include "deep.h"

namespace orvel::library {

namespace {

// Absolute lengths are held in these units, so 254 prints as 2pt.
constexpr double kUnitsPerPoint = 127;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Reports NaN through fatal before a measure is compared or printed. Plain floats skip this check,
// since debug_float prints NaN as text.
double never_nan(double x) {
  if (std::isnan(x)) fatal("float is NaN");
  return x;
}

// An element's own writer is used only in alternate form and only if one is found. Otherwise the
// text arrives as one finished string, from the element's debug function or, without one, from its
// bare name.
void debug_content(DebugFormatter& f, const ContentRef& c) {
  if (f.alternate())
    if (AlternateDebugWriter writer = alternate_debug_writer(*c.elem)) return writer(f, *c.header);
  f.write(c.elem->debug ? c.elem->debug(*c.header) : std::string(c.elem->name));
}

void debug_modifier_set(DebugFormatter& f, std::string_view set) {
  DebugBuilder::tuple(f, "ModifierSet").item([&](DebugFormatter& g) { debug_text(g, set); }).finish();
}

// The empty tuple name yields plain parentheses, and a missing deprecation prints as None:
// (ModifierSet("a"), "b", None).
void debug_variant(DebugFormatter& f, std::string_view modifiers, std::string_view value,
                   std::optional<std::string_view> deprecation) {
  DebugBuilder::tuple(f, "")
      .item([&](DebugFormatter& g) { debug_modifier_set(g, modifiers); })
      .item([&](DebugFormatter& g) { debug_text(g, value); })
      .item([&](DebugFormatter& g) {
        if (!deprecation) return g.write("None");
        DebugBuilder::tuple(g, "Some").item([&](DebugFormatter& h) { debug_text(h, *deprecation); }).finish();
      })
      .finish();
}

void debug_static_variants(DebugFormatter& f, const SymbolVariantEntry* list, size_t n) {
  DebugBuilder b = DebugBuilder::list(f);
  for (size_t i = 0; i < n; ++i)
    b.item([&](DebugFormatter& g) {
      debug_variant(g, list[i].modifiers, list[i].value,
                    list[i].deprecation ? std::optional<std::string_view>(list[i].deprecation)
                                        : std::nullopt);
    });
  b.finish();
}

// A single text or a static list prints directly. Only the modified kind leaves the switch, so
// symbol_record() is read for no other kind.
void debug_symbol_own(DebugFormatter& f, const Value& v) {
  switch (v.symbol_kind()) {
    case SymbolKind::Single:
      return debug_text(f, v.symbol_text());
    case SymbolKind::List:
      return debug_static_variants(f, v.symbol_list(), v.symbol_list_count());
    case SymbolKind::Modified:
      break;
  }
  const SymbolRecord& r = *v.symbol_record();
  DebugBuilder::record(f, "Modified")
      .field("list",
             [&](DebugFormatter& g) {
               // Variants sit either in a static table or in owned entries; both end in
               // debug_variant, so the output does not show which storage was used.
               if (r.is_static()) return debug_static_variants(g, r.static_list, r.static_count);
               DebugBuilder b = DebugBuilder::list(g);
               for (const OwnedSymbolVariant& o : r.owned)
                 b.item([&](DebugFormatter& h) {
                   std::optional<std::string_view> dep;
                   if (o.deprecation) dep = o.deprecation->view();
                   debug_variant(h, o.modifiers, o.value, dep);
                 });
               b.finish();
             })
      .field("modifiers", [&](DebugFormatter& g) { debug_modifier_set(g, r.applied); })
      .field("deprecated",
             [&](DebugFormatter& g) { g.write(r.deprecation_reported.load() ? "true" : "false"); })
      .finish();
}

void debug_datetime(DebugFormatter& f, const Datetime& d) {
  char buf[64];
  std::string text;
  if (d.has_date()) {
    int y = d.year();
    // The sign is written apart from the digits because %04d would count it in the width: year -5
    // becomes -0005, not -005.
    std::snprintf(buf, sizeof buf, "%s%04d-%02u-%02u", y < 0 ? "-" : "", y < 0 ? -y : y, d.month(),
                  d.day());
    text += buf;
  }
  if (d.has_time()) {
    if (!text.empty()) text += ' ';
    std::snprintf(buf, sizeof buf, "%u:%02u:%02u.", unsigned(d.hour), unsigned(d.minute),
                  unsigned(d.second));
    text += buf;
    // Padding to nine digits keeps the leading zeros of the fraction. The trailing ones are then
    // stripped, down to one digit at least: 50000000 ns gives "05" and 0 gives "0".
    std::snprintf(buf, sizeof buf, "%09u", d.nanosecond);
    std::string frac = buf;
    while (frac.size() > 1 && frac.back() == '0') frac.pop_back();
    text += frac;
  }
  const char* name = d.kind == Datetime::Date ? "Date" : d.kind == Datetime::Time ? "Time" : "Datetime";
  DebugBuilder::tuple(f, name).item([&](DebugFormatter& g) { g.write(text); }).finish();
}

void debug_module(DebugFormatter& f, const Value& v) {
  DebugBuilder::record(f, "Module")
      .field("name",
             [&](DebugFormatter& g) {
               std::optional<Str> name;
               // module_name() is asked only when there is a name; otherwise the empty optional
               // prints as None.
               if (v.module_has_name()) name = v.module_name();
               debug_optional_str(g, name);
             })
      .field("scope",
             [&](DebugFormatter& g) { g.write(scope_debug(v.as_module()->scope, g.alternate())); })
      .field("content", [&](DebugFormatter& g) { debug_value(g, v.as_module()->content); })
      .finish();
}

// Only None and booleans use write_padded here, so a requested width reaches them but not, say,
// Auto.
void debug_value_shallow(DebugFormatter& f, const Value& v) {
  switch (v.kind()) {
    case ValueKind::None:
      return f.write_padded("None");
    case ValueKind::Auto:
      return f.write("Auto");
    case ValueKind::Bool:
      return f.write_padded(v.as_bool() ? "true" : "false");
    case ValueKind::Int:
      return debug_int(f, v.as_int());
    case ValueKind::Float:
      return debug_float(f, v.as_float());
    case ValueKind::Length:
      return debug_length(f, v.as_length());
    case ValueKind::Angle:
      // The angle is held in radians, so pi/2 prints as 90deg.
      f.write(float_display(never_nan(v.as_angle().rad) / kRadiansPerDegree));
      return f.write("deg");
    case ValueKind::Ratio:
      return debug_ratio(f, v.as_ratio());
    case ValueKind::Relative:
      return debug_rel_length(f, v.as_relative());
    case ValueKind::Fraction:
      f.write(float_display(never_nan(v.as_fraction().v)));
      return f.write("fr");
    case ValueKind::Color:
      return debug_color_or_spot(f, v.as_color());
    case ValueKind::Gradient:
      return debug_gradient(f, *v.as_gradient());
    case ValueKind::Tiling:
      return debug_tiling(f, *v.as_tiling());
    case ValueKind::Symbol:
      return DebugBuilder::tuple(f, "Symbol")
          .item([&](DebugFormatter& g) { debug_symbol_own(g, v); })
          .finish();
    case ValueKind::Version:
      return DebugBuilder::tuple(f, "Version")
          .item([&](DebugFormatter& g) {
            DebugBuilder b = DebugBuilder::list(g);
            for (uint32_t c : v.as_version())
              b.item([&](DebugFormatter& h) { debug_int(h, c); });
            b.finish();
          })
          .finish();
    case ValueKind::Str:
      return debug_text(f, v.as_str());
    case ValueKind::Bytes:
      f.write("Bytes(");
      f.write(std::to_string(v.as_bytes()->size()));
      return f.write(")");
    case ValueKind::Label:
      return debug_label(f, v.as_label());
    case ValueKind::Datetime:
      return debug_datetime(f, v.as_datetime());
    case ValueKind::Decimal:
      return DebugBuilder::tuple(f, "Decimal")
          .item([&](DebugFormatter& g) { g.write(v.as_decimal().text()); })
          .finish();
    case ValueKind::Duration:
      return DebugBuilder::record(f, "SignedDuration")
          .field("seconds", [&](DebugFormatter& g) { debug_int(g, v.as_duration().seconds); })
          .field("nanoseconds",
                 [&](DebugFormatter& g) { debug_int(g, v.as_duration().nanoseconds); })
          .finish();
    case ValueKind::Content:
      return debug_content(f, v.as_content());
    case ValueKind::Styles: {
      f.write("Styles ");
      DebugBuilder b = DebugBuilder::list(f);
      for (const Style& s : v.as_styles()) b.item([&](DebugFormatter& g) { g.write(debug_style(s)); });
      return b.finish();
    }
    case ValueKind::Array: {
      DebugBuilder b = DebugBuilder::list(f);
      for (const Value& item : v.as_array()) b.item([&](DebugFormatter& g) { debug_value(g, item); });
      return b.finish();
    }
    case ValueKind::Dict: {
      DebugBuilder b = DebugBuilder::map(f);
      // Keys print as string literals, in the same form as Str values.
      for (const auto& e : v.as_dict()->map)
        b.entry([&](DebugFormatter& g) { debug_text(g, e.key); },
                [&](DebugFormatter& g) { debug_value(g, e.value); });
      return b.finish();
    }
    case ValueKind::Func:
      return debug_func(f, v.as_func());
    case ValueKind::Args: {
      DebugBuilder b = DebugBuilder::list(f);
      for (const Arg& a : v.as_args())
        b.item([&](DebugFormatter& g) {
          // A named argument prints its name as a string literal, so a name x with value 1 shows
          // as "x": 1. A positional argument shows only its value.
          if (a.name) {
            debug_text(g, *a.name);
            g.write(": ");
          }
          debug_value(g, a.value);
        });
      return b.finish();
    }
    case ValueKind::Type:
      f.write("Type(");
      f.write(v.as_type().long_name());
      return f.write(")");
    case ValueKind::Module:
      return debug_module(f, v);
    case ValueKind::Dyn:
      return f.write(v.as_dyn()->debug());
  }
}

}  // namespace

// Recursion goes as deep as the data is nested, so each level runs inside with_stack_room. Code
// that prints a nested value must call this function, not debug_value_shallow, or that level goes
// unguarded.
void debug_value(DebugFormatter& f, const Value& v) {
  with_stack_room([&] { debug_value_shallow(f, v); });
}

std::optional<std::string_view> func_name(const FuncRef& fn) {
  // Works on a copy, since the loop steps through With wrappers to the function inside: two
  // wrappers around f yield the name of f. After the loop the With case cannot be reached and only
  // completes the switch. The result is a view and owns nothing, so it must not outlive the
  // storage that holds the name.
  FuncRef f = fn;
  while (f.kind == FuncKind::With) f = f.with()->func.as_func();
  switch (f.kind) {
    case FuncKind::Native:
      return f.native()->name;
    case FuncKind::Element:
      return f.element()->name;
    case FuncKind::Plugin:
      return f.plugin()->name.view();
    case FuncKind::Closure:
      return f.closure()->name();
    case FuncKind::With:
      break;
  }
  return std::nullopt;
}

// A function without a name prints as Func(..).
void debug_func(DebugFormatter& f, const FuncRef& fn) {
  f.write("Func(");
  f.write(func_name(fn).value_or(".."));
  f.write(")");
}

// The value holds only an id, so the text has to be looked up first. The brackets are written
// directly, without a builder, so alternate form adds no line breaks here.
void debug_label(DebugFormatter& f, uint64_t pico_id) {
  auto resolved = utils::resolve_pico_string(utils::PicoString::from_id(pico_id));
  f.write("Label(");
  debug_text(f, resolved.as_str());
  f.write(")");
}

void debug_abs(DebugFormatter& f, double abs_units) {
  f.write(float_display(never_nan(abs_units) / kUnitsPerPoint));
  f.write("pt");
}

// A zero part is dropped, except that the absolute part stands in when both are zero. In units and
// em, (0, 0) prints "0pt", (254, 0) "2pt", (0, 1.5) "1.5em" and (254, 1.5) "2pt + 1.5em".
void debug_length(DebugFormatter& f, Length l) {
  double a = never_nan(l.abs), e = never_nan(l.em);
  if (e == 0) return debug_abs(f, a);
  if (a != 0) {
    debug_abs(f, a);
    f.write(" + ");
  }
  f.write(float_display(e));
  f.write("em");
}

void debug_ratio(DebugFormatter& f, Ratio r) {
  f.write(float_display(never_nan(r.v) * 100));
  f.write("%");
}

// The ratio is tested first, so an all-zero value prints as a length, "0pt". A ratio of 0.5 with a
// zero length gives "50%", and with 254 units it gives "50% + 2pt".
void debug_rel_length(DebugFormatter& f, Rel r) {
  if (never_nan(r.ratio.v) == 0) return debug_length(f, r.len);
  if (never_nan(r.len.abs) == 0 && never_nan(r.len.em) == 0) return debug_ratio(f, r.ratio);
  debug_ratio(f, r.ratio);
  f.write(" + ");
  debug_length(f, r.len);
}

// Writes the brackets itself instead of using DebugBuilder, so "Some(50%)" stays on one line even
// in alternate form.
void debug_optional_rel(DebugFormatter& f, const std::optional<Rel>& r) {
  if (!r) return f.write("None");
  f.write("Some(");
  debug_rel_length(f, *r);
  f.write(")");
}

void debug_optional_str(DebugFormatter& f, const std::optional<Str>& s) {
  if (!s) return f.write("None");
  f.write("Some(");
  debug_text(f, *s);
  f.write(")");
}

// With precision and width left empty, floats print their shortest digits and None gets no
// padding. The formatter writes into the local string, which is complete once debug_value returns.
std::string debug_string(const Value& v, bool alternate) {
  std::string out;
  DebugFormatter f(out, DebugFlags{.alternate = alternate, .precision = {}, .width = {}});
  debug_value(f, v);
  return out;
}

}  // namespace orvel::library
