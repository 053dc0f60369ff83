/*
 * Reads text properties from a style chain and turns them into what font selection and shaping
 * need: family lists, a variant, feature tags and a language tag. Plain fields take one setting or
 * a default, while weight deltas and italic toggles are combined over the chain's matches. The
 * feature collector first gathers the innermost settings in one walk, then emits tags in a fixed
 * order with the raw features last.
 */
#include "orvel-library/text/shaping.h"

#include <algorithm>
#include <limits>

#include "lw-text/case_folding.h"
#include "orvel-library/math/properties.h"

namespace orvel::library {

namespace {

const ElementRecord* text_record() { return &element_record<TextElem>(); }

template <class T>
const T& typed_at(const PropertyValue& pv, uint8_t field) {
  // The dynamic type answers the usual case without two virtual calls.
  if (typeid(pv) == typeid(TypedProperty<T>)) return static_cast<const TypedProperty<T>&>(pv).value;
  // A value of another dynamic type may still carry the same type id; it is then read through
  // as_opaque. The field number serves only the mismatch report.
  if (pv.type_id() != TypedProperty<T>::id())
    style_value_type_mismatch(element_record<TextElem>(), field, pv);
  return *static_cast<const T*>(pv.as_opaque());
}

int64_t add_saturating(int64_t a, int64_t b) {
  int64_t out;
  // A sum overflows only when both operands have the same sign, so the sign of b tells which limit
  // was passed.
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<int64_t>::max()
                                                       : std::numeric_limits<int64_t>::min();
  return out;
}

}  // namespace

const FontList& default_fallback_families() {
  // Built on first use and never freed, so pointers into the list stay valid until the program
  // ends.
  static const FontList* list = [] {
    auto* l = new FontList();
    for (std::string_view name : {"New Computer Modern Math", "Libertinus Serif",
                                  "Twitter Color Emoji", "Noto Color Emoji", "Apple Color Emoji",
                                  "Segoe UI Emoji"})
      l->push_back(FontFamily{Str(lw::text::to_lower(name)), std::nullopt});
    return l;
  }();
  return *list;
}

FontFamilies resolve_font_list(const StyleChain& chain) {
  FontFamilies out;
  bool fallback = text_get<bool>(chain, text_field::kFallback, true);
  if (fallback) out.fallback = {default_fallback_families().data(), default_fallback_families().size()};
  const FontList* list = text_property_in<FontList>(chain, text_field::kFont);
  if (!list) list = &default_font_list();
  // This refers to storage held by the chain or by the default list, so the result must not
  // outlive the chain.
  out.list = {list->data(), list->size()};
  return out;
}

FontVariant resolve_font_variant(const StyleChain& chain) {
  FontVariant v;
  v.style = text_get<FontStyle>(chain, text_field::kStyle, FontStyle::Normal);
  v.stretch = text_get<FontStretch>(chain, text_field::kStretch, FontStretch{}).v;
  int32_t weight = text_get<FontWeight>(chain, text_field::kWeight, FontWeight{}).v;

  // The deltas add up with saturation: wrapping, two huge deltas would come
  // out negative and make bold text thin.
  bool any_delta = false;
  int64_t sum = 0;
  bool toggle = false;
  chain.for_each_match(text_record(), text_field::kWeightDelta, [&](const PropertyValue& pv) {
    sum = add_saturating(sum, typed_at<WeightDelta>(pv, text_field::kWeightDelta).v);
    any_delta = true;
    return true;
  });
  if (any_delta) {
    // Clamping before the cast keeps a saturated 64-bit sum from being cut down to an unrelated
    // 32-bit number.
    int32_t delta = static_cast<int32_t>(std::clamp<int64_t>(sum, INT16_MIN, INT16_MAX));
    weight = std::clamp<int32_t>(weight + delta, INT16_MIN, INT16_MAX);
  }
  // Applies with or without deltas: weight 400 with two deltas of 300 reaches 1000 and is held at
  // 900.
  v.weight = static_cast<uint16_t>(std::clamp<int32_t>(weight, 100, 900));

  chain.for_each_match(text_record(), text_field::kItalicToggle, [&](const PropertyValue& pv) {
    // Toggles cancel in pairs, so only an odd number of set ones changes the style. Normal then
    // becomes Italic, and every other style becomes Normal.
    toggle ^= typed_at<ItalicToggle>(pv, text_field::kItalicToggle).v;
    return true;
  });
  if (toggle) v.style = v.style == FontStyle::Normal ? FontStyle::Italic : FontStyle::Normal;
  return v;
}

namespace {

// The innermost setting of every text field, found in one walk of the chain:
// the features read a dozen fields, and a walk per field costs a dozen walks.
class InnermostTextFields {
 public:
  explicit InnermostTextFields(const StyleChain& chain) {
    const ElementRecord* text = text_record();
    // Links are visited from the inside out and each link from its last entry back, so the first
    // value met for a field is the innermost one and is not overwritten. The stored pointers
    // belong to the chain, which must outlive this object.
    for (const StyleChain* link = &chain; link; link = link->outer())
      for (size_t i = link->size(); i-- > 0;) {
        const Property* p = link->begin()[i].property();
        if (p && p->element == text && p->field < kFields && !found_[p->field])
          found_[p->field] = p->value.get();
      }
  }
  const PropertyValue* raw(uint8_t field) const { return found_[field]; }
  template <class T>
  T get(uint8_t field, T fallback) const {
    const PropertyValue* pv = found_[field];
    return pv ? typed_at<T>(*pv, field) : fallback;
  }

 private:
  // Fields numbered above kScriptShift are skipped by the walk, and the getters do no range check
  // of their own. To read a higher field here, raise this bound first.
  static constexpr uint8_t kFields = text_field::kScriptShift + 1;
  const PropertyValue* found_[kFields] = {};
};

}  // namespace

std::vector<ShapingFeature> collect_font_features(const StyleChain& chain) {
  std::vector<ShapingFeature> out;
  auto add = [&](std::string_view tag, uint32_t value) {
    out.push_back(ShapingFeature{OpenTypeTag::of(tag), value});
  };
  const InnermostTextFields text(chain);
  // Kerning and the common ligatures count as on, so a tag is added only to switch them off; the
  // optional features below are added only when switched on.
  if (!text.get<bool>(text_field::kKerning, true)) add("kern", 0);
  if (auto mode = text.get<SmallcapsMode>(text_field::kSmallcapsMode, {}).v) {
    add("smcp", 1);
    if (*mode == Smallcaps::All) add("c2sc", 1);
  }
  if (uint32_t alt = text.get<Alternates>(text_field::kAlternates, {}).v) add("salt", alt);
  if (uint32_t sets = text.get<StylisticSets>(text_field::kStylisticSet, {}).bits) {
    // Bit n stands for set n, so bit 7 gives "ss07" and bit 13 gives "ss13". Bit 0 is not read.
    for (int n = 1; n <= 20; ++n) {
      if (!(sets & (uint32_t{1} << n))) continue;
      char tag[4] = {'s', 's', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
      add(std::string_view(tag, 4), 1);
    }
  }
  if (!text.get<bool>(text_field::kLigatures, true)) {
    add("liga", 0);
    add("clig", 0);
  }
  if (text.get<bool>(text_field::kDiscretionaryLigatures, false)) add("dlig", 1);
  if (text.get<bool>(text_field::kHistoricalLigatures, false)) add("hlig", 1);
  if (auto t = text.get<SmartNumberType>(text_field::kNumberType, {}).custom)
    add(*t == NumberType::Lining ? "lnum" : "onum", 1);
  if (auto w = text.get<SmartNumberWidth>(text_field::kNumberWidth, {}).custom)
    add(*w == NumberWidth::Proportional ? "pnum" : "tnum", 1);
  if (text.get<bool>(text_field::kSlashedZero, false)) add("zero", 1);
  if (text.get<bool>(text_field::kFractions, false)) add("frac", 1);
  // Script-size glyphs of a math font have their own, sturdier forms.
  if (std::optional<MathSize> size = math_size_in(chain)) {
    if (*size == MathSize::ScriptScript) add("ssty", 2);
    else if (*size == MathSize::Script) add("ssty", 1);
  }
  if (text.raw(text_field::kFeatures)) {
    // Nothing is merged here: a tag that was also derived above appears twice, the raw one later.
    FontFeatures raw = text_features_in(chain);
    out.reserve(out.size() + raw.size());
    for (const auto& p : raw) out.push_back(ShapingFeature{p.tag, p.value});
  }
  return out;
}

std::string text_language_tag(const StyleChain& chain) {
  Lang lang = text_get<Lang>(chain, text_field::kLang, Lang{});
  OptRegion region = text_get<OptRegion>(chain, text_field::kRegion, OptRegion{});
  std::string tag(lang.text());
  if (region) {
    tag += '-';
    tag += region->text();
  }
  // Only ASCII capitals change, so language "de" with region "CH" gives "de-ch".
  for (char& c : tag)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tag;
}

}  // namespace orvel::library
