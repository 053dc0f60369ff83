// Run shaping with font fallback through HarfBuzz.
#include "orvel-layout/inline/shape.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "orvel-layout/inline/cjk.h"
#include "orvel-layout/inline/font_select.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/regex.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/finite.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/stack.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace library;

// Turns text of one direction into positioned glyphs with HarfBuzz, trying further fonts for
// characters a font lacks. shape_run reads the styles into a ShapingContext, gets the glyphs from
// walk_fonts, then applies spacing, tracking and justification limits. The walk is recursive:
// shape_segment picks a font, shape_with shapes with it, and take_glyphs keeps the good glyphs and
// sends each hole back to shape_segment with the families that remain. Finished walks and HarfBuzz
// plans are cached separately, each under a hash of its inputs. Glyph advances and offsets are in
// ems, not font units.
ShapePlan::~ShapePlan() { hb_shape_plan_destroy(plan_); }

// Refuses punctuation that Latin and CJK fonts both draw, such as curly quotes, dashes and the
// ellipsis, so that a later family supplies it. Han characters pass here; a font without them
// leaves a hole through glyph 0 instead.
bool latin_in_cjk_covers(char32_t c) {
  switch (c) {
    case 0x00B7: case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D:
    case 0x2025: case 0x2026: case 0x2027: case 0x2E3A:
      return false;
    default:
      return true;
  }
}

namespace {

// Plain counters that order no other data, hence the relaxed access.
std::atomic<size_t> g_plans_built{0};
std::atomic<size_t> g_plan_lookups{0};

using utils::finite_or_zero;

// `at` must lie inside the text, since the macro reads a byte before it checks the end. Malformed
// input gives U+FFFD.
char32_t decode_at(std::string_view text, size_t at) {
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
  return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

size_t utf8_len(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Decides whether justification may widen the line at this glyph. `advance` is in ems and feeds
// the punctuation tests, and the punctuation style is fixed because the walk does not know the
// run's region.
bool is_justifiable(char32_t c, uint8_t s, double advance) {
  if (c == 0x20 || c == 0xA0 || c == 0x3000) return true;
  if (s == script::kHan || s == script::kHiragana || s == script::kKatakana || c == 0x30FC)
    return true;
  if (cjk_punct_left_aligned(c, advance, 0, CjkPunctStyle::Simplified)) return true;
  if (cjk_punct_opening(c, advance)) return true;
  return c == 0x30FB || c == 0x00B7;
}

// Whether a face's GSUB feature covers a glyph; computed once per face and
// feature and kept for the process, like the instances.
class FeatureCoverage {
 public:
  bool covers(const FontInstance& font, hb_tag_t feature, hb_codepoint_t glyph) {
    // The set is read after the lock is released. That works because a stored set is neither
    // changed nor erased, and a rehash of the map leaves the set itself in place.
    const hb_set_t* set = glyphs_of(font, feature);
    return set && hb_set_has(set, glyph);
  }

 private:
  // Returns null when the feature has no lookups in the face; the null is stored too, so the face
  // is not searched again.
  const hb_set_t* glyphs_of(const FontInstance& font, hb_tag_t feature) {
    utils::Hasher h;
    h.write_hash(font.font().hash());
    h.write_u32(feature);
    utils::Hash128 key = h.finish();
    // Held while the set is built, so two threads do not build the same one.
    std::lock_guard lock(mutex_);
    auto it = sets_.find(key);
    if (it != sets_.end()) return it->second.get();
    hb_face_t* face = hb_font_get_face(font.face());
    hb_set_t* lookups = hb_set_create();
    hb_tag_t features[] = {feature, HB_TAG_NONE};
    // The null script and language lists mean all of them.
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, features, lookups);
    hb_set_t* glyphs = nullptr;
    if (!hb_set_is_empty(lookups)) {
      glyphs = hb_set_create();
      // HB_SET_VALUE_INVALID makes hb_set_next start at the first member. Only the input glyphs of
      // each lookup are collected, that is, those the feature can act on.
      for (hb_codepoint_t l = HB_SET_VALUE_INVALID; hb_set_next(lookups, &l);)
        hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, l, nullptr, glyphs, nullptr,
                                           nullptr);
    }
    hb_set_destroy(lookups);
    auto& slot = sets_[key];
    slot = SetPtr(glyphs);
    return glyphs;
  }
  struct SetDeleter {
    void operator()(hb_set_t* s) const { hb_set_destroy(s); }
  };
  using SetPtr = std::unique_ptr<hb_set_t, SetDeleter>;
  std::mutex mutex_;
  std::unordered_map<utils::Hash128, SetPtr> sets_;
};

FeatureCoverage& feature_coverage() {
  // Not deleted, so it stays usable while static objects and threads are torn down at exit.
  static FeatureCoverage* c = new FeatureCoverage();
  return *c;
}

// One HarfBuzz buffer per thread, cleared for every call.
hb_buffer_t* thread_buffer() {
  struct Holder {
    hb_buffer_t* buf = hb_buffer_create();
    ~Holder() { hb_buffer_destroy(buf); }
  };
  thread_local Holder holder;
  // Clearing also drops direction, script and language, so a caller must set them each time. The
  // next call on this thread empties a buffer still in use.
  hb_buffer_clear_contents(holder.buf);
  return holder.buf;
}

// The state of one font walk. The recursion shares it, so what a step pushes for its own font has
// to be popped again.
struct ShapingContext {
  ShapingContext(EngineContext& e, FontTable& f, const StyleChain& s)
      : engine(e), fonts(f), styles(s) {}
  EngineContext& engine;
  FontTable& fonts;
  const StyleChain& styles;
  double size = 0;
  FontVariant variant;
  FontVariations variations;
  std::vector<ShapingFeature> features;
  bool fallback = true;
  Dir dir = Dir::Ltr;
  std::optional<ShiftSettings> shift;
  std::string language;
  // When unset, HarfBuzz guesses the script from the text.
  std::optional<hb_script_t> script;
  std::vector<ShapedGlyph> glyphs;
  // A stack of the fonts now being tried, outermost first. It stops a font from being asked again
  // about its own holes, and its first entry supplies the missing glyph.
  std::vector<Rc<const FontInstance>> used;
  // In order of preference; the pointers are borrowed from lists the caller keeps alive during the
  // walk.
  std::vector<const FontFamily*> families;
  // Answers of user coverage expressions, per expression and character.
  std::unordered_map<uint64_t, bool> coverage_answers;
};

bool coverage_allows(ShapingContext& ctx, const FontCoverage* coverage, char32_t c) {
  if (!coverage) return true;
  if (coverage->kind == FontCoverage::Kind::LatinInCjk) return latin_in_cjk_covers(c);
  // 0x110000 is one past the last code point, so two characters under the same expression get
  // different keys.
  uint64_t key = reinterpret_cast<uintptr_t>(coverage->regex.get()) * 0x110000u + c;
  auto it = ctx.coverage_answers.find(key);
  if (it != ctx.coverage_answers.end()) return it->second;
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(c), error);
  // A surrogate code point cannot be encoded and counts as not covered.
  bool yes = !error && coverage->regex->is_match(std::string_view(buf, n));
  ctx.coverage_answers.emplace(key, yes);
  return yes;
}

// Characters that end a line (Line_Break BK, CR, LF, NL): never drawn, so no
// font is asked for them. Fonts rarely map them, and the missing glyph a
// justified break's U+2028 would get stays in its line's text, where
// renderers that draw glyph 0 show it as a box.
bool is_line_end(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Also true for empty text. Tabs and line ends are named because Unicode does not class them as
// default ignorable.
bool only_ignorables(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t c = decode_at(text, i);
    i += utf8_len(c);
    if (c == '\t' || is_line_end(c)) continue;
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
      return false;
  }
  return true;
}

// Compares addresses, so another instance of the same font does not count as used.
bool on_used(const ShapingContext& ctx, const FontInstance* font) {
  for (const auto& u : ctx.used)
    if (u.get() == font) return true;
  return false;
}

void push_notdef_glyph(ShapingContext& ctx, uint16_t font, double advance, size_t base,
                       size_t offset, char32_t c) {
  ShapedGlyph g;
  g.font = font;
  g.x_advance = advance;
  g.size = ctx.size;
  g.range_start = static_cast<uint32_t>(base + offset);
  g.range_end = static_cast<uint32_t>(base + offset + utf8_len(c));
  g.c = c;
  g.glyph_id = 0;
  // Each missing character is a cluster of its own, so a line may break beside it without
  // reshaping.
  g.safe_to_break = true;
  g.script = script_of(c);
  g.is_justifiable = is_justifiable(c, g.script, advance);
  ctx.glyphs.push_back(g);
}

// Draws one glyph 0 for each character, with the advance the bottom font gives it. `used` must not
// be empty.
void push_missing(ShapingContext& ctx, size_t base, std::string_view text) {
  const Rc<const FontInstance>& bottom = ctx.used.front();
  double upem = bottom->font().units_per_em();
  double advance = finite_or_zero(hb_font_get_glyph_h_advance(bottom->face(), 0) / upem);
  uint16_t index = ctx.fonts.index_of(bottom);
  std::vector<std::pair<size_t, char32_t>> chars;
  for (size_t i = 0; i < text.size();) {
    char32_t c = decode_at(text, i);
    chars.push_back({i, c});
    i += utf8_len(c);
  }
  // Glyphs are stored in visual order, so characters at 0, 2 and 4 are pushed as 4, 2, 0.
  if (ctx.dir == Dir::Rtl)
    for (size_t k = chars.size(); k-- > 0;)
      push_notdef_glyph(ctx, index, advance, base, chars[k].first, chars[k].second);
  else
    for (auto [at, c] : chars) push_notdef_glyph(ctx, index, advance, base, at, c);
}

struct Scaling {
  double scale = 1, dx = 0, dy = 0;
  // Set when the font's own sub- or superscript glyphs are used; scale and offsets then stay
  // neutral.
  bool feature = false;
};

Scaling script_scaling(ShapingContext& ctx, const FontInstance& font, std::string_view text) {
  Scaling s;
  if (!ctx.shift) return s;
  bool sub = ctx.shift->kind == ShiftKind::Sub;
  hb_tag_t tag = sub ? HB_TAG('s', 'u', 'b', 's') : HB_TAG('s', 'u', 'p', 's');
  // The feature is used only if the font maps every character of the text and covers its glyph.
  // One exception scales the whole text, so real and scaled glyphs do not mix within it.
  if (ctx.shift->typographic) {
    bool all = true;
    for (size_t i = 0; i < text.size() && all;) {
      char32_t c = decode_at(text, i);
      i += utf8_len(c);
      hb_codepoint_t glyph = 0;
      all = hb_font_get_nominal_glyph(font.face(), c, &glyph) &&
            feature_coverage().covers(font, tag, glyph);
    }
    if (all) {
      s.feature = true;
      return s;
    }
  }
  // Defaults for a font without such metrics. The font's own replace them as a set, and a size or
  // shift given in the styles wins over both. With the defaults, text of size 10 is drawn at size
  // 6.
  ScriptMetrics m = sub ? ScriptMetrics{0.6, 0.6, 0, -0.2} : ScriptMetrics{0.6, 0.6, 0, 0.5};
  const std::optional<ScriptMetrics>& own = sub ? font.metrics.subscript : font.metrics.superscript;
  if (own) m = *own;
  s.scale = ctx.shift->size.value_or(m.height);
  s.dx = m.horizontal_offset;
  s.dy = ctx.shift->shift.value_or(m.vertical_offset);
  return s;
}

// Declared early because take_glyphs and shape_segment call each other.
void shape_segment(ShapingContext& ctx, size_t base, std::string_view text, size_t family_at);

// Step 10 of the walk: the glyphs of one shaper call, holes reshaped with
// the families after `family_at`.
void take_glyphs(ShapingContext& ctx, hb_buffer_t* buf, const Rc<const FontInstance>& font,
                 const FontCoverage* coverage, const Scaling& scaling, size_t base,
                 std::string_view text, size_t family_at) {
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buf, &n);
  // Reshaping a hole reuses the thread's buffer: the glyphs are copied out
  // of it before the first hole, and only when there is one.
  std::vector<hb_glyph_info_t> info_copy;
  std::vector<hb_glyph_position_t> position_copy;
  auto detach = [&] {
    if (!info_copy.empty() || n == 0) return;
    info_copy.assign(info, info + n);
    position_copy.assign(position, position + n);
    // `good` captures these pointers by reference, so from here it reads the copy as well.
    info = info_copy.data();
    position = position_copy.data();
  };
  const bool ltr = ctx.dir != Dir::Rtl;
  const double upem = font->font().units_per_em();
  const uint16_t index = ctx.fonts.index_of(font);
  const size_t len = text.size();
  // Glyph 0 means the font lacks the character. A cluster is the byte offset of its first
  // character, and only that character is checked against the coverage.
  auto good = [&](size_t i) {
    return info[i].codepoint != 0 &&
           coverage_allows(ctx, coverage, decode_at(text, info[i].cluster));
  };
  for (size_t i = 0; i < n;) {
    if (good(i)) {
      size_t k = info[i].cluster;
      size_t end = len;
      // A cluster ends where the next one in the text begins. Left-to-right clusters ascend, so
      // the search goes forward; right-to-left ones descend, so it goes back. With clusters 4, 2,
      // 0 the middle glyph covers bytes 2 to 4.
      if (ltr) {
        for (size_t j = i + 1; j < n; ++j)
          if (info[j].cluster != k) {
            end = info[j].cluster;
            break;
          }
      } else {
        for (size_t j = i; j-- > 0;)
          if (info[j].cluster != k) {
            end = info[j].cluster;
            break;
          }
      }
      ShapedGlyph g;
      g.font = index;
      g.x_advance = position[i].x_advance / upem;
      g.x_offset = position[i].x_offset / upem + scaling.dx;
      g.y_offset = position[i].y_offset / upem + scaling.dy;
      g.size = ctx.size * scaling.scale;
      g.range_start = static_cast<uint32_t>(base + k);
      g.range_end = static_cast<uint32_t>(base + end);
      g.c = decode_at(text, k);
      g.glyph_id = static_cast<uint16_t>(info[i].codepoint);
      // HarfBuzz sets the flag where a break before the cluster would change the shaping, so the
      // line would need shaping again.
      g.safe_to_break = !(hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK);
      g.script = script_of(g.c);
      g.is_justifiable = is_justifiable(g.c, g.script, g.x_advance);
      ctx.glyphs.push_back(g);
      ++i;
      continue;
    }
    detach();
    // Neighbouring bad glyphs form one hole, so the next font sees them together and can still
    // join or combine them.
    size_t start = i;
    while (i < n && !good(i)) ++i;
    size_t hole_start, hole_end;
    // If a font lacks the Cyrillic letters in "aбвc", the clusters are 0, 1, 3, 5 and the hole is
    // bytes 1 to 5. Right-to-left the last glyph of the hole has the lowest offset: clusters 4, 2,
    // 0 with the middle one missing give 2 to 4.
    if (ltr) {
      hole_start = info[start].cluster;
      hole_end = i < n ? info[i].cluster : len;
    } else {
      hole_start = info[i - 1].cluster;
      hole_end = start > 0 ? info[start - 1].cluster : len;
    }
    // A cluster can mix good and missing glyphs, such as a letter whose accent the font lacks. In
    // left-to-right text the letter is already stored by then and is removed here, because
    // reshaping the hole produces it again.
    while (!ctx.glyphs.empty() && ctx.glyphs.back().range_start >= base + hole_start &&
           ctx.glyphs.back().range_start < base + hole_end)
      ctx.glyphs.pop_back();
    shape_segment(ctx, base + hole_start, text.substr(hole_start, hole_end - hole_start),
                  family_at);
  }
}

// Shapes the whole text with one font. `family_at` is the first family its holes may use.
void shape_with(ShapingContext& ctx, const Rc<const FontInstance>& font,
                const FontCoverage* coverage, size_t base, std::string_view text,
                size_t family_at) {
  // A font with a coverage is not marked as used: its holes may be characters the coverage
  // refused, and a later entry may offer the same font without that limit.
  bool pushed = !coverage;
  if (pushed) ctx.used.push_back(font);

  hb_buffer_t* buf = thread_buffer();
  // Clusters come back as byte offsets into `text`, which take_glyphs relies on.
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  if (!ctx.language.empty())
    hb_buffer_set_language(buf, hb_language_from_string(ctx.language.data(),
                                                        static_cast<int>(ctx.language.size())));
  if (ctx.script) hb_buffer_set_script(buf, *ctx.script);
  support::expect(ctx.dir == Dir::Ltr || ctx.dir == Dir::Rtl,
                  "not implemented: vertical text layout");
  hb_buffer_set_direction(buf, ctx.dir == Dir::Rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Fills in only what is still unset, so it must follow the setters above.
  hb_buffer_guess_segment_properties(buf);

  Scaling scaling = script_scaling(ctx, *font, text);
  if (scaling.feature)
    ctx.features.push_back(ShapingFeature{
        OpenTypeTag::of(ctx.shift->kind == ShiftKind::Sub ? "subs" : "sups"), 1, 0, UINT32_MAX});
  // Read after the guess, so that the plan is made for the properties the buffer really has;
  // HarfBuzz requires the two to match.
  hb_segment_properties_t props;
  hb_buffer_get_segment_properties(buf, &props);
  std::string_view language = props.language ? hb_language_to_string(props.language) : "";
  Rc<const ShapePlan> plan =
      shape_text_memo(*font, ctx.dir, props.script, language, ctx.features);
  std::vector<hb_feature_t> features;
  features.reserve(ctx.features.size());
  for (const ShapingFeature& f : ctx.features)
    features.push_back(hb_feature_t{f.tag.number(), f.value, f.start, f.end});
  hb_shape_plan_execute(plan->get(), font->face(), buf, features.data(),
                        static_cast<unsigned>(features.size()));
  // Taken off before the holes are reshaped, since the next font decides for itself whether it has
  // the feature.
  if (scaling.feature) ctx.features.pop_back();

  take_glyphs(ctx, buf, font, coverage, scaling, base, text, family_at);
  if (pushed) ctx.used.pop_back();
}

void shape_segment(ShapingContext& ctx, size_t base, std::string_view text, size_t family_at) {
  // Such text leaves no glyph at all, not even a missing one.
  if (text.empty() || only_ignorables(text)) return;
  // A long list of coverage-restricted families recurses once per family.
  auto done = utils::maybe_grow_stack([&] {
    const FontBook& book = world_font_book(ctx.engine);
    // The first family that yields an unused font takes the whole text. Later families see only
    // its holes, through take_glyphs.
    for (size_t f = family_at; f < ctx.families.size(); ++f) {
      const FontFamily& family = *ctx.families[f];
      std::optional<size_t> face = font_book_select(book, family.name.view(), ctx.variant);
      if (!face) continue;
      Rc<const FontInstance> font =
          instance_face(ctx.engine, *face, ctx.variant, ctx.size, ctx.variations);
      if (!font || on_used(ctx, font.get())) continue;
      const FontCoverage* coverage = family.covers ? &*family.covers : nullptr;
      shape_with(ctx, font, coverage, base, text, f + 1);
      return;
    }
    if (ctx.fallback) {
      // The fallback is chosen to resemble the first font in use, if there is one.
      const FontInfo* like = ctx.used.empty() ? nullptr : &ctx.used.front()->font().info();
      if (std::optional<size_t> face = font_book_select_fallback(book, like, ctx.variant, text)) {
        Rc<const FontInstance> font =
            instance_face(ctx.engine, *face, ctx.variant, ctx.size, ctx.variations);
        // Ends the recursion: holes of a fallback font come back here with no families left, each
        // level adds a font to `used`, and a font chosen a second time is refused.
        if (font && !on_used(ctx, font.get())) {
          shape_with(ctx, font, nullptr, base, text, ctx.families.size());
          return;
        }
      }
    }
    // Without any unrestricted font in use there is no glyph 0 to draw, and the text gets no
    // glyphs.
    if (!ctx.used.empty()) push_missing(ctx, base, text);
  });
  support::expect(done.ok(), "stack room for the font fallback");
}

// The advance of a character's glyph in font units, with the instance's
// variations.
std::optional<hb_position_t> char_advance(const FontInstance& font, char32_t c) {
  hb_codepoint_t glyph = 0;
  // No value, rather than the width of glyph 0, when the font lacks the character.
  if (!hb_font_get_nominal_glyph(font.face(), c, &glyph)) return std::nullopt;
  return hb_font_get_glyph_h_advance(font.face(), glyph);
}

// The glyphs of one run as the font walk returns them, before spacing,
// tracking and justification limits: offsets from the run's start, fonts
// indices into `fonts`.
struct WalkedGlyphs final : RcObject {
  std::vector<ShapedGlyph> glyphs;
  std::vector<Rc<const FontInstance>> fonts;
};

// Everything of a shaping context that the font walk reads, besides the
// text and the world: two runs equal here get the same glyphs.
void hash_walk_inputs(utils::Hasher& h, const ShapingContext& ctx, std::string_view text) {
  h.write_str(text);
  h.write_f64(ctx.size);
  h.write_bool(ctx.shift.has_value());
  if (ctx.shift) {
    h.write_bool(ctx.shift->typographic);
    h.write_u8(static_cast<uint8_t>(ctx.shift->kind));
    // NaN stands for "not given" and so differs from an explicit 0.
    h.write_f64(ctx.shift->shift.value_or(std::nan("")));
    h.write_f64(ctx.shift->size.value_or(std::nan("")));
  }
  h.write_u8(static_cast<uint8_t>(ctx.variant.style));
  h.write_u32(ctx.variant.weight);
  h.write_u32(ctx.variant.stretch);
  // The length comes first, so entries of one list cannot pass for those of the next.
  h.write_len(ctx.features.size());
  for (const ShapingFeature& f : ctx.features) {
    h.write_u32(f.tag.number());
    h.write_u32(f.value);
    h.write_u32(f.start);
    h.write_u32(f.end);
  }
  h.write_len(ctx.variations.size());
  for (const auto& v : ctx.variations) {
    h.write_u32(v.tag.number());
    h.write_u32(std::bit_cast<uint32_t>(v.value));
  }
  h.write_bool(ctx.fallback);
  h.write_u8(static_cast<uint8_t>(ctx.dir));
  h.write_str(ctx.language);
  h.write_bool(ctx.script.has_value());
  if (ctx.script) h.write_u32(static_cast<uint32_t>(*ctx.script));
  h.write_len(ctx.families.size());
  for (const FontFamily* f : ctx.families) {
    h.write_str(f->name.view());
    h.write_bool(f->covers.has_value());
    if (!f->covers) continue;
    h.write_u8(static_cast<uint8_t>(f->covers->kind));
    // The pattern's text rather than its address, so equal expressions from different styles share
    // a result.
    if (f->covers->regex) h.write_str(f->covers->regex->pattern().view());
  }
}

// The font walk of `text` into ctx.glyphs. Memoized on the world by what the
// walk reads, not by the paragraph: a paragraph laid out again at another
// width (the next pass of a book, say) shapes none of its text again.
void walk_fonts(ShapingContext& ctx, size_t base, std::string_view text) {
  EngineContext& engine = ctx.engine;
  // Without the cache the glyphs go straight into `ctx`, with their final offsets and font
  // indices.
  if (!engine.world || !utils::memoization_enabled()) {
    shape_segment(ctx, base, text, 0);
    return;
  }
  static utils::MemoCache<Rc<const WalkedGlyphs>, utils::Tracked<World>> cache("walk_fonts");
  utils::Hasher h;
  hash_walk_inputs(h, ctx, text);
  Rc<const WalkedGlyphs> walked = utils::memoized(
      cache, h.finish(),
      [&](const utils::Tracked<World>& w) {
        EngineContext inner{engine.routines, &w, engine.introspector, engine.traced,
                            engine.sink,     engine.route};
        // A font table of its own and a base of 0 keep the cached result free of any paragraph's
        // numbering.
        FontTable fonts;
        ShapingContext own{inner, fonts, ctx.styles};
        own.size = ctx.size;
        own.variant = ctx.variant;
        own.variations = ctx.variations;
        own.features = ctx.features;
        own.fallback = ctx.fallback;
        own.dir = ctx.dir;
        own.shift = ctx.shift;
        own.language = ctx.language;
        own.script = ctx.script;
        own.families = ctx.families;
        own.glyphs.reserve(ctx.glyphs.capacity());
        shape_segment(own, 0, text, 0);
        auto out = make_rc<WalkedGlyphs>();
        out->glyphs = std::move(own.glyphs);
        // Pushed in index order, so a glyph's font number also indexes this list.
        for (size_t i = 0; i < fonts.size(); ++i) out->fonts.push_back(fonts.shared(static_cast<uint16_t>(i)));
        return Rc<const WalkedGlyphs>(std::move(out));
      },
      *engine.world);
  std::vector<uint16_t> index_of;
  index_of.reserve(walked->fonts.size());
  for (const Rc<const FontInstance>& f : walked->fonts) index_of.push_back(ctx.fonts.index_of(f));
  // Copied, because the cached glyphs are shared and the caller goes on to change its own.
  ctx.glyphs.assign(walked->glyphs.begin(), walked->glyphs.end());
  const auto shift = static_cast<uint32_t>(base);
  // For a run at byte 40, a glyph at 0 to 2 becomes 40 to 42, and its font number is exchanged for
  // the one in the paragraph's table.
  for (ShapedGlyph& g : ctx.glyphs) {
    g.font = index_of[g.font];
    g.range_start += shift;
    g.range_end += shift;
  }
}

// Removes half the first glyph's advance between two adjacent CJK punctuation marks, taking it
// from the first mark's right side and then from the second's left. With advance 1, a right shrink
// of 0.2 and a left shrink of 0.5, the first gives 0.2 and the second 0.3. Traditional style is
// left alone.
void squeeze_cjk_punctuation(std::span<ShapedGlyph> glyphs, CjkPunctStyle style) {
  for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
    ShapedGlyph& g = glyphs[i];
    ShapedGlyph& n = glyphs[i + 1];
    if (!is_cjk_punctuation(g) || style == CjkPunctStyle::Traditional) continue;
    if (!is_cjk_punctuation(n)) continue;
    double delta = g.x_advance / 2;
    // All or nothing: a pair without enough blank between its marks keeps its full width.
    if (g.adjustability.shrink_right + n.adjustability.shrink_left < delta) continue;
    double left = std::min(g.adjustability.shrink_right, delta);
    g.x_advance -= left;
    // Space already removed must not be offered to justification again.
    g.adjustability.shrink_right -= left;
    double rest = delta - left;
    n.x_advance -= rest;
    // Moves the glyph back over the blank cut from its left side.
    n.x_offset -= rest;
    n.adjustability.shrink_left -= rest;
  }
}

}  // namespace

size_t shape_plans_built() { return g_plans_built.load(std::memory_order_relaxed); }
size_t shape_plan_lookups() { return g_plan_lookups.load(std::memory_order_relaxed); }

// Returns the cached plan for this face, direction, script, language and feature list, or makes
// one. The result may only run on a buffer with the same properties and with the same features.
Rc<const ShapePlan> shape_text_memo(const FontInstance& font, Dir dir, uint32_t script,
                                    std::string_view language,
                                    std::span<const ShapingFeature> features) {
  static utils::MemoCache<Rc<const ShapePlan>> cache("shape_text_memo");
  static std::mutex insert;
  g_plan_lookups.fetch_add(1, std::memory_order_relaxed);
  utils::Hasher h;
  // A plan runs only on the face it was made for, and every font instance
  // parses a face of its own: two instances of one font (one evicted and
  // made again, or two alive at once) need two plans. The plan holds a
  // reference on its face, so the address cannot be reused while the entry
  // lives.
  h.write_u64(reinterpret_cast<std::uintptr_t>(hb_font_get_face(font.face())));
  h.write_hash(font.font().hash());
  h.write_len(font.coordinates().size());
  for (const auto& p : font.coordinates()) {
    h.write_u32(p.tag.number());
    h.write_u32(std::bit_cast<uint32_t>(p.value));
  }
  h.write_u8(static_cast<uint8_t>(dir));
  h.write_u32(script);
  h.write_str(language);
  h.write_len(features.size());
  for (const ShapingFeature& f : features) {
    h.write_u32(f.tag.number());
    h.write_u32(f.value);
    h.write_u32(f.start);
    h.write_u32(f.end);
  }
  utils::Hash128 key = h.finish();
  if (auto e = cache.find(key)) return e->output;

  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = dir == Dir::Rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  props.script = static_cast<hb_script_t>(script);
  props.language = language.empty()
                       ? HB_LANGUAGE_INVALID
                       : hb_language_from_string(language.data(), static_cast<int>(language.size()));
  std::vector<hb_feature_t> hb_features;
  hb_features.reserve(features.size());
  for (const ShapingFeature& f : features)
    hb_features.push_back(hb_feature_t{f.tag.number(), f.value, f.start, f.end});
  unsigned ncoords = 0;
  // The plan depends on the variation position, which is why the coordinates are also part of the
  // key.
  const int* coords = hb_font_get_var_coords_normalized(font.face(), &ncoords);
  // Built outside every lock; two threads missing together keep the first.
  Rc<const ShapePlan> made(make_rc<ShapePlan>(hb_shape_plan_create2(
      hb_font_get_face(font.face()), &props, hb_features.data(),
      static_cast<unsigned>(hb_features.size()), coords, ncoords, nullptr)));
  std::lock_guard lock(insert);
  // Another thread may have stored the plan since the first lookup. Its plan is returned and the
  // one made here is released, so only stored plans are counted.
  if (auto e = cache.find(key)) return e->output;
  g_plans_built.fetch_add(1, std::memory_order_relaxed);
  cache.insert(key, {}, made);
  return made;
}

// `base` is the offset of `text` in the paragraph, and the glyph ranges count from there. Empty
// text gives a result without glyphs but with styles and fonts filled in.
ShapedText shape_run(EngineContext& engine, const Rc<FontTable>& fonts, size_t base,
                     std::string_view text, const StyleChain& styles, Dir dir, const Lang& lang,
                     const std::optional<Region>& region) {
  ShapingContext ctx{engine, *fonts, styles};
  ctx.size = text_size_in(styles);
  ctx.shift = text_script_shift_in(styles);
  ctx.variant = resolve_font_variant(styles);
  ctx.features = collect_font_features(styles);
  ctx.variations = text_variations_in(styles);
  ctx.fallback = text_get<bool>(styles, text_field::kFallback, true);
  ctx.dir = dir;
  ctx.language = text_language_tag(styles);
  if (const SmartScript* s = text_property_in<SmartScript>(styles, text_field::kScript);
      s && s->custom) {
    std::string_view tag = s->custom->text();
    ctx.script = hb_script_from_string(tag.data(), static_cast<int>(tag.size()));
  }

  if (!text.empty()) {
    // About one glyph per character: growing the vector glyph by glyph
    // was a large part of shaping.
    size_t chars = 0;
    // Counts the bytes that are not UTF-8 continuation bytes: 2 for the five bytes of "é漢".
    for (unsigned char b : text) chars += (b & 0xC0) != 0x80;
    ctx.glyphs.reserve(chars);
    // ctx.families points into this local list, so the walk has to finish inside the block.
    FontFamilies families = resolve_font_list(styles);
    ctx.families.reserve(families.list.size() + families.fallback.size());
    for (const FontFamily& f : families.list) ctx.families.push_back(&f);
    for (const FontFamily& f : families.fallback) ctx.families.push_back(&f);
    walk_fonts(ctx, base, text);
  }

  // Em quotients of a zero or infinite size count 0, not as infinite
  // advances.
  double tracking = finite_or_zero(
      resolve_length(text_get<Length>(styles, text_field::kTracking, Length{}), styles) / ctx.size);
  // By default a space keeps its own width: ratio 1 and no added length.
  Rel spacing = text_get<Rel>(styles, text_field::kSpacing, Rel{{}, {1.0}});
  double spacing_em = finite_or_zero(resolve_length(spacing.len, styles) / ctx.size);

  std::vector<ShapedGlyph>& glyphs = ctx.glyphs;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    ShapedGlyph& g = glyphs[i];
    if (g.c == 0xA0) {
      const FontInstance& font = (*fonts)[g.font];
      std::optional<hb_position_t> nbsp = char_advance(font, 0xA0);
      std::optional<hb_position_t> space = char_advance(font, 0x20);
      // Gives a no-break space the width of a plain one. With 500 and 250 units in a font of 1000
      // per em, 0.25 is taken off.
      if (nbsp && space) g.x_advance -= (*nbsp - *space) / font.font().units_per_em();
    }
    // An advance of 0.25 with ratio 1.2 and 0.05 em added becomes 0.35. This precedes tracking, so
    // the ratio does not scale the tracking.
    if (g.c == 0x20 || g.c == 0xA0 || g.c == 0x3000)
      g.x_advance = g.x_advance * spacing.ratio.v + spacing_em;
    // Glyphs of one cluster share a start, so tracking goes after the cluster's last glyph and
    // does not separate a letter from its mark. The run's last glyph gets none.
    if (i + 1 < glyphs.size() && glyphs[i + 1].range_start != g.range_start)
      g.x_advance += tracking;
  }

  CjkPunctStyle style = cjk_punct_style(lang, region);
  JustificationLimits limits = justification_limits_in(styles);
  // A second pass, because the limits are worked out from advances that are final only after the
  // first.
  for (size_t i = 0; i < glyphs.size(); ++i) {
    bool ends_cluster = i + 1 == glyphs.size() || glyphs[i + 1].range_start != glyphs[i].range_start;
    glyphs[i].adjustability = glyph_adjustability(glyphs[i], style, limits, ctx.size, ends_cluster);
  }
  // Has to follow the loop above, since it spends the shrink room computed there.
  squeeze_cjk_punctuation(glyphs, style);

  ShapedText out;
  out.base = base;
  out.text = text;
  out.dir = dir;
  out.lang = lang;
  out.region = region;
  out.variant = ctx.variant;
  out.styles = styles;
  out.fonts = fonts;
  out.set_glyphs(std::move(ctx.glyphs));
  return out;
}

}  // namespace orvel::layout
