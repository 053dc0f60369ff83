/*
 * Converts script values into lists of OpenType tags with values, for font features and for
 * variation axes, and back into dictionaries. Both casts pass each key through the same tag check
 * and, when an entry fails, add a hint with its index and text. Features may come as an array,
 * which switches each tag on, or as a dictionary with numbers; variations take a dictionary only.
 * The lists keep the order of the input, and the hash and debug output follow that order.
 */
#include "orvel-library/text/opentype.h"

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-syntax/chars.h"

namespace orvel::library {

namespace {

HintedMessage with_hint(HintedMessage m, Str hint) {
  m.push_back(std::move(hint));
  return m;
}

std::string tag_debug(const OpenTypeTag& t) {
  // Debug shows the tag without its padding.
  std::string_view text = t.text();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return "Tag(" + std::string(text) + ")";
}

}  // namespace

// The order of the checks matters. Once all characters are known to be ASCII, the byte count below
// is also the character count, and once the empty string is refused, s[0] may be read.
HintedResult<OpenTypeTag> tag_from_value(Value v) {
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  std::string_view s = text.view();
  // Walks by grapheme cluster so that the error shows the whole visible character, not one byte of
  // it.
  for (size_t at = 0; at < s.size();) {
    size_t end = syntax::grapheme_end(s, at);
    std::string_view cluster = s.substr(at, end - at);
    for (char c : cluster) {
      // Bytes of non-ASCII characters are negative where char is signed and above 0x7E where it is
      // not, so one of the two tests catches them.
      if (c < 0x20 || c > 0x7E)
        return support::err(hinted(Str("tag may contain only printable ASCII characters"),
                                   Str("found invalid cluster `" +
                                       repr_string_literal(cluster) + "`")));
    }
    at = end;
  }
  if (s.empty() || s.size() > 4)
    return support::err(hinted(Str("tag must be one to four characters in length"),
                               Str("found " + std::to_string(s.size()) + " characters")));
  // A space at the start, or a letter after a space, is not padding.
  bool bad = s[0] == ' ';
  // Looks for a non-space right after a space: "ab " passes, while "a b" fails at i = 2.
  for (size_t i = 1; i < s.size() && !bad; ++i) bad = s[i - 1] == ' ' && s[i] != ' ';
  if (bad) return support::err(hinted(Str("spaces may only appear as padding following a tag")));
  return OpenTypeTag::of(s);
}

Str tag_index_hint(size_t index, std::string_view key) {
  return Str("occurred in tag at index " + std::to_string(index) + " (`" +
             repr_string_literal(key) + "`)");
}

HintedResult<FontFeatures> cast_font_features(Value v) {
  FontFeatures out;
  if (v.is(ValueKind::Array)) {
    const EcoVec<Value>& items = v.as_array();
    out.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const Value& item = items[i];
      // Passes a copy, because the hint below still needs the item if the cast fails.
      auto tag = tag_from_value(item);
      if (!tag) {
        HintedMessage m = std::move(tag).error();
        // Shows the item's own representation and not tag_index_hint's quoted key, since an array
        // item need not be a string.
        m.push_back(Str("occurred in tag at index " + std::to_string(i) + " (`" +
                        repr_string(item) + "`)"));
        // Catches the "liga=0" way of writing a feature. At six characters it fails as a tag, and
        // the extra hint points to the dictionary form.
        bool has_equals = (item.is(ValueKind::Str) && item.as_str().view().find('=') !=
                                                           std::string_view::npos) ||
                          (item.is(ValueKind::Symbol) &&
                           symbol_resolve_text(item).find('=') != std::string::npos);
        if (has_equals)
          m.push_back(Str("to set features with custom values, consider supplying a dictionary"));
        return support::err(std::move(m));
      }
      // A tag listed without a number gets the value 1.
      out.push_back({*tag, 1});
    }
    return out;
  }
  if (v.is(ValueKind::Dict)) {
    const auto& map = v.as_dict()->map;
    out.reserve(map.size());
    size_t i = 0;
    for (const auto& entry : map) {
      // The key is checked before its value, so an entry with both wrong reports the tag.
      auto tag = tag_from_value(Value::str(entry.key));
      if (!tag) return support::err(with_hint(std::move(tag).error(), tag_index_hint(i, entry.key.view())));
      auto n = cast_value_to_u32(entry.value);
      if (!n) return support::err(with_hint(std::move(n).error(), tag_index_hint(i, entry.key.view())));
      out.push_back({*tag, *n});
      ++i;
    }
    return out;
  }
  return support::err(cast_mismatch_error(Cast<FontFeatures>::describe(), v));
}

HintedResult<FontVariations> cast_font_variations(Value v) {
  if (!v.is(ValueKind::Dict))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Dict), v));
  FontVariations out;
  const auto& map = v.as_dict()->map;
  out.reserve(map.size());
  size_t i = 0;
  for (const auto& entry : map) {
    auto tag = tag_from_value(Value::str(entry.key));
    if (!tag) return support::err(with_hint(std::move(tag).error(), tag_index_hint(i, entry.key.view())));
    auto number = Cast<double>::cast(entry.value);
    if (!number) return support::err(with_hint(std::move(number).error(), tag_index_hint(i, entry.key.view())));
    // Stored in single precision, so 0.1 reads back as the nearest float, about 0.100000001.
    out.push_back({*tag, static_cast<float>(*number)});
    ++i;
  }
  return out;
}

namespace {

template <class V, class ToValue>
Value pairs_into_value(const TagPairs<V>& pairs, ToValue to_value) {
  // The keys are the tags' stored text, including the padding that tag_debug strips.
  OrderedMap<Value> map;
  map.reserve(pairs.size());
  for (const auto& p : pairs) map.insert(Str(p.tag.text()), to_value(p.value));
  return make_dict(std::move(map));
}

template <class V>
void hash_pairs(DynHasher& h, const TagPairs<V>& pairs, uint64_t (*bits)(V)) {
  // The length goes first so that the pairs cannot run into whatever is hashed next. Pairs are
  // hashed in list order, so the same pairs in another order give another hash.
  h.write_len(pairs.size());
  for (const auto& p : pairs) {
    h.write_u64(p.tag.number());
    h.write_u64(bits(p.value));
  }
}

}  // namespace

Value font_features_into_value(const FontFeatures& f) {
  return pairs_into_value(f, [](uint32_t n) { return Value::integer(n); });
}

Value font_variations_into_value(const FontVariations& v) {
  return pairs_into_value(v, [](float x) { return Value::float_(x); });
}

void FieldType<FontFeatures>::hash(DynHasher& h, const FontFeatures& f) {
  // The type is named explicitly because a lambda does not convert to a function pointer while
  // template arguments are being deduced.
  hash_pairs<uint32_t>(h, f, [](uint32_t n) { return uint64_t{n}; });
}

void FieldType<FontVariations>::hash(DynHasher& h, const FontVariations& v) {
  // Hashes the float's exact bit pattern, without rounding.
  hash_pairs<float>(h, v, [](float x) { return uint64_t{std::bit_cast<uint32_t>(x)}; });
}

std::string FieldType<FontFeatures>::debug(const FontFeatures& f) {
  // Gives, for example, FontFeatures([(Tag(liga), 1), (Tag(ss01), 0)]).
  std::string out = "FontFeatures([";
  for (size_t i = 0; i < f.size(); ++i) {
    if (i) out += ", ";
    out += "(" + tag_debug(f[i].tag) + ", " + std::to_string(f[i].value) + ")";
  }
  return out + "])";
}

std::string FieldType<FontVariations>::debug(const FontVariations& v) {
  std::string out = "FontVariations([";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    out += "(" + tag_debug(v[i].tag) + ", AxisValue(" + float_display(v[i].value) + "))";
  }
  return out + "])";
}

HintedResult<FontFeatures> Cast<FontFeatures>::cast(Value v) {
  return cast_font_features(std::move(v));
}
HintedResult<FontVariations> Cast<FontVariations>::cast(Value v) {
  return cast_font_variations(std::move(v));
}

}  // namespace orvel::library
