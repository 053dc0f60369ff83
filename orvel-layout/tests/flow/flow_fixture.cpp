/*
 * Gives flow tests an engine whose realization and paragraph layout are simple enough to predict
 * by hand. A `FlowEnv` must exist before anything is laid out: it points the engine at the routine
 * table and swaps in the paragraph layouter, which its destructor puts back. Content then goes
 * through `flat_realize`, which has `flatten` turn it into pairs kept in the arena, while
 * `word_lines` turns paragraph children into frames. The log is shared by the whole process, and
 * each new `FlowEnv` resets it.
 */
#include "flow_fixture.h"

#include <sstream>

#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/counter_display.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/par.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/visualize/paint.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::testing {

StandInLog& stand_in_log() {
  static StandInLog log;
  return log;
}

// Kept outside `StandInLog` so that the log can be reset by plain assignment, which a mutex member
// would prevent.
std::mutex& stand_in_log_mutex() {
  static std::mutex m;
  return m;
}

namespace {

// Splits on whitespace, so runs of spaces add nothing and a blank string counts 0.
size_t count_words(const std::string& s) {
  std::istringstream in(s);
  size_t n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

bool is_text(const Value& v) {
  return v.is(ValueKind::Content) && v.as_content().elem == &element_record<TextElem>();
}

// Unlike `is_text`, this does not check the kind first: the value must already be content.
template <class E>
bool is_elem(const Value& v) {
  return v.as_content().elem == &element_record<E>();
}

// A counter display stands in as a filled block 6pt tall and 4pt wide per
// character its pattern prints besides the number.
Value display_stand_in(const CounterDisplayElem& display) {
  // Without a pattern the count stays 1, giving a block 4pt wide.
  size_t chars = 1;
  if (display.numbering && display.numbering->is_pattern()) {
    const NumberingPattern& p = display.numbering->as_pattern();
    // Each piece counts once for its number, plus its prefix. One piece with a one-character
    // prefix and a one-character suffix gives 1 + 1 + 1 = 3, so 12pt.
    chars = p.pieces.size() + p.suffix.size();
    for (const NumberingPiece& piece : p.pieces) chars += piece.prefix.size();
  }
  BlockElem b;
  b.width = Smart<Rel>::of(Rel{Length::pt(4.0 * static_cast<double>(chars)), {}});
  b.height = Sizing::of_rel(Rel{Length::pt(6), {}});
  b.fill = std::optional<Paint>(Paint::black());
  b.breakable = false;
  return make_content(std::move(b));
}

// Appends the leaves under `v` to `out` in document order, recursing through wrappers. The pairs
// point at their content, so whatever they refer to is stored in the arena, which outlives these
// calls. An empty sequence adds no pair.
void flatten(const Value& v, const StyleChain& chain, RealizationArena& arena,
             std::vector<ContentStylePair>& out) {
  if (is_elem<ArtifactElem>(v)) {
    flatten(static_cast<const ArtifactElem&>(*v.as_content().header).body.v, chain, arena, out);
  } else if (is_elem<CounterUpdateElem>(v)) {
    // Shows nothing but its tag, which tests read the update from.
    Tag t;
    t.kind = Tag::Kind::Start;
    t.introspectable = true;
    t.content = v;
    out.push_back({&arena.store(tag_content(std::move(t))), chain});
  } else if (is_elem<CounterDisplayElem>(v)) {
    out.push_back(
        {&arena.store(display_stand_in(static_cast<const CounterDisplayElem&>(*v.as_content().header))),
         chain});
  } else if (is_sequence(v)) {
    const auto& s = static_cast<const SequenceElem&>(*v.as_content().header);
    for (const Value& child : s.children.items) flatten(child, chain, arena, out);
  } else if (v.as_content().elem == &element_record<FootnoteEntry>()) {
    // The stand-in entry rule: the note's body alone.
    const auto& entry = static_cast<const FootnoteEntry&>(*v.as_content().header);
    const auto& note = static_cast<const FootnoteElem&>(*entry.note.v.v.as_content().header);
    flatten(note.body.content.v, chain, arena, out);
  } else if (is_styled(v)) {
    const auto& s = static_cast<const StyledElem&>(*v.as_content().header);
    // The inner chain links to this list and to the outer chain, so both list and chain go into
    // the arena. Only the child sees them; later siblings keep `chain`.
    const Styles& list = arena.store_styles(s.styles.v.as_styles());
    const StyleChain* inner = arena.store_chain(chain.chain(list));
    flatten(s.child.v, *inner, arena, out);
  } else {
    out.push_back({&arena.store(v), chain});
  }
}

}  // namespace

const Library& EmptyWorld::library() const {
  static const Library lib =
      make_library(new_module("global", Scope()), new_module("math", Scope()));
  return lib;
}

Value filled(double height_pt, double width_pt) {
  BlockElem b;
  b.width = Smart<Rel>::of(Rel{Length::pt(width_pt), {}});
  b.height = Sizing::of_rel(Rel{Length::pt(height_pt), {}});
  b.fill = std::optional<Paint>(Paint::black());
  b.breakable = false;
  return make_content(std::move(b));
}

Frame line_frame(double height, double width) {
  // `Size` takes the width first, the reverse of this function's parameters.
  Frame f(Size{width, height});
  push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
  return f;
}

std::string paragraph_text(std::span<const ContentStylePair> children) {
  // Texts are joined without a separator: "a b" followed by "c" gives "a bc".
  std::string words;
  for (const ContentStylePair& c : children)
    if (c.content->as_content().elem == &element_record<TextElem>())
      words += static_cast<const TextElem&>(*c.content->as_content().header).text.str();
  return words;
}

SourceResult<std::vector<Frame>> word_lines(EngineContext&, std::span<const ContentStylePair> children,
                                            const Locator&, const StyleChain&, Size region,
                                            bool expand, ParagraphPosition position,
                                            const ParagraphSettings&) {
  {
    // The lock covers only the log update; counting and building lines touch no shared state.
    std::lock_guard lock(stand_in_log_mutex());
    stand_in_log().paragraphs++;
    stand_in_log().positions.push_back(position);
  }
  size_t words = 0;
  for (const ContentStylePair& c : children)
    if (is_text(*c.content))
      words += count_words(static_cast<const TextElem&>(*c.content->as_content().header).text.str());
  std::vector<Frame> lines;
  // Rounds up: 9 words start lines at 0, 4 and 8, so three lines, the last as tall as the others.
  // No words give no lines.
  for (size_t i = 0; i < words; i += kWordsPerLine)
    lines.push_back(line_frame(kLine, expand ? region.x : 100));
  return lines;
}

SourceResult<std::vector<ContentStylePair>> flat_realize(RealizationKind kind, void* payload,
                                                         EngineContext&, SplitLocator&,
                                                         RealizationArena& arena,
                                                         const ContentValue& content,
                                                         StyleChain styles) {
  std::vector<ContentStylePair> out;
  const StyleChain* chain = arena.store_chain(styles);
  flatten(content.v, *chain, arena, out);
  // `payload` is read as a `FragmentKind` only for fragments, and is left as the caller set it
  // unless all pairs are text. The empty check is needed because `all_of` holds for an empty
  // range.
  if (kind == RealizationKind::Fragment && !out.empty() &&
      std::all_of(out.begin(), out.end(), [](const ContentStylePair& p) { return is_text(*p.content); }))
    *static_cast<FragmentKind*>(payload) = FragmentKind::Inline;
  return out;
}

const Routines& test_routines() {
  static const Routines routines = [] {
    Routines r;
    r.realize = &flat_realize;
    install_layout_routines(r);
    return r;
  }();
  return routines;
}

// The engine keeps pointers to this object's own members, so it must not outlive the environment.
FlowEnv::FlowEnv() {
  new_sink();
  engine.routines = &test_routines();
  engine.world = &tracked_world;
  engine.route = &tracked_route;
  previous = set_paragraph_layouter(&word_lines);
  stand_in_log() = {};
  utils::memo_evict(0);
}

// Environments that overlap must end in reverse order of creation, since each restores the
// layouter it found.
FlowEnv::~FlowEnv() { set_paragraph_layouter(previous); }

void FlowEnv::new_sink() {
  // Sink, tracked wrapper and engine pointer are replaced together because each refers to the one
  // before. Afterwards `warnings()` reports only what the new sink received.
  sink = std::make_unique<DiagnosticSink>();
  tracked_sink = std::make_unique<utils::TrackedMut<DiagnosticSink>>(*sink);
  engine.sink = tracked_sink.get();
}

std::vector<std::string> FlowEnv::warnings() const {
  std::vector<std::string> out;
  for (const Diagnostic& d : sink->warnings()) out.push_back(d.message.str());
  return out;
}

Value text(const std::string& words) { return text_element_content(Str(words)); }

Value seq(std::vector<Value> items) {
  EcoVec<Value> v;
  for (Value& i : items) v.push_back(std::move(i));
  return content_sequence(std::move(v));
}

Value par(const std::string& words) {
  ParElem p;
  p.body = ContentValue{text(words)};
  return make_content(std::move(p));
}

Value v_spacing(Spacing amount, bool weak) {
  VElem v;
  v.amount = amount;
  // When `weak` is false the field keeps its initial state instead of being set to false.
  if (weak) v.weak = true;
  return make_content(std::move(v));
}

Value with_span(Value content, SpanBits span) {
  // The new value shares the header with `content`, so only the span differs.
  ContentRef ref = content.as_content();
  return Value::content(Rc<ContentHeader>(ref.header), ref.elem, span);
}

Value labelled_par() {
  Value v = par("a b c");
  make_content_unique(v)->label = 7;
  return v;
}

Value located_par() {
  Value v = par("a b c");
  // The location is fixed, so two paragraphs made here share it.
  make_content_unique(v)->location = Location{utils::Hash128{7, 0}};
  return v;
}

}  // namespace orvel::layout::testing
