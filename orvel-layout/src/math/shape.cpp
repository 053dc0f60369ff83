/*
 * Shapes math text with HarfBuzz, using the first font that draws the whole of it, and returns a
 * glyph fragment with metrics, paint and text properties. A request goes through a memo keyed by a
 * hash of its styles and inputs; on a miss the font families are walked in order, then one
 * fallback face, and at last missing glyphs of the first font tried. The walk shares one state
 * object, which a font fills in only when it is accepted. Source spans are set after the memo, so
 * they are not part of its key.
 */
#include "orvel-layout/math/shape.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "orvel-layout/inline/emit.h"
#include "orvel-layout/inline/font_select.h"
#include "orvel-layout/inline/shape.h"
#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/stretch.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/regex.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-syntax/chars.h"
#include "orvel-utils/memo.h"

namespace orvel::layout::math {

using namespace library;

namespace {

// Counts the shapings really run, not those answered by the memo. Relaxed order is enough, as no
// other data is published through it.
std::atomic<size_t> g_shapes_run{0};

constexpr size_t kMaxRange = 65535;


// One buffer for each thread, reused and emptied on every call. Glyph arrays read from it are
// valid until the next call on the same thread, so they have to be copied out first.
hb_buffer_t* thread_buffer() {
  struct Holder {
    hb_buffer_t* buf = hb_buffer_create();
    ~Holder() { hb_buffer_destroy(buf); }
  };
  thread_local Holder holder;
  hb_buffer_clear_contents(holder.buf);
  return holder.buf;
}

template <class F>
void for_each_text_char(std::string_view text, F&& f) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // `U8_NEXT` works with signed 32-bit offsets, hence the cap on the length.
  const auto len = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    // A negative result marks malformed UTF-8, which is passed on as U+FFFD.
    f(c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c));
  }
}

// A regex is asked once about the whole text, and a missing one covers nothing. For the other
// kind, all the characters have to pass.
bool coverage_matches(const FontCoverage& coverage, std::string_view text) {
  if (coverage.kind == FontCoverage::Kind::Regex)
    return coverage.regex && coverage.regex->is_match(text);
  bool all = true;
  for_each_text_char(text, [&](char32_t c) { all = all && latin_in_cjk_covers(c); });
  return all;
}

// State of one search for a font. `glyphs` and `font` are set together on acceptance; `tried`
// keeps its order, because its first entry supplies the missing glyphs when no font fits.
struct Walk {
  EngineContext& engine;
  std::span<const ShapingFeature> features;
  std::string_view text;
  std::string language;
  FontVariant variant;
  FontVariations variations;
  double size = 0;
  std::vector<Rc<const FontInstance>> tried;
  std::vector<Glyph> glyphs;
  Rc<const FontInstance> font;
};

// A text of 70000 bytes gets the range end 65535.
uint32_t capped_range(std::string_view text) {
  return static_cast<uint32_t>(std::min(text.size(), kMaxRange));
}

// Instances of one font at different variation coordinates count as different.
bool same_font(const FontInstance& a, const FontInstance& b) {
  return a.font() == b.font() && a.coordinates() == b.coordinates();
}

// Steps 3-5 of the walk: true when the font drew the whole text.
bool try_font(Walk& w, const Rc<const FontInstance>& font, const FontCoverage* coverage) {
  // The item offset 0 and length -1 below make HarfBuzz take the whole text.
  hb_buffer_t* buf = thread_buffer();
  hb_buffer_add_utf8(buf, w.text.data(), static_cast<int>(std::min<size_t>(w.text.size(), INT32_MAX)),
                     0, -1);
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, HB_SCRIPT_MATH);
  if (!w.language.empty())
    hb_buffer_set_language(
        buf, hb_language_from_string(w.language.data(), static_cast<int>(w.language.size())));
  hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  // The plan is requested with the direction, script and language just set on the buffer; HarfBuzz
  // expects a plan and the buffer it runs on to agree in these.
  Rc<const ShapePlan> plan = shape_text_memo(*font, Dir::Ltr, HB_SCRIPT_MATH, w.language, w.features);
  std::vector<hb_feature_t> features;
  features.reserve(w.features.size());
  for (const ShapingFeature& f : w.features)
    features.push_back(hb_feature_t{f.tag.number(), f.value, f.start, f.end});
  hb_shape_plan_execute(plan->get(), font->face(), buf, features.data(),
                        static_cast<unsigned>(features.size()));

  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  // Glyph 0 is the missing glyph. A single one rejects the font for the whole text, and `w` is
  // still untouched, so the walk can go on with the next font.
  for (unsigned i = 0; i < n; ++i)
    if (info[i].codepoint == 0) return false;
  if (coverage && !coverage_matches(*coverage, w.text)) return false;

  // Font units become fractions of an em: an advance of 500 at 1000 units per em is stored as 0.5.
  // The font size is applied later.
  const double upem = font->font().units_per_em();
  const uint32_t end = capped_range(w.text);
  w.glyphs.clear();
  w.glyphs.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    Glyph g;
    g.id = static_cast<GlyphId>(info[i].codepoint);
    g.x_advance = finite_or_zero(pos[i].x_advance / upem);
    g.x_offset = finite_or_zero(pos[i].x_offset / upem);
    g.y_advance = finite_or_zero(pos[i].y_advance / upem);
    g.y_offset = finite_or_zero(pos[i].y_offset / upem);
    // The glyphs all refer to the whole text, not to the characters they came from.
    g.range_start = 0;
    g.range_end = end;
    w.glyphs.push_back(g);
  }
  w.font = font;
  return true;
}

// Steps 1-2: the instance to try next, or null when it was tried already.
Rc<const FontInstance> note_tried(Walk& w, Rc<const FontInstance> font) {
  // A font reached again under another family name is skipped, since it would fail the same way.
  // It is noted before shaping, so rejected fonts stay in the list too.
  if (!font) return {};
  for (const auto& t : w.tried)
    if (same_font(*t, *font)) return {};
  w.tried.push_back(font);
  return font;
}

void walk_families(Walk& w, const FontFamilies& families, bool fallback) {
  const FontBook& book = world_font_book(w.engine);
  // The fallback list comes after all the families of the main list. The first font that draws the
  // text ends the walk.
  for (std::span<const FontFamily> list : {families.list, families.fallback})
    for (const FontFamily& family : list) {
      std::optional<size_t> face = font_book_select(book, family.name.view(), w.variant);
      if (!face) continue;
      Rc<const FontInstance> font =
          note_tried(w, instance_face(w.engine, *face, w.variant, w.size, w.variations));
      if (!font) continue;
      if (try_font(w, font, family.covers ? &*family.covers : nullptr)) return;
    }
  if (fallback) {
    // The first font tried, if there is one, is given as a model for the fallback. One fallback
    // face is tried, with no coverage limit.
    const FontInfo* like = w.tried.empty() ? nullptr : &w.tried.front()->font().info();
    if (std::optional<size_t> face = font_book_select_fallback(book, like, w.variant, w.text)) {
      Rc<const FontInstance> font =
          note_tried(w, instance_face(w.engine, *face, w.variant, w.size, w.variations));
      if (font && try_font(w, font, nullptr)) return;
    }
  }
  // Without any font `w.font` stays null, and `shape_uncached` then returns no fragment.
  if (w.tried.empty()) return;
  // Nothing draws the text: missing glyphs of the first font tried.
  const Rc<const FontInstance>& first = w.tried.front();
  // The advance of glyph 0, in em as above. The text gets one such glyph for each character, so
  // two characters take up twice this width.
  const double advance =
      finite_or_zero(hb_font_get_glyph_h_advance(first->face(), 0) / first->font().units_per_em());
  const uint32_t end = capped_range(w.text);
  w.glyphs.clear();
  for_each_text_char(w.text, [&](char32_t) {
    Glyph g;
    g.x_advance = advance;
    g.range_end = end;
    w.glyphs.push_back(g);
  });
  w.font = first;
}

std::optional<GlyphFragment> shape_uncached(EngineContext& engine, const StyleChain& styles,
                                            std::span<const ShapingFeature> features,
                                            std::string_view text, MathClass cls, MathSize size) {
  g_shapes_run.fetch_add(1, std::memory_order_relaxed);
  if (text.empty()) return std::nullopt;
  // The values follow the field order of `Walk`; the three empty ones are `tried`, `glyphs` and
  // `font`.
  Walk w{engine, features, text, text_language_tag(styles), resolve_font_variant(styles),
         text_variations_in(styles), resolve_font_size(styles), {}, {}, {}};
  const bool fallback = text_get<bool>(styles, text_field::kFallback, true);
  walk_families(w, resolve_font_list(styles), fallback);
  if (!w.font) return std::nullopt;

  GlyphFragment f;
  f.font = std::move(w.font);
  f.font_size = w.size;
  f.fill = decoration_paint(text_fill_in(styles));
  f.stroke = text_fixed_stroke(styles);
  f.lang = Str(std::string(text_get<Lang>(styles, text_field::kLang, Lang{}).text()));
  if (OptRegion r = text_get<OptRegion>(styles, text_field::kRegion, OptRegion{}))
    f.region = Str(std::string(r->text()));
  f.text = Str(std::string(text));
  f.glyphs = std::move(w.glyphs);
  const Length shift = text_get<Length>(styles, text_field::kBaseline, Length{});
  // The baseline shift joins an absolute and an em part: 1 plus 0.2 em at size 10 gives 3.
  f.shift = finite_or_zero(shift.abs + finite_or_zero(shift.em * f.font_size));
  f.modifiers = link_and_hide_state_in(styles);
  f.math_size = size;
  f.cls = cls;
  // Comes last, when the font, size and glyphs are in place.
  update_glyph_metrics(f);
  return f;
}

void hash_features(utils::Hasher& h, std::span<const ShapingFeature> features) {
  // The count goes in first, so that lists of different lengths stay distinct from whatever is
  // hashed after them.
  h.write_len(features.size());
  for (const ShapingFeature& f : features) {
    h.write_u32(f.tag.number());
    h.write_u32(f.value);
    h.write_u32(f.start);
    h.write_u32(f.end);
  }
}

}  // namespace

size_t math_text_shapes_run() { return g_shapes_run.load(std::memory_order_relaxed); }

namespace {

using ShapeCache = utils::MemoCache<std::optional<GlyphFragment>, utils::Tracked<World>>;

// The memoized shaping behind both entry points, keyed by the chain, what
// `feed` adds, the text, the class and the size; `features` gives the
// features to shape with, asked only when the memo misses.
template <class Feed, class Features>
std::optional<GlyphFragment> shape_memoized(ShapeCache& cache, EngineContext& engine,
                                            const StyleChain& styles, std::string_view text,
                                            MathClass cls, MathSize size, Feed feed,
                                            Features features) {
  // Without a world or with memoization off, the text is shaped directly, with the same result but
  // no caching.
  if (!engine.world || !utils::memoization_enabled())
    return shape_uncached(engine, styles, features(), text, cls, size);
  utils::Hasher h;
  // The key has to hold all that shaping depends on apart from the world, which the cache is given
  // separately. An input newly read by `shape_uncached` must be added here, or stale fragments
  // would be returned.
  hash_style_chain(styles, h);
  feed(h);
  h.write_str(text);
  h.write_u8(static_cast<uint8_t>(cls));
  h.write_u8(static_cast<uint8_t>(size));
  return utils::memoized(
      cache, h.finish(),
      [&](const utils::Tracked<World>& world) {
        // Same context except for the world, which is the tracked one passed in by the memo, so
        // that font lookups go through it.
        EngineContext inner{engine.routines, &world, engine.introspector, engine.traced,
                            engine.sink,     engine.route};
        return shape_uncached(inner, styles, features(), text, cls, size);
      },
      *engine.world);
}

// `shape_math_text` with the chain's own features, which are collected only
// when the memo misses: they follow from the chain, which the key holds
// already, and collecting them cost a list and a walk per character.
std::optional<GlyphFragment> shape_with_chain_features(EngineContext& engine,
                                                       const StyleChain& styles,
                                                       std::string_view text, MathClass cls,
                                                       MathSize size) {
  static ShapeCache cache("shape_math_char");
  return shape_memoized(
      cache, engine, styles, text, cls, size, [](utils::Hasher&) {},
      [&] { return collect_font_features(styles); });
}

}  // namespace

std::optional<GlyphFragment> shape_math_text(EngineContext& engine, const StyleChain& styles,
                                             std::span<const ShapingFeature> features,
                                             std::string_view text, MathClass cls,
                                             MathSize size) {
  // Features come from the caller here and need not follow from the chain, so they go into the
  // key, unlike in `shape_with_chain_features`.
  static ShapeCache cache("shape_math_text");
  return shape_memoized(
      cache, engine, styles, text, cls, size, [&](utils::Hasher& h) { hash_features(h, features); },
      [&] { return features; });
}

std::optional<GlyphFragment> shape_math_char(EngineContext& engine, const StyleChain& styles,
                                             char32_t c, SpanBits span) {
  // Characters without a math class of their own are treated as `Normal`.
  const MathClass cls = syntax::math_class_of_char(c).value_or(MathClass::Normal);
  const MathSize size = math_size_or_text(styles);
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  // Encodes the character as UTF-8, which takes up to four bytes; U+2032 takes three. A surrogate
  // or a value above U+10FFFF sets `error` and gives no fragment.
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(c), error);
  if (error) return std::nullopt;
  std::optional<GlyphFragment> f =
      shape_with_chain_features(engine, styles, std::string_view(buf, n), cls, size);
  // Written into this call's own result after the lookup, so the same character at two places can
  // share one memo entry and still point to its own source.
  if (f)
    for (Glyph& g : f->glyphs) {
      g.span = span;
      g.span_offset = 0;
    }
  return f;
}

}  // namespace orvel::layout::math
