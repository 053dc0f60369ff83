/*
 * Prints a resolved math item as an indented text tree. `describe_math_ir` starts a `Printer`,
 * whose methods append to one shared string: a line opens with indentation and an optional slot
 * label, then gets the component's attributes and its kind's own details, and the children follow
 * one level deeper. The order of calls shapes the output, since nothing is rearranged afterwards.
 * Absolute lengths are divided by `kUnitsPerPt` and shown in points.
 */
#include "orvel-library/math/ir/debug.h"

#include <cstdio>
#include <string_view>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/math/ir/cancel_settings.h"
#include "orvel-library/math/ir/grid.h"
#include "orvel-library/math/mod.h"
#include "orvel-library/visualize/paint.h"

namespace orvel::library::math {

namespace {

// Indexed by the numeric value of `MathIrKind::Kind`, so the order must follow that enum; a kind
// added there needs its name at the same position here.
constexpr std::string_view kKindNames[] = {
    "Run",    "Lines",  "Radical", "Fenced", "Fraction", "SkewedFraction", "Table",
    "Scripts", "Accent", "Cancel",  "Line",   "Primes",   "Text",           "Number",
    "Glyph",  "BoxContent", "HtmlElement", "External"};
// Indexed by `MathSize`, from the smallest size up.
constexpr std::string_view kSizeNames[] = {"script-script", "script", "text", "display"};
constexpr std::string_view kLimitNames[] = {"never", "display", "always"};

std::string num(double v) {
  char buf[32];
  // Four significant digits keep the output short: a sixth prints as 0.1667, 1.0 as 1, and 12346
  // as 1.235e+04. The longest results still fit the buffer with room to spare.
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

// A dash means unset, which differs from a set zero: the slash of a horizontal fraction prints 0
// where nothing else was given.
std::string em(const std::optional<double>& v) { return v ? num(*v) : std::string("-"); }

std::string request(const StretchRequest& r) {
  if (!r.present()) return "none";
  std::string out = r.mode == StretchMode::Nested ? "nested(" : "plain(";
  // The request of a root sign, with ratio 1, no absolute part and no short fall, starts as
  // `plain(100% + 0pt, short 0em`.
  out += num(r.target.ratio * 100) + "% + " + num(r.target.abs / kUnitsPerPt) + "pt";
  out += ", short " + num(r.short_fall) + "em";
  if (r.size)
    out += ", size " + num(r.size->ratio.v * 100) + "% + " + num(r.size->len.abs / kUnitsPerPt) +
           "pt + " + num(r.size->len.em) + "em";
  if (r.mode == StretchMode::Nested)
    out += ", outer " + num(r.outer_ratio * 100) + "% + " + num(r.outer_abs / kUnitsPerPt) + "pt";
  if (!r.explicit_) out += ", auto";
  return out + ")";
}

class Printer {
 public:
  std::string out;

  // `slot` names the part the item plays in its parent, as in `num: Glyph`. Each case ends its own
  // line; for a component, `component` does so before it prints the children.
  void item(const MathIrItem& it, int depth, std::string_view slot = {}) {
    line_start(depth, slot);
    switch (it.variant()) {
      case MathIrItem::Variant::Space: out += "Space\n"; return;
      case MathIrItem::Variant::Tag:
        out += it.tag().kind == Tag::Kind::Start ? "Tag start\n" : "Tag end\n";
        return;
      case MathIrItem::Variant::Spacing: {
        const SpacingItem& s = it.spacing();
        // The total width comes first, then the absolute and em parts, with the font size the em
        // part refers to.
        out += "Spacing " + num(s.width() / kUnitsPerPt) + "pt (" + num(s.abs / kUnitsPerPt) +
               "pt + " + num(s.em) + "em of " + num(s.font_size / kUnitsPerPt) + "pt)";
        if (s.weak) out += " weak";
        out += '\n';
        return;
      }
      case MathIrItem::Variant::Component: component(it.component(), depth); return;
    }
  }

 private:
  void line_start(int depth, std::string_view slot) {
    // Two spaces a level. `depth` must not be negative, as the cast would turn it into a huge
    // count; it starts at 0 and grows on the way down.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    if (!slot.empty()) {
      out += slot;
      out += ": ";
    }
  }

  void opt(const std::optional<MathIrItem>& it, int depth, std::string_view slot) {
    // A missing part prints nothing, not even its label, so its absence shows as a missing line.
    if (it) item(*it, depth, slot);
  }

  void component(const MathComponent& c, int depth) {
    const MathIrKind::Kind k = c.kind.kind();
    out += kKindNames[static_cast<size_t>(k)];
    out += " class=";
    // This is the component's class. A glyph holds a class of its own as well, which isn't
    // printed.
    out += c.cls ? math_class_name(*c.cls) : std::string_view("none");
    out += " size=";
    out += kSizeNames[static_cast<size_t>(c.size)];
    if (c.cramped) out += " cramped";
    out += " lspace=" + em(c.lspace) + " rspace=" + em(c.rspace);
    out += " limits=";
    out += kLimitNames[static_cast<size_t>(c.limits)];
    if (c.ignorant) out += " ignorant";
    if (c.spaced) out += " spaced";
    if (c.suppress_lspace) out += " suppress-lspace";
    // Has to come before the line break, because the details belong on the component's own line.
    payload_head(c.kind);
    out += '\n';
    children(c.kind, depth + 1);
  }

  // Runs, radicals, skewed fractions and scripts have no details and reach the default case.
  void payload_head(const MathIrKind& kind) {
    switch (kind.kind()) {
      case MathIrKind::Kind::Glyph: {
        const GlyphItem& g = kind.glyph();
        out += " \"" + g.text + "\" h=" + request(g.h_stretch) + " v=" + request(g.v_stretch);
        // `pending` shows a `mid` glyph that no `lr` has taken up; a glyph in neither state prints
        // nothing here.
        if (g.mid == MidState::Pending) out += " mid=pending";
        if (g.mid == MidState::Stretched) out += " mid=stretched";
        if (g.flac) out += " flac";
        return;
      }
      case MathIrKind::Kind::Text: out += " \"" + std::string(kind.text().text.view()) + "\""; return;
      case MathIrKind::Kind::Number:
        out += " \"" + std::string(kind.number().text.view()) + "\"";
        return;
      case MathIrKind::Kind::Primes: out += " count=" + std::to_string(kind.primes().count); return;
      case MathIrKind::Kind::Lines:
        if (kind.lines().on_axis) out += " on-axis";
        return;
      case MathIrKind::Kind::Line: out += kind.line().under ? " under" : " over"; return;
      case MathIrKind::Kind::Fenced:
        if (kind.fenced().from_lr) out += " from-lr";
        return;
      case MathIrKind::Kind::Fraction:
        out += kind.fraction().rule ? " rule" : " no-rule";
        out += " side=" + num(kind.fraction().side_space) + "em";
        return;
      case MathIrKind::Kind::Accent: {
        const AccentItem& a = kind.accent();
        out += a.bottom ? " bottom" : " top";
        if (a.dotless) out += " dotless";
        if (a.extend_frame) out += " extend-frame";
        return;
      }
      case MathIrKind::Kind::Table: table_head(kind.table()); return;
      case MathIrKind::Kind::Cancel: {
        // The settings pointer is followed without a check, so a cancel payload must have one;
        // `resolve_cancel` sets it.
        const CancelSettings& c = *kind.cancel().settings;
        out += " length=" + num(c.length.ratio * 100) + "% + " + num(c.length.abs / kUnitsPerPt) +
               "pt thickness=" + num(c.stroke.thickness / kUnitsPerPt) + "pt paint=" +
               paint_repr(c.stroke.paint);
        if (c.cross) out += " cross";
        if (c.inverted) out += " inverted";
        // A custom angle leaves no trace in the output, so the missing word is what tells it from
        // the automatic one.
        if (!c.angle.custom) out += " angle=auto";
        return;
      }
      case MathIrKind::Kind::HtmlElement:
        out += ' ';
        // Reads through the pointer stored by `resolve_html_element`, so the source element must
        // still exist when the item is printed.
        out += kind.html_element().element->as_content().elem->name;
        return;
      case MathIrKind::Kind::BoxContent:
      case MathIrKind::Kind::External:
        out += ' ';
        out += kind.content().content->as_content().elem->name;
        return;
      default: return;
    }
  }

  void table_head(const TableItem& t) {
    static constexpr std::string_view kAligns[] = {"start", "center", "end"};
    static constexpr std::string_view kAlternations[] = {"none", "left", "right"};
    out += " align=";
    // The remainder keeps the index within the three names, so a value of 4 would read as
    // `center`.
    out += kAligns[t.align % 3];
    out += " alternation=";
    out += kAlternations[t.alternation % 3];
    // Columns first, then rows.
    out += " gaps=" + num(t.column_gap.ratio * 100) + "% + " + num(t.column_gap.abs / kUnitsPerPt) +
           "pt, " + num(t.row_gap.ratio * 100) + "% + " + num(t.row_gap.abs / kUnitsPerPt) + "pt";
    if (!t.augment) return;
    // Writes a list such as 1 and 3 as `hline=1,3`, and an empty one as `hline=none`.
    auto offsets = [&](std::string_view name, const AugmentOffsets& list) {
      out += ' ';
      out += name;
      out += '=';
      if (list.empty()) out += "none";
      for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + std::to_string(list[i]);
    };
    offsets("hline", t.augment->hline);
    offsets("vline", t.augment->vline);
    // Three cases: the whole stroke is automatic, its thickness is set and printed, or it is set
    // in some other respect while the thickness is still automatic.
    if (!t.augment->stroke.custom) {
      out += " stroke=auto";
    } else if (t.augment->stroke.custom->thickness.custom) {
      out += " stroke=" + num(*t.augment->stroke.custom->thickness.custom / kUnitsPerPt) + "pt";
    } else {
      out += " stroke=given";
    }
  }

  // Items stand directly below their row here; a table has a further cell level and so prints its
  // rows itself.
  void rows(const std::vector<MathItems>& rows, int depth) {
    for (size_t r = 0; r < rows.size(); ++r) {
      line_start(depth, {});
      out += "row " + std::to_string(r) + '\n';
      for (const MathIrItem& cell : rows[r]) item(cell, depth + 1);
    }
  }

  // `depth` is already that of the children, since `component` adds the one.
  void children(const MathIrKind& kind, int depth) {
    switch (kind.kind()) {
      case MathIrKind::Kind::Run:
        for (const MathIrItem& it : kind.run()) item(it, depth);
        return;
      case MathIrKind::Kind::Lines: rows(kind.lines().rows, depth); return;
      case MathIrKind::Kind::Radical: {
        const RadicalItem& r = kind.radical();
        // Printed in reading order, with the index ahead of the sign; a plain square root has no
        // `index` line.
        opt(r.index, depth, "index");
        item(r.sign, depth, "sign");
        item(r.radicand, depth, "radicand");
        return;
      }
      case MathIrKind::Kind::Fenced: {
        const FencedItem& f = kind.fenced();
        opt(f.open, depth, "open");
        opt(f.body, depth, "body");
        // A segment of a group over several lines has no body of its own. Its cell number is
        // printed instead of the shared cells, which would otherwise appear again under each
        // segment.
        if (f.group) {
          line_start(depth, "body");
          out += "cell " + std::to_string(f.cell) + " of a shared group\n";
        }
        opt(f.close, depth, "close");
        return;
      }
      case MathIrKind::Kind::Fraction:
        item(kind.fraction().num, depth, "num");
        item(kind.fraction().denom, depth, "denom");
        return;
      case MathIrKind::Kind::SkewedFraction:
        item(kind.skewed_fraction().num, depth, "num");
        item(kind.skewed_fraction().slash, depth, "slash");
        item(kind.skewed_fraction().denom, depth, "denom");
        return;
      case MathIrKind::Kind::Table: {
        const TableItem& t = kind.table();
        // Rows stand at `depth`, cells one level below and their items two below. Empty cells
        // still get a line, so the column numbers stay right.
        for (size_t r = 0; r < t.rows.size(); ++r) {
          line_start(depth, {});
          out += "row " + std::to_string(r) + '\n';
          for (size_t c = 0; c < t.rows[r].size(); ++c) {
            line_start(depth + 1, {});
            out += "cell " + std::to_string(c) + '\n';
            for (const MathIrItem& it : t.rows[r][c]) item(it, depth + 2);
          }
        }
        return;
      }
      case MathIrKind::Kind::Scripts: {
        const ScriptsItem& s = kind.scripts();
        item(s.base, depth, "base");
        opt(s.t, depth, "t");
        opt(s.b, depth, "b");
        opt(s.tl, depth, "tl");
        opt(s.bl, depth, "bl");
        opt(s.tr, depth, "tr");
        opt(s.br, depth, "br");
        return;
      }
      case MathIrKind::Kind::Accent:
        item(kind.accent().base, depth, "base");
        item(kind.accent().accent, depth, "accent");
        return;
      case MathIrKind::Kind::Cancel: item(kind.cancel().body, depth, "body"); return;
      case MathIrKind::Kind::Line: item(kind.line().body, depth, "body"); return;
      case MathIrKind::Kind::HtmlElement: opt(kind.html_element().body, depth, "body"); return;
      // Primes, text, numbers, glyphs, boxed content and external content hold no nested items to
      // print.
      default: return;
    }
  }
};

}  // namespace

std::string describe_math_ir(const MathIrItem& item) {
  Printer p;
  p.item(item, 0);
  // A member isn't moved on return by itself; without the move the whole string would be copied.
  return std::move(p.out);
}

}  // namespace orvel::library::math
