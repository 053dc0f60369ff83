#include <algorithm>
#include <cmath>

#include "flow/flow.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/pagebreak.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/par_line.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/text/text_dir.h"

namespace orvel::layout {

using library::ContentStylePair;
using library::ParElem;
using library::SpanBits;
using library::Spacing;
using library::VElem;
using utils::Hash128;
using utils::Hasher;

FixedAlign2 flow_alignment_in(const StyleChain& styles) {
  library::Alignment a = library::style_get_alignment(
      styles, library::element_record<library::AlignElem>(), 0,
      library::AlignElem::default_alignment());
  library::Axes<FixedAlignment> fixed = library::resolve_alignment_by_dir(a, styles);
  return {fixed.x, fixed.y};
}

double rel_of(double ratio, double abs, double base) {
  double part = ratio * base;
  if (!std::isfinite(part)) part = 0;
  return library::nan_to_zero(part + abs);
}

namespace {

// The keys of the spans this thread hashed last, by slot: a layout run
// derives its children's locators from the same spans again and again (every
// relayout, every pass over a stack's or a list's children), and a look here
// costs a tenth of the hash. A slot whose key is zero is empty (a span whose
// key is zero is hashed every time).
struct SpanKeySlot {
  SpanBits span = 0;
  Hash128 key;
};
constexpr size_t kSpanKeySlotBits = 10;
thread_local SpanKeySlot span_key_slots[size_t{1} << kSpanKeySlotBits];

}  // namespace

Hash128 span_key(SpanBits span) {
  SpanKeySlot& slot =
      span_key_slots[(span * 0x9e3779b97f4a7c15ULL) >> (64 - kSpanKeySlotBits)];
  if (slot.span == span && !slot.key.is_zero()) return slot.key;
  Hasher h;
  h.write_u64(span);
  slot = SpanKeySlot{span, h.finish()};
  return slot.key;
}

const Hash128& empty_key() {
  static const Hash128 key = Hasher().finish();
  return key;
}

namespace {

template <class E>
bool is(const ContentStylePair& pair) {
  return pair.content->as_content().elem == &library::element_record<E>();
}
template <class E>
const E& as(const ContentStylePair& pair) {
  return static_cast<const E&>(*pair.content->as_content().header);
}

}  // namespace

void push_rel_spacing(std::vector<FlowChild>& children, uint8_t weakness, double ratio,
                      double abs) {
  FlowChild& c = children.emplace_back();
  c.kind = FlowChild::Kind::RelSpacing;
  c.weakness = weakness;
  c.ratio = ratio;
  c.abs = abs;
}

void push_spacing_child(std::vector<FlowChild>& children, const library::Spacing& amount,
                        uint8_t weakness, const StyleChain& styles) {
  if (amount.kind == Spacing::Kind::Fr) {
    FlowChild& c = children.emplace_back();
    c.kind = FlowChild::Kind::FrSpacing;
    c.weakness = weakness;
    c.ratio = amount.fr.v;
  } else {
    push_rel_spacing(children, weakness, amount.rel.ratio.v,
                     library::resolve_abs_em(amount.rel.len, styles));
  }
}

double par_spacing_in(const StyleChain& styles) {
  static const ParElem kUnset{};
  auto spacing = library::field_get_or_style<&ParElem::spacing>(kUnset, styles);
  return spacing ? library::resolve_abs_em(*spacing, styles) : 0;
}

namespace {

class Collector {
 public:
  Collector(EngineContext& engine, FlowArena& arena, library::SplitLocator& split,
            const Regions& regions, const FlowConfig& config, size_t pairs,
            std::vector<FlowChild>& children, const LoneParagraphRoom* lone)
      : engine_(engine),
        arena_(arena),
        split_(split),
        regions_(regions),
        config_(config),
        pair_count_(pairs),
        children_(children),
        lone_(lone) {}

  SourceResult<std::monostate> block(std::span<const ContentStylePair> pairs) {
    for (const ContentStylePair& pair : pairs) {
      if (is<library::TagElem>(pair)) {
        push_tag(pair);
      } else if (is<VElem>(pair)) {
        v(pair);
      } else if (is<ParElem>(pair)) {
        auto done = par(pair);
        if (!done) return done;
      } else if (is_block(pair)) {
        collect_block(arena_, split_, children_, pair, pair_count_ == 1);
        situation_ = ParagraphSituation::AfterOther;
      } else if (is<library::PlaceElem>(pair)) {
        auto placed = collect_place(arena_, split_, children_, pair);
        if (!placed) return placed;
      } else if (is<library::FlushElem>(pair)) {
        push(FlowChild::Kind::Flush);
      } else if (is<library::ColbreakElem>(pair)) {
        push(FlowChild::Kind::ColumnBreak).weak =
            library::field_get_or_style<&library::ColbreakElem::weak>(as<library::ColbreakElem>(pair),
                                                                      pair.styles)
                .value_or(false);
        situation_ = ParagraphSituation::FirstInFlow;
      } else if (is<library::PagebreakElem>(pair)) {
        return support::err(library::hinted_error_at(
            pair.content->as_content().span,
            library::hinted(library::Str("pagebreaks are not allowed inside of containers"),
                            library::Str("try using a `#colbreak()` instead"))));
      } else {
        auto ref = pair.content->as_content();
        library::Diagnostic warning;
        warning.severity = library::Severity::Warning;
        warning.span = ref.span;
        warning.message = library::Str(std::string(ref.elem->name) +
                                       " was ignored during paged export");
        library::sink_warn_tracked(engine_, std::move(warning));
      }
    }
    return std::monostate{};
  }

  SourceResult<std::monostate> inline_run(std::span<const ContentStylePair> pairs) {
    size_t lead = 0;
    while (lead < pairs.size() && is<library::TagElem>(pairs[lead])) ++lead;
    size_t end = pairs.size();
    while (end > lead && is<library::TagElem>(pairs[end - 1])) --end;
    std::span<const ContentStylePair> run = pairs.subspan(lead, end - lead);
    StyleChain styles = common_chain(run);
    auto lines = lay_out_paragraph_pairs(engine_, run, split_, styles, base(), regions_.expand.x);
    if (!lines) return support::err(std::move(lines.error()));
    for (size_t i = 0; i < lead; ++i) push_tag(pairs[i]);
    const ParagraphChainValues& chain = paragraph_chain_values(styles);
    collect_paragraph_lines(arena_, children_, *lines, chain.leading, chain);
    for (size_t i = end; i < pairs.size(); ++i) push_tag(pairs[i]);
    return std::monostate{};
  }

 private:
  library::Size base() const { return {config_.columns.width, regions_.full}; }

  // The longest chain the run's chains end in.
  static StyleChain common_chain(std::span<const ContentStylePair> run) {
    if (run.empty()) return StyleChain();
    StyleChain common = run.front().styles;
    auto depth = [](const StyleChain* c) {
      size_t d = 0;
      for (; c; c = c->outer()) ++d;
      return d;
    };
    for (const ContentStylePair& p : run.subspan(1)) {
      const StyleChain* a = &common;
      const StyleChain* b = &p.styles;
      size_t da = depth(a), db = depth(b);
      for (; da > db; --da) a = a->outer();
      for (; db > da; --db) b = b->outer();
      while (a && !library::same_chain(*a, *b)) {
        a = a->outer();
        b = b->outer();
      }
      common = a ? *a : StyleChain();
    }
    return common;
  }

  FlowChild& push(FlowChild::Kind kind) {
    FlowChild& c = children_.emplace_back();
    c.kind = kind;
    return c;
  }
  void push_tag(const ContentStylePair& pair) {
    push(FlowChild::Kind::Tag).tag = &as<library::TagElem>(pair).tag;
  }
  void push_spacing(const Spacing& amount, uint8_t weakness, const StyleChain& styles) {
    push_spacing_child(children_, amount, weakness, styles);
  }
  void push_rel(uint8_t weakness, double ratio, double abs) {
    push_rel_spacing(children_, weakness, ratio, abs);
  }

  void v(const ContentStylePair& pair) {
    const VElem& elem = as<VElem>(pair);
    bool weak = library::field_get_or_style<&VElem::weak>(elem, pair.styles).value_or(false);
    push_spacing(elem.amount, weak ? kWeakV : 0, pair.styles);
  }

  // The flow's one paragraph into the region entry's room: the lines a
  // kept layout of it made, else laid out anew.
  SourceResult<std::monostate> lone_lines(const ContentStylePair& pair, const Locator& locator,
                                          const ParagraphChainValues& chain) {
    const Hash128 key = flow_paragraph_key(engine_, lone_->library, *pair.content, locator,
                                           pair.styles, base(), regions_.expand.x, situation_);
    LoneParagraph& kept = *lone_->kept;
    std::shared_ptr<const void> holder;
    if (const std::vector<Frame>* found = lone_paragraph_lines(*lone_->region, key, holder)) {
      kept.lines = *found;
    } else {
      LW_TRY(kept.lines, lay_out_flow_paragraph_unstored(engine_, *pair.content, locator,
                                                         pair.styles, base(), regions_.expand.x,
                                                         situation_, chain));
    }
    kept.key = key;
    return std::monostate{};
  }

  SourceResult<std::monostate> par(const ContentStylePair& pair) {
    Locator locator = library::locator_next_key(split_, span_key(pair.content->as_content().span));
    if (lone_) {
      // A copy, read once for the layout and the spacing: the layout may
      // read other chains into the thread's slot for this one.
      const ParagraphChainValues chain = paragraph_chain_values(pair.styles);
      LW_TRY_VOID(lone_lines(pair, locator, chain));
      return par_lines(pair, lone_->kept->lines, chain);
    }
    std::vector<Frame> memoized;
    LW_TRY(memoized, lay_out_flow_paragraph(engine_, *pair.content, locator, pair.styles, base(),
                                            regions_.expand.x, situation_));
    return par_lines(pair, memoized, paragraph_chain_values(pair.styles));
  }

  SourceResult<std::monostate> par_lines(const ContentStylePair& pair,
                                         std::span<const Frame> lines,
                                         const ParagraphChainValues& chain) {
    const ParElem& elem = as<ParElem>(pair);
    // The element's own spacing and leading win over the chain's.
    const double space =
        elem.spacing ? library::resolve_abs_em(*elem.spacing, pair.styles) : chain.spacing;
    const double leading =
        elem.leading ? library::resolve_abs_em(*elem.leading, pair.styles) : chain.leading;
    push_rel(kWeakPar, 0, space);
    collect_paragraph_lines(arena_, children_, lines, leading, chain);
    push_rel(kWeakPar, 0, space);
    situation_ = ParagraphSituation::AfterParagraph;
    return std::monostate{};
  }

  EngineContext& engine_;
  FlowArena& arena_;
  library::SplitLocator& split_;
  const Regions& regions_;
  const FlowConfig& config_;
  size_t pair_count_;
  std::vector<FlowChild>& children_;
  const LoneParagraphRoom* lone_;  // given only for a flow of one paragraph
  ParagraphSituation situation_ = ParagraphSituation::FirstInFlow;
};

// A flow of one paragraph and tags at most.
bool lone_paragraph(std::span<const ContentStylePair> pairs) {
  size_t paragraphs = 0;
  for (const ContentStylePair& pair : pairs) {
    if (is<ParElem>(pair))
      ++paragraphs;
    else if (!is<library::TagElem>(pair))
      return false;
  }
  return paragraphs == 1;
}

// A page's numbered lines keep 2.6% of the page width from the text, within
// 0.75em and 2.5em; the width is the height of a flipped page.
FlowLineNumbering line_numbering_in(const StyleChain& shared) {
  FlowLineNumbering numbering;
  if (*library::element_detail::lookup<library::ParLine, 4>(shared) == library::NumberingScope::Page)
    numbering.scope = LineNumberScope::Page;
  library::SmartLength side = library::page_flipped_in(shared) ? library::page_height_in(shared)
                                                               : library::page_width_in(shared);
  double width = side.custom ? library::resolve_abs_em(*side.custom, shared) : 0;
  double high = std::max(library::resolve_em(2.5, shared), 0.0);
  double low = std::min(std::max(library::resolve_em(0.75, shared), 0.0), high);
  numbering.clearance = std::clamp(library::nan_to_zero(width * 0.026), low, high);
  return numbering;
}

// The separator is drawn but is no part of the text: an artifact. Most
// flows keep the default one, wrapped once for all of them.
Value separator_artifact(const Value& separator) {
  const Value& plain = library::FootnoteEntry::footnote_separator_default().v;
  static const Value wrapped_default = library::artifact_content(library::ArtifactKind::Other, plain);
  if (separator.as_content().header == plain.as_content().header) return wrapped_default;
  return library::artifact_content(library::ArtifactKind::Other, separator);
}

FlowConfig configure(StyleChain shared, const Regions& regions, size_t columns, Rel gutter,
                     FlowMode mode) {
  FlowConfig config;
  config.mode = mode;
  config.shared = shared;
  config.footnotes.expand = regions.expand.x;
  // Only a page's flow places footnote entries; the nested flows, most of
  // them, never read the settings, so they skip the three style lookups.
  if (mode == FlowMode::Root) {
    library::FootnoteEntryValues footnotes = library::footnote_entry_values_in(shared);
    config.footnotes.separator = separator_artifact(footnotes.separator.v);
    config.footnotes.clearance = footnotes.clearance;
    config.footnotes.gap = footnotes.gap;
    config.line_numbering = line_numbering_in(shared);
  }
  double width = regions.size.x;
  size_t count = std::isfinite(width) ? std::max<size_t>(columns, 1) : 1;
  double g = rel_of(gutter.ratio.v, library::resolve_abs_em(gutter.len, shared), width);
  config.columns.count = count;
  config.columns.gutter = g;
  config.columns.width =
      library::nan_to_zero((width - g * static_cast<double>(count - 1)) / static_cast<double>(count));
  return config;
}

}  // namespace

namespace {

// A page run's flow holds a few children per line: a vector of some ten
// kilobytes, grown by doubling. Each thread keeps the vectors of its
// finished flows and lends them to the next, so a worker does not ask
// malloc for large blocks in every run (a large request makes it first sort
// every small block freed since, the previous run's frames among them).
// Nested flows lend one vector each.
struct ChildrenLease {
  ChildrenLease() {
    if (!spare().empty()) {
      children = std::move(spare().back());
      spare().pop_back();
    }
  }
  ~ChildrenLease() {
    // Kept only while modest, so one huge flow does not pin its memory.
    constexpr size_t kKeepAtMost = size_t{1} << 14;
    if (children.capacity() > kKeepAtMost || spare().size() >= 8) return;
    children.clear();
    spare().push_back(std::move(children));
  }
  ChildrenLease(const ChildrenLease&) = delete;
  ChildrenLease& operator=(const ChildrenLease&) = delete;

  static std::vector<std::vector<FlowChild>>& spare() {
    thread_local std::vector<std::vector<FlowChild>> vectors;
    return vectors;
  }

  std::vector<FlowChild> children;
};

}  // namespace

FlowArena::~FlowArena() {
  for (size_t i = dtors_.size(); i-- > 0;) dtors_[i].run(dtors_[i].obj);
}

HeightUse flow_height_use(std::span<const FlowChild> children, const FlowConfig& config,
                          const Regions& regions, const FrameList& frames) {
  if (config.mode == FlowMode::Root || config.columns.count != 1 || regions.expand.y ||
      frames.size() != 1)
    return HeightUse::Read;
  bool top = true;
  for (const FlowChild& c : children) {
    if (c.kind == FlowChild::Kind::Line) {
      top = top && c.line->align.y == FixedAlignment::Start;
    } else if (c.kind != FlowChild::Kind::Tag && c.kind != FlowChild::Kind::RelSpacing) {
      return HeightUse::Read;
    }
  }
  return top ? HeightUse::None : HeightUse::OwnHeight;
}

SourceResult<FrameList> gather_flow_items(EngineContext& engine,
                                          std::span<const ContentStylePair> pairs,
                                          library::SplitLocator& locator, StyleChain shared,
                                          const Regions& regions, size_t columns, Rel gutter,
                                          FlowMode mode, HeightUse* use,
                                          const LoneParagraphRoom* lone) {
  if (use) *use = HeightUse::Read;
  if (auto lone = lay_out_lone_block_flow(engine, pairs, locator, regions, columns, mode))
    return std::move(*lone);
  FlowConfig config = configure(shared, regions, columns, gutter, mode);
  Locator flow_locator = library::locator_next_key(locator, empty_key());
  library::SplitLocator split(flow_locator);
  FlowArena arena;
  ChildrenLease lease;
  std::vector<FlowChild>& children = lease.children;
  children.reserve(pairs.size());
  if (lone && (mode != FlowMode::Block || !lone_paragraph(pairs))) lone = nullptr;
  Collector collector(engine, arena, split, regions, config, pairs.size(), children, lone);
  auto collected = mode == FlowMode::Inline ? collector.inline_run(pairs) : collector.block(pairs);
  if (!collected) return support::err(std::move(collected.error()));
  if (std::optional<FrameList> lines = compose_line_flow(children, config, regions)) {
    if (use) *use = flow_height_use(children, config, regions, *lines);
    return std::move(*lines);
  }
  // Only the general composition places columns and line numbers by the
  // text direction; a flow of lines alone never reads it.
  config.columns.dir = library::text_dir_in(shared);
  auto frames = compose_flow(engine, children, config, locator, regions);
  if (use && frames) *use = flow_height_use(children, config, regions, *frames);
  return frames;
}

}  // namespace orvel::layout
