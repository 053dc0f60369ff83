// Collection of a paragraph's inline children into its text, segments and
// span map.
#include "orvel-layout/inline/collect.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>

#include "orvel-layout/inline/box.h"
#include "orvel-layout/inline/linebreak/segmenter.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/inline.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/case.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_dir.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/finite.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace library;

namespace {

// Flattens a paragraph's children into one string, a list of segments over that string and a map
// from its bytes back to source spans. collect_inline_items visits the children in order and picks
// a helper by element type; the helpers write through push_par_text and push_par_item, which
// extend text and segments together so that the two stay in step. After a child is handled, the
// growth of the text becomes the length of its span entry. Order matters, because a smart quote is
// chosen from the text collected so far and from the quotes still open.
constexpr std::string_view kLre = "\u202A", kRle = "\u202B", kPdf = "\u202C";
constexpr std::string_view kLri = "\u2066", kPdi = "\u2069";
constexpr std::string_view kLineSeparator = "\u2028";

using utils::finite_or_zero;

// The last character of the text that is not default-ignorable, or a space.
char32_t char_before(std::string_view text) {
  // U8_PREV steps back one code point and yields a negative value for ill-formed bytes, which are
  // passed over. For "a" followed by U+202C the result is 'a', so an embedding mark added by
  // push_text_elem does not hide the letter from a following quote.
  int32_t i = static_cast<int32_t>(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  while (i > 0) {
    UChar32 c;
    U8_PREV(s, 0, i, c);
    if (c < 0) continue;
    if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return c;
  }
  // With nothing visible before it, a quote is treated as if it followed a space, which makes it
  // an opening one.
  return ' ';
}

bool is_line_end(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

template <class E>
const E& header_as(const Value& content) {
  // The cast is unchecked, so the caller must have tested the same type with is_elem first.
  return *static_cast<const E*>(content.as_content().header);
}

template <class E>
bool is_elem(const Value& content) {
  // Types are told apart by the address of their record, not by name.
  return content.as_content().elem == &element_record<E>();
}

Dir direction_of(const StyleChain& styles) {
  // An explicitly set direction wins; otherwise the language decides.
  TextDir d = text_get<TextDir>(styles, text_field::kDir, TextDir());
  if (d.dir()) return *d.dir();
  return lang_is_rtl(text_get<Lang>(styles, text_field::kLang, Lang{})) ? Dir::Rtl : Dir::Ltr;
}

void push_text_elem(Collection& c, const TextElem& elem, const StyleChain& styles,
                    const ParagraphConfig& config) {
  Dir d = direction_of(styles);
  // Text that runs against the paragraph is wrapped in an embedding mark and its pop, so that bidi
  // reordering keeps it together. The marks count as part of the run: three ASCII letters embedded
  // this way take 3 + 3 + 3 = 9 bytes.
  bool embed = d != config.dir;
  std::string piece;
  if (embed) piece += d == Dir::Rtl ? kRle : kLre;
  const TextCase* tc = text_property_in<TextCase>(styles, text_field::kTextCase);
  // Case is converted before the push because conversion can change the byte length, and the run
  // and span lengths must match the text that is stored.
  if (tc && tc->v)
    piece += case_convert(elem.text.view(), *tc->v);
  else
    piece += elem.text.view();
  if (embed) piece += kPdf;
  push_par_text(c, piece, styles);
}

// False when the amount is zero and the child is skipped.
bool push_h(Collection& c, const HElem& h, const StyleChain& styles, Size region) {
  if (h.amount.kind == Spacing::Kind::Fr) {
    support::expect(!std::isnan(h.amount.fr.v), "a fractional spacing that is a number");
    if (h.amount.fr.v == 0) return false;
    push_par_item(c, ParItem::fr_spacing(h.amount.fr.v));
    return true;
  }
  const Rel& r = h.amount.rel;
  support::expect(!std::isnan(r.len.abs) && !std::isnan(r.len.em) && !std::isnan(r.ratio.v),
                  "a spacing amount that is a number");
  // Only an amount whose parts are all zero is dropped. Parts that merely cancel, such as 10
  // absolute and -1em at size 10, still produce an item.
  if (r.len.abs == 0 && r.len.em == 0 && r.ratio.v == 0) return false;
  // The ratio refers to the region's width. With 2 absolute, 1em at size 10 and a ratio of 0.1 in
  // a region 200 wide, the amount is 2 + 10 + 20 = 32. Each term is guarded by itself, since a
  // zero ratio of an infinite width would be NaN and spoil the sum.
  double amount = finite_or_zero(r.len.abs) + finite_or_zero(r.len.em * resolve_font_size(styles)) +
                  finite_or_zero(r.ratio.v * region.x);
  bool weak = field_get_or_style<&HElem::weak>(h, styles).value_or(false);
  push_par_item(c, ParItem::spacing(amount, weak));
  return true;
}

void push_smartquote(Collection& c, const SmartQuoteElem& q, const StyleChain& styles) {
  bool double_ = field_get_or_style<&SmartQuoteElem::double_>(q, styles).value_or(true);
  // A disabled quote becomes a plain ASCII mark and leaves the nesting state untouched.
  if (!field_get_or_style<&SmartQuoteElem::enabled>(q, styles).value_or(true)) {
    push_par_text(c, double_ ? "\"" : "'", styles);
    return;
  }
  SmartQuotes quotes =
      field_get_or_style<&SmartQuoteElem::quotes>(q, styles).value_or(SmartQuotes::auto_());
  bool alternative = field_get_or_style<&SmartQuoteElem::alternative>(q, styles).value_or(false);
  SmartQuoteMarks marks =
      select_smart_quotes(quotes.custom, text_get<Lang>(styles, text_field::kLang, Lang{}),
                          text_get<OptRegion>(styles, text_field::kRegion, OptRegion{}),
                          alternative);
  // The marks may point into `quotes`, which lives until the push.
  std::string_view mark = c.quotes.quote(marks, double_, char_before(c.text));
  push_par_text(c, mark, styles);
}

Locator next_child_locator(SplitLocator& locator, const Value& content) {
  return locator_next_key(locator, content_data_hash(content.as_content()));
}

SourceResult<void> push_inline_elem(Collection& c, const InlineElem& elem, const Value& content,
                                    EngineContext& engine, SplitLocator& locator,
                                    const StyleChain& styles, Size region) {
  // The isolate pair makes the bidi algorithm treat all pieces of the element as one unit. Both
  // ends are skip items, for which commit_line places nothing.
  push_par_item(c, ParItem::skip(kLri));
  InlineLayoutContext ctx{next_child_locator(locator, content), styles, region};
  support::expect(elem.body.f != nullptr, "an inline element with a routine");
  // A failure here returns with the isolate still open; collect_inline_items passes the error on
  // and the partial collection is dropped with it.
  LW_TRY(auto items, elem.body.f(elem.body.captured.v, engine, ctx));
  LinkAndHide modifiers = link_and_hide_state_in(styles);
  for (InlineItems::Piece& piece : items.pieces) {
    if (!piece.is_frame) {
      push_par_item(c, ParItem::spacing(piece.amount, piece.weak));
      continue;
    }
    apply_link_and_hide(piece.frame, modifiers, std::nullopt);
    apply_text_shift(engine, piece.frame, styles);
    push_par_item(c, ParItem::frame(std::move(piece.frame)));
  }
  push_par_item(c, ParItem::skip(kPdi));
  return {};
}

SourceResult<void> push_box(Collection& c, const Value& content, EngineContext& engine,
                            SplitLocator& locator, const StyleChain& styles, Size region) {
  // The locator first, so that later boxes get the same one whether or not
  // this one is laid out now.
  Locator own = next_child_locator(locator, content);
  const Sizing width =
      field_get_or_style<&BoxElem::width>(header_as<BoxElem>(content), styles).value_or(Sizing::auto_());
  if (width.kind == Sizing::Kind::Fr) {
    // The width is unknown until the line's free space is shared out, so the content, locator and
    // styles are kept and commit_line lays the box out then.
    push_par_item(c, ParItem::fr_spacing(width.fr.v, FrBox{content, own, styles}));
    return {};
  }
  LW_TRY(Frame frame, lay_out_box_in_line(content, engine, own, styles, region));
  push_par_item(c, ParItem::frame(std::move(frame)));
  return {};
}

void warn_not_in_paragraph(EngineContext& engine, const Value& content) {
  Diagnostic warning;
  warning.severity = Severity::Warning;
  warning.span = content.span();
  warning.message = Str(std::string(content.as_content().elem->name) +
                        " may not occur inside of a paragraph and was ignored");
  sink_warn_tracked(engine, std::move(warning));
}

}  // namespace

char32_t smart_quote_char_before(std::string_view text) { return char_before(text); }

// Open quotes form a stack of bits in kinds_: bit depth_ - 1 is the innermost, set for double and
// clear for single. After a double and then a single opening, depth_ is 2 and kinds_ is binary 01.
std::string_view SmartQuoteState::quote(const SmartQuoteMarks& marks, bool double_,
                                        char32_t before) {
  std::optional<bool> top;
  if (depth_ > 0) top = ((kinds_ >> (depth_ - 1)) & 1) != 0;
  bool same = top && *top == double_;
  // After a digit the mark is a prime, unless a quote of the same kind is innermost; then it goes
  // on to close that quote, as after the last digit of a quoted "66".
  if (is_numeric(before) && !same) return double_ ? "\u2033" : "\u2032";
  // A single mark after a letter or an object replacement character is an apostrophe, except when
  // a single quote is innermost and can be closed.
  if (!double_ && top != std::optional<bool>(false) &&
      (u_hasBinaryProperty(before, UCHAR_ALPHABETIC) || before == 0xFFFC))
    return "\u2019";
  // After white space, a line end or an opening bracket nothing can close, so the same kind opens
  // one level deeper.
  if (same && !u_hasBinaryProperty(before, UCHAR_WHITE_SPACE) && !is_line_end(before) &&
      before != '(' && before != '[' && before != '{') {
    --depth_;
    // Clears the popped bit, so that a later opening at this depth only has to set it for a double
    // quote.
    kinds_ &= (uint32_t(1) << depth_) - 1;
    return double_ ? marks.double_close : marks.single_close;
  }
  // The stack holds 32 levels, one per bit. A deeper quote still gets its opening mark but is not
  // recorded.
  if (depth_ < 32) {
    if (double_) kinds_ |= uint32_t(1) << depth_;
    ++depth_;
  }
  return double_ ? marks.double_open : marks.single_open;
}

void push_par_item(Collection& c, ParItem item) {
  // Adjacent weak spacings collapse into the larger one: 3 followed by 5 leaves a single item of
  // 5. No text is added for the second, so its child gets a span entry of length zero.
  if (const SpacingItem* s = item.as_spacing(); s && s->weak && !c.segments.empty()) {
    ParItem* last = c.segments.back().as_item_mut();
    SpacingItem* prev = last ? last->as_spacing_mut() : nullptr;
    if (prev && prev->weak) {
      prev->amount = std::max(prev->amount, s->amount);
      return;
    }
  }
  // The text form must be taken before the item is moved into its segment.
  c.text += par_item_text_form(item);
  c.segments.push_back(ParSegment{std::move(item)});
}

void push_par_text(Collection& c, std::string_view text, const StyleChain& styles) {
  c.text += text;
  if (!c.segments.empty()) {
    TextRun* run = c.segments.back().as_run_mut();
    // Neighbouring pieces with the same style chain share one run, so "Hel" and "lo" become a run
    // of length 5. Lengths are in bytes.
    if (run && library::same_chain(run->styles, styles)) {
      run->len += text.size();
      return;
    }
  }
  c.segments.push_back(ParSegment{TextRun{text.size(), styles}});
}

SourceResult<Collection> collect_inline_items(std::span<const library::ContentStylePair> children,
                                              EngineContext& engine, SplitLocator& locator,
                                              const ParagraphConfig& config, Size region) {
  Collection c;
  // The two extra places are for the indent items below.
  c.segments.reserve(children.size() + 2);
  if (config.first_line_indent != 0) {
    push_par_item(c, ParItem::spacing(config.first_line_indent, false));
    // The length must equal the bytes that the spacing's text form added, or all later spans would
    // shift.
    c.spans.push(1, kDetachedSpan);
  }
  if (config.hanging_indent != 0) {
    // commit_line starts left-to-right lines at the hanging indent; this negative spacing takes
    // the first line back. With an indent of 20 that line starts at 20 - 20 = 0.
    push_par_item(c, ParItem::spacing(-config.hanging_indent, false));
    c.spans.push(1, kDetachedSpan);
  }
  for (const library::ContentStylePair& child : children) {
    const Value& content = *child.content;
    const StyleChain& styles = child.styles;
    size_t before = c.text.size();
    if (is_elem<SpaceElem>(content)) {
      push_par_text(c, " ", styles);
    } else if (is_elem<TextElem>(content)) {
      push_text_elem(c, header_as<TextElem>(content), styles, config);
    } else if (is_elem<HElem>(content)) {
      // Zero spacing is skipped whole, without a span entry.
      if (!push_h(c, header_as<HElem>(content), styles, region)) continue;
    } else if (is_elem<LinebreakElem>(content)) {
      bool justify =
          field_get_or_style<&LinebreakElem::justify>(header_as<LinebreakElem>(content), styles)
              .value_or(false);
      push_par_text(c, justify ? kLineSeparator : "\n", styles);
    } else if (is_elem<SmartQuoteElem>(content)) {
      push_smartquote(c, header_as<SmartQuoteElem>(content), styles);
    } else if (is_elem<InlineElem>(content)) {
      LW_TRY_VOID(push_inline_elem(c, header_as<InlineElem>(content), content, engine, locator,
                                   styles, region));
    } else if (is_elem<BoxElem>(content)) {
      LW_TRY_VOID(push_box(c, content, engine, locator, styles, region));
    } else if (is_elem<TagElem>(content)) {
      push_par_item(c, ParItem::tag(header_as<TagElem>(content).tag));
    } else {
      // An ignored child adds no text but still reaches the span push below, with length zero.
      warn_not_in_paragraph(engine, content);
    }
    c.spans.push(c.text.size() - before, content.span());
  }
  return c;
}

}  // namespace orvel::layout
