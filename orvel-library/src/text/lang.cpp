/*
 * Converts user values into language, region and script codes, and hashes and prints those codes
 * as fields. The cast functions share one path: check the value's kind, take its text, check
 * length and ASCII, then bring the letters to one case so that equal codes compare and hash alike.
 * The Cast members at the end just forward to them.
 */
#include "orvel-library/text/lang.h"

#include "orvel-library/foundations/intake.h"

namespace orvel::library {

namespace {

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Works on ASCII letters alone and, unlike tolower, doesn't depend on the locale.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

template <size_t N>
std::string byte_list(const std::array<char, N>& code) {
  // Prints the bytes as numbers, so "de" padded with a space becomes [100, 101, 32]. The cast to
  // unsigned char keeps high bytes from turning into huge values.
  std::string out = "[";
  for (size_t i = 0; i < N; ++i) {
    if (i) out += ", ";
    out += std::to_string(static_cast<unsigned>(static_cast<unsigned char>(code[i])));
  }
  return out + "]";
}

template <size_t N>
void hash_bytes(DynHasher& h, const std::array<char, N>& code) {
  h.write_len(N);
  for (char c : code) h.write_u8(static_cast<uint8_t>(c));
}

// "de-CH": a language part of two or three bytes and a region of two.
std::optional<Str> region_hint(std::string_view s) {
  // Runs on text that cast_lang has refused. "de-CH" splits into "de" and "CH" and gets the hint;
  // "zh-Hans" gets none, because its second part has four bytes.
  size_t dash = s.find('-');
  if (dash == std::string_view::npos || !is_ascii(s)) return std::nullopt;
  std::string_view lang = s.substr(0, dash), region = s.substr(dash + 1);
  if (lang.size() < 2 || lang.size() > 3 || region.size() != 2) return std::nullopt;
  return Str("you should leave only \"" + std::string(lang) +
             "\" in the `lang` parameter and specify \"" + std::string(region) +
             "\" in the `region` parameter");
}

}  // namespace

HintedResult<Lang> cast_lang(Value v) {
  // The kind is checked while v is still whole, as the error needs it and the next step moves it
  // away.
  if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Str), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  // s looks into text, so text has to stay alive until the code is copied.
  std::string_view s = text.view();
  if (s.size() < 2 || s.size() > 3 || !is_ascii(s)) {
    HintedMessage m = hinted(Str("expected two or three letter language code (ISO 639-1/2/3)"));
    if (auto hint = region_hint(s)) m.push_back(std::move(*hint));
    return support::err(std::move(m));
  }
  Lang l;
  // A two-letter code leaves the third byte unused. It is set to a space because the hash covers
  // the whole array: "DE" is stored as 'd', 'e', ' ' with len 2.
  l.code = {' ', ' ', ' '};
  for (size_t i = 0; i < s.size(); ++i) l.code[i] = ascii_lower(s[i]);
  l.len = static_cast<uint8_t>(s.size());
  return l;
}

HintedResult<OptRegion> cast_region(Value v) {
  // None is a valid answer, meaning no region, and not an error.
  if (v.is(ValueKind::None)) return OptRegion();
  if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
    return support::err(cast_mismatch_error(Cast<OptRegion>::describe(), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  std::string_view s = text.view();
  if (s.size() != 2 || !is_ascii(s))
    return support::err(hinted(Str("expected two letter region code (ISO 3166-1 alpha-2)")));
  Region r;
  // Regions are stored in upper case, unlike languages and scripts, so "ch" becomes "CH". The size
  // check above makes both indexes valid.
  r.code = {ascii_upper(s[0]), ascii_upper(s[1])};
  return OptRegion(r);
}

HintedResult<SmartScript> cast_script(Value v) {
  // Auto is settled before the kind check, which would refuse it.
  if (v.is(ValueKind::Auto)) return SmartScript::auto_();
  if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
    return support::err(cast_mismatch_error(Cast<SmartScript>::describe(), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  std::string_view s = text.view();
  if (s.size() < 3 || s.size() > 4 || !is_ascii(s))
    return support::err(
        hinted(Str("expected three or four letter script code (ISO 15924 or 'math')")));
  WritingScript w;
  for (size_t i = 0; i < s.size(); ++i) w.code[i] = ascii_lower(s[i]);
  w.len = static_cast<uint8_t>(s.size());
  return SmartScript::of(w);
}

Value FieldType<Lang>::to_value(const Lang& l) { return Value::str(Str(l.text())); }

void FieldType<Lang>::hash(DynHasher& h, const Lang& l) {
  hash_bytes(h, l.code);
  h.write_u8(l.len);
}

std::string FieldType<Lang>::debug(const Lang& l) {
  return "Lang(" + byte_list(l.code) + ", " + std::to_string(l.len) + ")";
}

void FieldType<OptRegion>::hash(DynHasher& h, const OptRegion& r) {
  // The flag goes in first, so a missing region differs from a present one in what is hashed.
  h.write_u8(r ? 1 : 0);
  if (r) hash_bytes(h, r->code);
}

std::string FieldType<OptRegion>::debug(const OptRegion& r) {
  if (!r) return "None";
  return "Some(Region(" + byte_list(r->code) + "))";
}

void FieldType<SmartScript>::hash(DynHasher& h, const SmartScript& s) {
  h.write_u8(s.custom ? 1 : 0);
  // Auto has no code, so the flag 0 is all it adds to the hash.
  if (!s.custom) return;
  hash_bytes(h, s.custom->code);
  h.write_u8(s.custom->len);
}

std::string FieldType<SmartScript>::debug(const SmartScript& s) {
  if (!s.custom) return "Auto";
  // A script "latn" prints as Custom(WritingScript([108, 97, 116, 110], 4)).
  return "Custom(WritingScript(" + byte_list(s.custom->code) + ", " +
         std::to_string(s.custom->len) + "))";
}

HintedResult<Lang> Cast<Lang>::cast(Value v) { return cast_lang(std::move(v)); }
HintedResult<OptRegion> Cast<OptRegion>::cast(Value v) { return cast_region(std::move(v)); }
HintedResult<SmartScript> Cast<SmartScript>::cast(Value v) { return cast_script(std::move(v)); }

}  // namespace orvel::library
