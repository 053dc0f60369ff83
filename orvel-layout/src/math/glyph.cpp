#include "orvel-layout/math/glyph.h"

#include <unicode/utf8.h>

#include <array>
#include <atomic>
#include <bit>

#include "orvel-layout/math/shape.h"
#include "orvel-layout/math/stretch.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-symbols/math_style.h"
#include "orvel-utils/memo.h"

namespace orvel::layout::math {

using namespace library;
using library::math::GlyphItem;
using library::math::StretchRequest;

namespace {

std::atomic<size_t> g_steps_run{0};

constexpr OpenTypeTag kFlac = OpenTypeTag::of("flac");
constexpr OpenTypeTag kSsty = OpenTypeTag::of("ssty");
constexpr OpenTypeTag kDtls = OpenTypeTag::of("dtls");

Style feature_style(OpenTypeTag tag) {
  return Style(text_property(text_field::kFeatures, FontFeatures{{tag, 1}}));
}

bool is_dotless(char32_t c) { return c == 0x131 || c == 0x237 || c == 0x1D6A4 || c == 0x1D6A5; }

template <class F>
void for_each_char(std::string_view text, F&& f) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto len = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    f(c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c));
  }
}

void append_utf8(std::string& out, char32_t c) {
  char buf[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, static_cast<UChar32>(c), error);
  if (!error) out.append(buf, static_cast<size_t>(n));
}

symbols::MathVariant symbol_variant(std::optional<MathVariant> v) {
  switch (v.value_or(MathVariant::Serif)) {
    case MathVariant::Serif: return symbols::MathVariant::Serif;
    case MathVariant::Fraktur: return symbols::MathVariant::Fraktur;
    case MathVariant::Sans: return symbols::MathVariant::SansSerif;
    case MathVariant::Monospace: return symbols::MathVariant::Monospace;
    case MathVariant::DoubleStruck: return symbols::MathVariant::DoubleStruck;
    case MathVariant::Calligraphic: return symbols::MathVariant::Chancery;
    case MathVariant::Script: return symbols::MathVariant::Roundhand;
  }
  return symbols::MathVariant::Serif;
}

// The dotless letters as their dotted forms, every character restyled in
// the chain's math alphabet.
std::string undotted_text(std::string_view text, const StyleChain& styles) {
  const symbols::MathVariant variant = symbol_variant(math_variant_in(styles));
  const bool bold = math_bold_in(styles);
  const std::optional<bool> italic = math_italic_in(styles);
  std::string out;
  for_each_char(text, [&](char32_t c) {
    if (c == 0x131 || c == 0x1D6A4) c = U'i';
    if (c == 0x237 || c == 0x1D6A5) c = U'j';
    const symbols::StyledChar styled =
        symbols::apply_math_style(c, symbols::resolve_math_style(c, variant, bold, italic));
    for (uint32_t k = 0; k < styled.len && k < 2; ++k) append_utf8(out, styled.chars[k]);
  });
  return out;
}

// Held as the fragment it becomes, so a memo hit copies the glyph once and
// moves it once into the context.
struct Shaped {
  MathFragment fragment;  // always a glyph
  StretchDecision decision;
  GlyphFragment& glyph() { return *fragment.as_glyph(); }
};

// Whole words only: the hasher takes them fastest. A request of mode none
// is absent, its other fields never read, so its mode (written with the
// class and size) alone is its key and nothing is written here.
void hash_request(utils::Hasher& h, const StretchRequest& r) {
  const uint64_t flags = uint64_t{static_cast<uint8_t>(r.mode)} | uint64_t{r.size.has_value()} << 8 |
                         uint64_t{r.reference_size.has_value()} << 9 |
                         uint64_t{r.reference_font_size.has_value()} << 10 |
                         uint64_t{r.explicit_} << 11;
  if (!r.present()) return;
  h.write_u64(flags);
  const double fields[] = {r.outer_ratio,
                           r.outer_abs,
                           r.size ? r.size->len.abs : 0,
                           r.size ? r.size->len.em : 0,
                           r.size ? r.size->ratio.v : 0,
                           r.reference_size.value_or(0),
                           r.reference_font_size.value_or(0),
                           r.target.ratio,
                           r.target.abs,
                           r.short_fall};
  for (double f : fields) h.write_f64(f);
}

// The retries of an unmet request: the flattened-accent and script-style
// forms switched off in a fixed order, never switched on or raised.
std::optional<Shaped> retry(EngineContext& engine, const StyleChain& styles,
                            const std::vector<ShapingFeature>& features, std::string_view text,
                            MathClass cls, MathSize size, const GlyphItem& glyph) {
  bool flac = false;
  uint32_t ssty = 0;
  std::vector<ShapingFeature> base;
  base.reserve(features.size() + 2);
  for (const ShapingFeature& f : features) {
    if (f.tag == kFlac) flac = f.value != 0;
    else if (f.tag == kSsty) ssty = f.value;
    else base.push_back(f);
  }
  static constexpr std::array<std::pair<bool, uint32_t>, 6> kOrder = {
      {{true, 2}, {true, 1}, {true, 0}, {false, 2}, {false, 1}, {false, 0}}};
  const size_t kept = base.size();
  for (auto [pair_flac, pair_ssty] : kOrder) {
    if (pair_flac && !flac) continue;
    if (pair_ssty > ssty) continue;
    if (pair_flac == flac && pair_ssty == ssty) continue;
    base.resize(kept);
    if (pair_flac) base.push_back(ShapingFeature{kFlac, 1});
    if (pair_ssty != 0) base.push_back(ShapingFeature{kSsty, pair_ssty});
    std::optional<GlyphFragment> f = shape_math_text(engine, styles, base, text, cls, size);
    if (!f) continue;
    StretchDecision d = decide_stretch_axis(*f, glyph.h_stretch, glyph.v_stretch);
    if (d.kind != StretchDecision::Kind::Unmet)
      return Shaped{MathFragment::glyph(std::move(*f)), d};
  }
  return std::nullopt;
}

// A Large glyph that is not grown is centred here, inside the memo, so a
// hit need not read the font's constants again; a grown one is centred
// after growing.
Shaped centred_unless_grown(Shaped s) {
  if (s.glyph().cls == MathClass::Large && s.decision.kind != StretchDecision::Kind::Stretch)
    center_on_axis(s.glyph());
  return s;
}

std::optional<Shaped> shape_and_decide(EngineContext& engine, const StyleChain& styles,
                                       std::string_view text, const GlyphItem& glyph,
                                       MathSize size) {
  g_steps_run.fetch_add(1, std::memory_order_relaxed);
  const std::vector<ShapingFeature> features = collect_font_features(styles);
  std::optional<GlyphFragment> f = shape_math_text(engine, styles, features, text, glyph.cls, size);
  if (!f) return std::nullopt;
  StretchDecision d = decide_stretch_axis(*f, glyph.h_stretch, glyph.v_stretch);
  if (d.kind == StretchDecision::Kind::Unmet)
    if (std::optional<Shaped> better = retry(engine, styles, features, text, glyph.cls, size, glyph))
      return centred_unless_grown(std::move(*better));
  return centred_unless_grown(Shaped{MathFragment::glyph(std::move(*f)), d});
}

std::optional<Shaped> shape_and_decide_memo(EngineContext& engine, const StyleChain& styles,
                                            std::string_view text, const GlyphItem& glyph,
                                            MathSize size) {
  if (!engine.world || !utils::memoization_enabled())
    return shape_and_decide(engine, styles, text, glyph, size);
  static utils::MemoCache<std::optional<Shaped>, utils::Tracked<World>> cache("lay_out_glyph_item");
  utils::Hasher h;
  hash_style_chain(styles, h);
  h.write_u64(uint64_t{static_cast<uint8_t>(glyph.v_stretch.mode)} << 24 |
              uint64_t{static_cast<uint8_t>(glyph.h_stretch.mode)} << 16 |
              uint64_t{static_cast<uint8_t>(glyph.cls)} << 8 | static_cast<uint8_t>(size));
  hash_request(h, glyph.h_stretch);
  hash_request(h, glyph.v_stretch);
  // The text goes last: its bytes leave the hasher off a word boundary, and
  // every word written after them would take the slow bytewise path.
  h.write_str(text);
  return utils::memoized(
      cache, h.finish(),
      [&](const utils::Tracked<World>& world) {
        EngineContext inner{engine.routines, &world, engine.introspector, engine.traced,
                            engine.sink,     engine.route};
        return shape_and_decide(inner, styles, text, glyph, size);
      },
      *engine.world);
}

}  // namespace

size_t glyph_item_steps_run() { return g_steps_run.load(std::memory_order_relaxed); }

void lay_out_glyph_item(MathContext& ctx, const GlyphItem& glyph, const StyleChain& styles,
                        SpanBits span, MathSize size, std::optional<MathClass> cls) {
  // Steps 1 and 2: the chain may gain one feature entry each. Each link
  // points at the one outside it, so each stays where it is made.
  Styles flac_styles, dtls_styles;
  if (glyph.flac) flac_styles.push_back(feature_style(kFlac));
  const StyleChain with_flac = glyph.flac ? styles.chain(flac_styles) : styles;
  std::string_view text = glyph.text;
  bool dotless = false;
  for_each_char(text, [&](char32_t c) { dotless = dotless || is_dotless(c); });
  dotless = dotless && ctx.current_font() && has_gsub_feature(*ctx.current_font(), kDtls);
  std::string undotted;
  if (dotless) {
    dtls_styles.push_back(feature_style(kDtls));
    undotted = undotted_text(text, with_flac);
    text = undotted;
  }
  const StyleChain chain = dotless ? with_flac.chain(dtls_styles) : with_flac;

  std::optional<Shaped> shaped = shape_and_decide_memo(ctx.engine, chain, text, glyph, size);
  if (!shaped) return;
  GlyphFragment& f = shaped->glyph();
  for (Glyph& g : f.glyphs) {
    g.span = span;
    g.span_offset = 0;
  }
  const StretchDecision& d = shaped->decision;
  if (d.kind == StretchDecision::Kind::Stretch) {
    assemble_stretched_glyph(ctx.engine, f, d.axis, d.target, d.short_fall);
    if (f.cls == MathClass::Large) center_on_axis(f);
  } else if (d.kind == StretchDecision::Kind::Conflict) {
    warn_stretch_conflict(ctx.engine, span);
  }
  f.cls = cls.value_or(MathClass::Normal);
  ctx.fragments.push_back(std::move(shaped->fragment));
}

}  // namespace orvel::layout::math
