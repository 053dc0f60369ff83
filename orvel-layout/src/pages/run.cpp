/*
 * Lays out one run of pages that share the same page settings. The entry point looks the run up in
 * a cache when the engine has all the tracked parts that needs, and otherwise does the work
 * directly. The work itself derives the styles that hold for whole pages, resolves size, margins
 * and bleed from them, sends the children through the flow to get one body frame per page, and
 * then adds marginals to each frame. The cache key must cover each input that the cache does not
 * receive as a tracked handle.
 */
#include "orvel-layout/pages/run.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "flow/flow.h"
#include "orvel-layout/pages/finalize.h"
#include "orvel-layout/pages/marginals.h"
#include "orvel-library/foundations/content_key_words.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/text/text_dir.h"
#include "orvel-utils/quick_hasher128.h"
#include "pages/pages.h"

namespace orvel::layout {

using library::ContentStylePair;
using library::DiagnosticSink;
using library::Introspector;
using library::NestingRoute;
using library::Sides;
using library::SourceResult;
using library::StyleChain;
using library::Styles;
using library::World;
using utils::Hash128;
using utils::Hasher;
using utils::Tracked;
using utils::TrackedMut;

namespace {

constexpr double kMm = 360;
constexpr double kAutoMarginPerSide = 2.5 / 21;

double nan_free_sum(double a, double b) {
  double s = a + b;
  return std::isnan(s) ? 0 : s;
}

// An automatic extent is infinite, which later keeps the body from expanding on that axis so that
// it takes its size from the content.
double page_extent(const library::SmartLength& setting, const StyleChain& styles) {
  if (!setting.custom) return INFINITY;
  return nan_free_sum(setting.custom->abs, library::resolve_em(setting.custom->em, styles));
}

// What every page of a run shares.
struct RunGeometry {
  // The size after any flip; an automatic axis stays infinite.
  library::Size size;
  Sides<double> margin, bleed;
  // Passed on to each page as they are; the margins and bleed above are not swapped for left and
  // right pages here.
  bool two_sided = false, bleed_two_sided = false;
  library::PageBinding binding = library::PageBinding::Left;
};

// Expects the page-wide chain, not a child's, since em lengths and the text direction are read
// from it.
RunGeometry run_geometry(const StyleChain& styles) {
  RunGeometry g;
  double width = page_extent(library::page_width_in(styles), styles);
  double height = page_extent(library::page_height_in(styles), styles);
  // The shorter side sets the automatic margin, so one finite side is enough: 420 units give 50
  // per side. Only when both are automatic does the A4 width stand in.
  double least = std::min(width, height);
  // 25 mm on A4, in proportion on other sizes.
  double auto_margin = std::isfinite(least) ? least * kAutoMarginPerSide : 210 * kMm * kAutoMarginPerSide;
  // Flipping comes before the sides are resolved, so a ratio for the left margin refers to the
  // width the page ends up with.
  g.size = library::page_flipped_in(styles) ? library::Size{height, width} : library::Size{width, height};

  library::Smart<library::PageMargin> margin = library::page_margin_in(styles);
  // A side that was not given and a side set to auto both take the automatic margin.
  auto side = [&](const std::optional<library::Smart<library::Rel>>& s, double base) {
    if (!s || !s->custom) return auto_margin;
    return resolve_rel_against(*s->custom, base, styles);
  };
  library::PageMargin m = margin.custom ? *margin.custom : library::PageMargin{};
  g.margin = {side(m.sides.left, g.size.x), side(m.sides.top, g.size.y),
              side(m.sides.right, g.size.x), side(m.sides.bottom, g.size.y)};
  g.two_sided = m.two_sided.value_or(false);

  library::BleedMargin bleed = library::page_bleed_in(styles);
  // A bleed side that was not given is 0, unlike a margin, which has an automatic size.
  auto bleed_side = [&](const std::optional<library::Rel>& s, double base) {
    return s ? resolve_rel_against(*s, base, styles) : 0.0;
  };
  g.bleed = {bleed_side(bleed.sides.left, g.size.x), bleed_side(bleed.sides.top, g.size.y),
             bleed_side(bleed.sides.right, g.size.x), bleed_side(bleed.sides.bottom, g.size.y)};
  g.bleed_two_sided = bleed.two_sided.value_or(false);

  // An automatic binding follows the text direction: left for left-to-right text, right for
  // anything else.
  auto binding = library::page_binding_in(styles);
  if (binding.custom)
    g.binding = *binding.custom;
  else
    g.binding = library::text_dir_in(styles) == library::Dir::Ltr ? library::PageBinding::Left
                                                                  : library::PageBinding::Right;
  return g;
}

SourceResult<std::vector<LaidOutPage>> lay_out_run_body(library::EngineContext& engine,
                                                        std::span<const ContentStylePair> children,
                                                        const Tracked<library::Locator>& locator,
                                                        StyleChain initial) {
  tracked_locator_resolve(locator);
  // The link, the route level and their handles live in this call's stack frame and are reached by
  // pointer, so neither the split locator nor the inner engine may outlive the call.
  library::LocatorLink link(locator.get());
  library::SplitLocator split(library::Locator{Hash128{}, &link});
  NestingRoute level(engine.route, std::nullopt, 0);
  Tracked<NestingRoute> level_handle(level);
  library::EngineContext inner = engine;
  inner.route = &level_handle;

  // From here on page settings are read from these filtered styles and no longer from the initial
  // chain; the children still bring their own chains to the flow.
  Styles page_styles = page_wide_styles(children, initial);
  StyleChain styles(page_styles);
  RunGeometry g = run_geometry(styles);
  // Margins beyond every length would leave the body no finite room.
  if (!std::isfinite(g.margin.left + g.margin.right) || !std::isfinite(g.margin.top + g.margin.bottom))
    return support::err(library::error_at(run_error_span(children), "page size must be finite"));
  RunMarginals marginals = prepare_marginals(styles, g.margin);
  library::Smart<library::OptionalPaint> fill = library::page_fill_in(styles);
  std::optional<library::Numbering> numbering = library::page_numbering_in(styles);

  // The body gets what the margins leave: a width of 600 with margins of 50 gives 500, and an
  // infinite axis stays infinite.
  library::Size area{nan_free_sum(g.size.x, -nan_free_sum(g.margin.left, g.margin.right)),
                     nan_free_sum(g.size.y, -nan_free_sum(g.margin.top, g.margin.bottom))};
  library::Regions regions;
  regions.size = area;
  regions.full = area.y;
  regions.last = area.y;
  // Only a finite axis is filled; an automatic one shrinks to its content.
  regions.expand = {std::isfinite(area.x), std::isfinite(area.y)};
  library::Rel gutter = *library::element_detail::lookup<library::ColumnsElem, 1>(styles);
  // The em part is folded into the absolute length at the page's font size, leaving only the ratio
  // for the flow: 2 plus 1.5em at size 10 becomes 17 with no em part.
  gutter.len = library::Length{nan_free_sum(gutter.len.abs, library::resolve_em(gutter.len.em, styles)), 0};
  LW_TRY(FrameList frames,
         gather_flow_items(inner, children, split, styles, regions,
                           library::page_columns_in(styles), gutter, FlowMode::Root));

  std::vector<LaidOutPage> pages;
  pages.reserve(frames.size());
  for (library::Frame& frame : frames) {
    // Sized by the frame and not by the area above, because an automatic axis is known only now.
    // The marginals draw on the same split locator as the flow, after it and page by page, so
    // changing this order would change their locators.
    LW_TRY(PageMarginalFrames m, lay_out_page_marginals(inner, split, styles, marginals,
                                                        frame.size, g.margin, g.bleed));
    LaidOutPage page;
    page.inner = std::move(frame);
    // The index points into the frame's entries and holds a share of them, so it is built from the
    // frame the page keeps, after the move.
    page.inner_tags = index_frame_tags(page.inner);
    page.header = std::move(m.header);
    page.footer = std::move(m.footer);
    page.background = std::move(m.background);
    page.foreground = std::move(m.foreground);
    page.fill = fill;
    page.numbering = numbering;
    page.supplement = marginals.supplement;
    page.margin = g.margin;
    page.bleed = g.bleed;
    page.two_sided = g.two_sided;
    page.bleed_two_sided = g.bleed_two_sided;
    page.binding = g.binding;
    // Takes the whole page, so it comes after the body, its tag index and the marginals are in
    // place.
    page.page_updates = has_page_counter_updates(page);
    pages.push_back(std::move(page));
  }
  return pages;
}

// Covers what the cached layout uses beyond its tracked handles: the world's library, the
// routines, the children with their styles, the initial chain and the traced value. An input newly
// read by the layout has to be added here or passed as a handle, or else a stale result could be
// returned.
Hash128 run_key(const library::EngineContext& engine, std::span<const ContentStylePair> children,
                const StyleChain& initial) {
  Hasher h;
  if (engine.world) h.write_hash(library::world_library_tracked(*engine.world).hash());
  // The routines count by address, which identifies them only within this process.
  h.write_u64(reinterpret_cast<uintptr_t>(engine.routines));
  h.write_u64(children.size());
  // The key never leaves the process, so the children's words and their
  // chains' hashes go through the quick hash in one block: streaming each
  // child's words through the engine's hash was most of finding a run.
  constexpr size_t kPerChild = library::kContentKeyWords + 2;
  // The buffer starts uninitialized and has room for the most words each child can write. Only the
  // first n are hashed, so the unused tail is never read.
  const auto words = std::make_unique_for_overwrite<uint64_t[]>(children.size() * kPerChild);
  size_t n = 0;
  // Children share links, but each holds its own copy of them: a copy made
  // before its original was hashed would hash its own link again.
  const StyleChain* last = nullptr;
  Hash128 last_hash;
  for (const ContentStylePair& child : children) {
    n += library::content_key_words(*child.content, words.get() + n);
    // Only the chain just before is compared, so a stretch of children with the same chain is
    // hashed once, while a chain that returns later is hashed again.
    if (!last || !library::same_chain(*last, child.styles)) {
      last_hash = child.styles.hash();
      last = &child.styles;
    }
    words[n++] = last_hash.lo;
    words[n++] = last_hash.hi;
  }
  h.write_hash(utils::quick_hash128(words.get(), n * sizeof(uint64_t)));
  library::hash_style_chain(initial, h);
  // The flag goes in before the value, so an absent value stays distinct from any present one.
  h.write_bool(engine.traced.has_value());
  if (engine.traced) h.write_u64(*engine.traced);
  return h.finish();
}

}  // namespace

// Picks the styles that hold for whole pages by comparing the children's common chain with the
// initial one. Without a common chain the initial one is compared with itself, so all of it counts
// as shared.
Styles page_wide_styles(std::span<const ContentStylePair> children, const StyleChain& initial) {
  std::optional<StyleChain> common = library::common_style_chain(children);
  const StyleChain& base = common ? *common : initial;
  Styles flat_base = library::flatten_style_chain(base);
  Styles flat_initial = library::flatten_style_chain(initial);
  // Length of the common prefix, compared by hash. For an initial list of a, b and a base of a, b,
  // c it is 2, so c must come from a set rule to be kept.
  size_t shared = 0;
  while (shared < flat_base.size() && shared < flat_initial.size() &&
         flat_base[shared].hash() == flat_initial[shared].hash())
    ++shared;

  Styles kept;
  for (size_t i = 0; i < flat_base.size(); ++i) {
    const library::Style& s = flat_base[i];
    if (const library::Property* p = s.property()) {
      // Only what the run shares with its initial styles holds for its
      // pages: a property set within the content would otherwise change the
      // page it started on after the fact. A set rule's property shared by
      // every child is lifted, so `set par.line(..)` after `set page(..)`
      // still reaches the page's flow.
      if (p->outside && (i < shared || p->from_set_rule)) kept.push_back(s);
    } else if (const library::Recipe* r = s.recipe()) {
      // A recipe is kept wherever it stands in the list as long as it is marked outside; the
      // prefix test applies to properties alone.
      if (r->outside) kept.push_back(s);
    }
  }
  return kept;
}

SourceResult<std::vector<LaidOutPage>> lay_out_page_run(
    library::EngineContext& engine, std::span<const ContentStylePair> children,
    const library::Locator& locator, StyleChain initial) {
  using Out = SourceResult<std::vector<LaidOutPage>>;
  Tracked<library::Locator> tracked_locator(locator);
  // The cache call below dereferences the world, sink and route, so a run lacking one of them is
  // laid out without the cache. A missing route is replaced by an empty root that lives for this
  // call.
  if (!engine.world || !engine.sink || !engine.route) {
    NestingRoute root;
    Tracked<NestingRoute> root_handle(root);
    library::EngineContext plain = engine;
    if (!plain.route) plain.route = &root_handle;
    return lay_out_run_body(plain, children, tracked_locator, initial);
  }
  // One cache serves all calls, so nothing specific to a single call may be left out of the key or
  // the handles.
  static utils::MemoCache<Out, Tracked<World>, Tracked<Introspector>, TrackedMut<DiagnosticSink>,
                          Tracked<NestingRoute>, Tracked<library::Locator>>
      cache("lay_out_page_run");
  Hash128 key = run_key(engine, children, initial);
  Tracked<Introspector> introspector = library::engine_introspector(engine);
  const Tracked<NestingRoute>& route = *library::route_outer_for_memoized(*engine.route);
  return utils::memoized(
      cache, key,
      [&](const Tracked<World>& w, const Tracked<Introspector>& i,
          const TrackedMut<DiagnosticSink>& s, const Tracked<NestingRoute>& r,
          const Tracked<library::Locator>& l) {
        // The layout must work through the handles passed in, not those of the outer engine, so
        // that the cache sees what it reads. The routines and traced value may come from outside
        // because the key includes them.
        library::EngineContext inner{engine.routines, &w, &i, engine.traced, &s, &r};
        return lay_out_run_body(inner, children, l, initial);
      },
      *engine.world, introspector, *engine.sink, route, tracked_locator);
}

}  // namespace orvel::layout
