/*
 * Lays out a paragraph of a flow into line frames and turns such frames into children of the flow.
 * A paragraph element is first realized into pairs of content and style, then given to the
 * installed line maker with settings that combine the style chain with the element's own fields.
 * Chain values are cached per thread, and whole paragraphs are memoized under a key that holds
 * every input the tracked handles do not cover. `collect_paragraph_lines` is a separate later
 * step, which adds the leading and the heights that keep lines together.
 */
#include "orvel-layout/flow/paragraph.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

#include "flow/flow.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/feature_values.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/quick_hasher128.h"
#include "orvel-utils/quick_key.h"

namespace orvel::layout {

using library::ContentStylePair;
using library::DiagnosticSink;
using library::Introspector;
using library::NestingRoute;
using library::ParElem;
using library::World;
using utils::Hash128;
using utils::Hasher;
using utils::Tracked;
using utils::TrackedMut;

namespace {

// Null stands for the built-in `lay_out_paragraph`.
std::atomic<ParagraphLayouter> installed{nullptr};

// What a flow's paragraphs read from their chain alone: the spacing around
// them, the leading between their lines, the lines' alignment and costs,
// and the settings handed to the line maker. A flow reads them for every
// paragraph, and the paragraphs of a document stand under few chains: the
// thread's last chains answer, by their hash, without walking them again.
ParagraphChainValues read_chain(const StyleChain& styles) {
  // An element with no field set, so that each lookup below falls through to the style chain.
  static const ParElem kUnset{};
  ParagraphChainValues v;
  auto spacing = library::field_get_or_style<&ParElem::spacing>(kUnset, styles);
  v.spacing = spacing ? library::resolve_abs_em(*spacing, styles) : 0;
  auto leading = library::field_get_or_style<&ParElem::leading>(kUnset, styles);
  v.leading = leading ? library::resolve_abs_em(*leading, styles) : 0;
  v.align = flow_alignment_in(styles);
  v.costs = library::text_costs_in(styles);
  ParagraphSettings& s = v.settings;
  s.justify = library::field_get_or_style<&ParElem::justify>(kUnset, styles).value_or(false);
  auto breaks = library::field_get_or_style<&ParElem::linebreaks>(kUnset, styles);
  // Without a custom value the setting keeps its default. The cast goes by number, so both enums
  // must list their values in the same order.
  if (breaks && breaks->custom)
    s.linebreaks = static_cast<LinebreaksSetting>(static_cast<uint8_t>(*breaks->custom));
  library::FirstLineIndent indent = library::par_first_line_indent_in(styles);
  s.first_line_indent = indent.amount;
  s.first_line_indent_all = indent.all;
  auto hanging = library::field_get_or_style<&ParElem::hanging_indent>(kUnset, styles);
  s.hanging_indent = hanging ? library::resolve_abs_em(*hanging, styles) : 0;
  return v;
}

struct ChainSlot {
  Hash128 chain;  // zero: empty
  ParagraphChainValues values;
};
// Four bits give 16 slots. Two chains that share a slot replace each other, which costs another
// read but never gives a wrong answer, since the full hash is compared.
constexpr size_t kChainSlotBits = 4;
// One table per thread, so slots are read and written without a lock.
thread_local std::array<ChainSlot, size_t{1} << kChainSlotBits> chain_slots;

ParagraphSettings settings_from_styles(const StyleChain& styles) {
  return paragraph_chain_values(styles).settings;
}

// The element's own settings over those of the chain (`chain`, read from
// `styles` when not given).
ParagraphSettings settings_of(const ParElem& par, const StyleChain& styles,
                              const ParagraphSettings* chain) {
  ParagraphSettings s = chain ? *chain : settings_from_styles(styles);
  if (par.justify) s.justify = *par.justify;
  // An unset field keeps the chain's choice, while a field set without a custom value overrides it
  // with `Auto`.
  if (par.linebreaks)
    s.linebreaks = par.linebreaks->custom
                       ? static_cast<LinebreaksSetting>(static_cast<uint8_t>(*par.linebreaks->custom))
                       : LinebreaksSetting::Auto;
  // Amount and `all` are overridden separately: an element that gives only the amount keeps the
  // chain's `all`.
  if (par.first_line_indent) {
    if (par.first_line_indent->amount) s.first_line_indent = par.first_line_indent->amount;
    if (par.first_line_indent->all) s.first_line_indent_all = par.first_line_indent->all;
  }
  // The element's own length may use ems, so it is resolved against the chain here; the chain's
  // value was resolved when it was read.
  if (par.hanging_indent) s.hanging_indent = library::resolve_abs_em(*par.hanging_indent, styles);
  return s;
}

SourceResult<std::vector<Frame>> flow_paragraph_body(EngineContext& engine,
                                                     const library::Value& paragraph,
                                                     const Locator& locator,
                                                     StyleChain styles, library::Size base,
                                                     bool expand, ParagraphPosition situation,
                                                     const ParagraphSettings* chain = nullptr) {
  const auto& par = static_cast<const ParElem&>(*paragraph.as_content().header);
  // The link lives on this stack frame, and the locators made below refer to it, so they must not
  // outlive the call.
  library::LocatorLink link(locator);
  // The local key starts at zero, and the caller's place enters through the link alone.
  library::SplitLocator split(Locator{Hash128{}, &link});
  support::expect(engine.routines && engine.routines->realize, "a realization routine");
  // Declared ahead of the pairs and kept until the line maker returns, because the realized
  // content may live in it.
  library::RealizationArena arena;
  auto pairs = engine.routines->realize(library::RealizationKind::Paragraph, nullptr, engine,
                                        split, arena, par.body, styles);
  if (!pairs) return support::err(std::move(pairs.error()));
  // Realization draws from the same splitter, so taking this key earlier would change the locators
  // on both sides.
  Locator inner = library::locator_next_key(split, empty_key());
  return paragraph_layouter()(engine, *pairs, inner, styles, base, expand, situation,
                              settings_of(par, styles, chain));
}

}  // namespace

// The reference points into a slot of this thread and holds only until another chain lands there.
// Copy the values to keep them across calls that may read other chains.
const ParagraphChainValues& paragraph_chain_values(const StyleChain& styles) {
  // Equal hashes are equal chains, as every memo key that holds one takes.
  const Hash128 chain = styles.hash();
  // The top four bits of the low word choose the slot: a word that begins with hex A goes to slot
  // 10.
  ChainSlot& slot = chain_slots[chain.lo >> (64 - kChainSlotBits)];
  // A zero hash would match an empty slot, so it is read afresh every time.
  if (slot.chain != chain || chain.is_zero()) slot = ChainSlot{chain, read_chain(styles)};
  return slot.values;
}

// Every flow takes one of these per paragraph, hit or miss: the key is the
// quick hash of its fields gathered as words (it never leaves the process),
// as the region layout's is. What the locator resolves to, the library,
// the routine table, the line maker, the paragraph's identity (the fields
// the value hash feeds for content), the chain, the base size, then one
// flag word for the optional words and the placement, and the content's
// further lifecycle words last. With the resolution in the key, the
// locator need not be a tracked input: an entry serves its own place only.
// A region entry keeps a lone paragraph's lines under the same key.
Hash128 flow_paragraph_key(const EngineContext& engine, const library::Value& paragraph,
                           const Locator& locator, const StyleChain& styles, library::Size base,
                           bool expand, ParagraphPosition situation) {
  return flow_paragraph_key(engine, library::world_library_tracked(*engine.world).hash(),
                            paragraph, locator, styles, base, expand, situation);
}

// For callers that already have the library's hash, which saves asking the world for every
// paragraph. It must be the hash of this engine's world, or the two overloads would give different
// keys for one paragraph.
Hash128 flow_paragraph_key(const EngineContext& engine, Hash128 library,
                           const library::Value& paragraph, const Locator& locator,
                           const StyleChain& styles, library::Size base, bool expand,
                           ParagraphPosition situation) {
  const library::ContentRef c = paragraph.as_content();
  const library::ContentHeader& header = *c.header;
  const auto& more = header.lifecycle.overflow_words();
  const Hash128 data = library::content_data_hash(c);
  const Hash128 chain = styles.hash();
  const Hash128 resolution = locator_resolution_hash(locator);
  auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };

  // Sixteen words are fixed, and label, location and traced span add at most four, so at least
  // four places remain for lifecycle words before the key has to be streamed.
  constexpr size_t kRoom = 24;
  uint64_t w[kRoom];
  size_t n = 0;
  w[n++] = resolution.lo;
  w[n++] = resolution.hi;
  w[n++] = library.lo;
  w[n++] = library.hi;
  w[n++] = reinterpret_cast<uintptr_t>(engine.routines);
  // With the line maker in the key, installing another one does not bring back frames made by the
  // last.
  w[n++] = reinterpret_cast<uintptr_t>(paragraph_layouter());
  w[n++] = reinterpret_cast<uintptr_t>(c.elem);
  // The low four bits are flags, the situation starts at bit 4 and the count of further words at
  // bit 12. A label, expansion, a situation of 1 and three further words give 1 + 4 + 16 + 12288 =
  // 12309. A situation of 256 or more would run into the count.
  w[n++] = (header.label ? 1u : 0u) | (header.location ? 2u : 0u) | (expand ? 4u : 0u) |
           (engine.traced ? 8u : 0u) | (static_cast<uint64_t>(situation) << 4) |
           (static_cast<uint64_t>(more.size()) << 12);
  w[n++] = header.lifecycle.inline_word();
  w[n++] = data.lo;
  w[n++] = data.hi;
  w[n++] = c.span;
  w[n++] = chain.lo;
  w[n++] = chain.hi;
  // Sizes enter by their exact bits, so 0.0 and -0.0 make different keys; that costs a miss, not a
  // wrong hit.
  w[n++] = bits(base.x);
  w[n++] = bits(base.y);
  // Each optional word has its flag above. Without it, a label and a traced span of equal value
  // would give the same words.
  if (header.label) w[n++] = *header.label;
  if (header.location) {
    w[n++] = header.location->hash.lo;
    w[n++] = header.location->hash.hi;
  }
  if (engine.traced) w[n++] = *engine.traced;

  // The choice between short hash and stream depends only on the word count, so equal inputs take
  // the same way and get the same key.
  if (n + more.size() <= kRoom) {
    for (uint64_t word : more) w[n++] = word;
    return utils::quick_hash128(w, n * sizeof *w);
  }
  utils::QuickKey h;
  h.write_words(w, n);
  for (uint64_t word : more) h.write_u64(word);
  return h.finish();
}

// Lays the paragraph out without looking in the store or adding to it. `chain` is read only after
// realization, so it must stay valid and unchanged until then.
SourceResult<std::vector<Frame>> lay_out_flow_paragraph_unstored(
    EngineContext& engine, const library::Value& paragraph, const Locator& locator,
    StyleChain styles, library::Size base, bool expand, ParagraphPosition situation,
    const ParagraphChainValues& chain) {
  return flow_paragraph_body(engine, paragraph, locator, styles, base, expand, situation,
                             &chain.settings);
}

// Returns what was installed before, null for the built-in one, so a caller can put it back.
ParagraphLayouter set_paragraph_layouter(ParagraphLayouter layouter) {
  return installed.exchange(layouter);
}

ParagraphLayouter paragraph_layouter() {
  ParagraphLayouter f = installed.load(std::memory_order_relaxed);
  return f ? f : &lay_out_paragraph;
}

SourceResult<std::vector<Frame>> lay_out_flow_paragraph(EngineContext& engine,
                                                        const library::Value& paragraph,
                                                        const Locator& locator, StyleChain styles,
                                                        library::Size base, bool expand,
                                                        ParagraphPosition situation) {
  using Out = SourceResult<std::vector<Frame>>;
  // Without these three there is nothing to record against, so the paragraph is laid out directly
  // on each call.
  if (!engine.world || !engine.sink || !engine.route)
    return flow_paragraph_body(engine, paragraph, locator, styles, base, expand, situation);
  static utils::MemoCache<Out, Tracked<World>, Tracked<Introspector>, TrackedMut<DiagnosticSink>,
                          Tracked<NestingRoute>>
      cache("lay_out_flow_paragraph");
  Tracked<Introspector> introspector = library::engine_introspector(engine);
  return utils::memoized(
      cache, flow_paragraph_key(engine, paragraph, locator, styles, base, expand, situation),
      [&](const Tracked<World>& w, const Tracked<Introspector>& i,
          const TrackedMut<DiagnosticSink>& s, const Tracked<NestingRoute>& r) {
        // The body must ask through the handles passed in. Questions put to the outer engine would
        // not be recorded, and a stored result could then be reused after their answers changed.
        EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
        return flow_paragraph_body(inner, paragraph, locator, styles, base, expand, situation);
      },
      *engine.world, introspector, *engine.sink, *engine.route);
}

// For content that is realized already: there is no paragraph element, so the settings come from
// the chain alone. It takes one key from `split`, and nothing is stored.
SourceResult<std::vector<Frame>> lay_out_paragraph_pairs(EngineContext& engine,
                                                         std::span<const ContentStylePair> pairs,
                                                         library::SplitLocator& split,
                                                         StyleChain styles, library::Size base,
                                                         bool expand) {
  Locator locator = library::locator_next_key(split, empty_key());
  return paragraph_layouter()(engine, pairs, locator, styles, base, expand, ParagraphPosition::None,
                              settings_from_styles(styles));
}

// Appends to `children`. Each line carries the height that must fit for it to be placed, which is
// how first and last lines are kept with their neighbours.
void collect_paragraph_lines(FlowArena& arena, std::vector<FlowChild>& children,
                             std::span<const Frame> lines, double leading,
                             const ParagraphChainValues& chain) {
  const FixedAlign2 align = chain.align;
  const library::Costs& costs = chain.costs;
  // An unset cost counts as 1, so both protections are on unless the styles set the cost to zero.
  auto cost = [](const std::optional<library::Ratio>& r) { return r ? r->v : 1.0; };
  size_t n = lines.size();
  auto h = [&](size_t i) { return lines[i].size.y; };
  auto sum = [](double a, double b) { return library::nan_to_zero(a + b); };
  // An empty second line turns this off, as there would be no text to keep the first line with.
  // The widow check does the same with the line before the last.
  bool orphans = cost(costs.orphan) > 0 && n >= 2 && !lines[1].empty();
  bool widows = cost(costs.widow) > 0 && n >= 2 && !lines[n - 2].empty();
  // With three lines both rules claim the middle one, so the whole paragraph has to stay together.
  bool all = n == 3 && orphans && widows;
  for (size_t i = 0; i < n; ++i) {
    double need = h(i);
    if (i == 0 && all)
      need = sum(sum(sum(sum(h(0), leading), h(1)), leading), h(2));
    else if (i == 0 && orphans)
      need = sum(sum(h(0), leading), h(1));
    else if (i >= 2 && i == n - 2 && widows)
      need = sum(sum(h(n - 2), leading), h(n - 1));
    // Leading goes between lines only, so n lines get n - 1 spacings and none at either end.
    if (i > 0) {
      FlowChild& s = children.emplace_back();
      s.kind = FlowChild::Kind::RelSpacing;
      s.weakness = kWeakLeading;
      s.abs = leading;
    }
    FlowChild& c = children.emplace_back();
    c.kind = FlowChild::Kind::Line;
    // The line gets its own copy of the frame in the arena, which has to live as long as the
    // children that point into it.
    c.line = arena.make<FlowLine>(FlowLine{lines[i], need, align});
  }
}

}  // namespace orvel::layout
