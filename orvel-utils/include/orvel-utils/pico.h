// PicoString: a 64-bit handle for short identifiers (labels, element, field,
// HTML tag and attribute names). Equal texts have equal ids, so handles are
// compared and hashed as integers.
//
// Id ranges: top bit set = up to 12 characters of [a-z-1234] packed 5 bits
// each (first character lowest; the empty text is the top bit alone);
// 1..65 = the static table of well-known longer names; 66 and up = the
// process-wide interner, in first-come order, never removed.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace orvel::utils {

namespace pico_detail {

// Twelve 5-bit codes fill bits 0 to 59, so bit 63 is never part of the text. Setting it keeps
// packed ids apart from the static and interned ones, which count up from 1.
inline constexpr std::uint64_t kPackedBit = std::uint64_t(1) << 63;
// 12 * 5 = 60 bits fit below the top bit; a thirteenth character would need 65.
inline constexpr std::size_t kMaxPacked = 12;
// One past the last static id, so it has to move together with the size of kStaticTable, or the
// two ranges would overlap.
inline constexpr std::uint64_t kFirstInterned = 66;

// Sorted bytewise: the binary search relies on it.
inline constexpr std::array<std::string_view, 65> kStaticTable = {"accept-charset",
                                                                  "allowfullscreen",
                                                                  "annotation-xml",
                                                                  "aria-activedescendant",
                                                                  "aria-autocomplete",
                                                                  "aria-colcount",
                                                                  "aria-colindex",
                                                                  "aria-controls",
                                                                  "aria-describedby",
                                                                  "aria-disabled",
                                                                  "aria-dropeffect",
                                                                  "aria-errormessage",
                                                                  "aria-expanded",
                                                                  "aria-haspopup",
                                                                  "aria-keyshortcuts",
                                                                  "aria-labelledby",
                                                                  "aria-multiline",
                                                                  "aria-multiselectable",
                                                                  "aria-orientation",
                                                                  "aria-placeholder",
                                                                  "aria-posinset",
                                                                  "aria-readonly",
                                                                  "aria-relevant",
                                                                  "aria-required",
                                                                  "aria-roledescription",
                                                                  "aria-rowcount",
                                                                  "aria-rowindex",
                                                                  "aria-selected",
                                                                  "aria-valuemax",
                                                                  "aria-valuemin",
                                                                  "aria-valuenow",
                                                                  "aria-valuetext",
                                                                  "autocapitalize",
                                                                  "cjk-latin-spacing",
                                                                  "contenteditable",
                                                                  "discretionary-ligatures",
                                                                  "fetchpriority",
                                                                  "formnovalidate",
                                                                  "h5",
                                                                  "h6",
                                                                  "historical-ligatures",
                                                                  "linethickness",
                                                                  "mmultiscripts",
                                                                  "movablelimits",
                                                                  "number-clearance",
                                                                  "number-margin",
                                                                  "numbering-scope",
                                                                  "onbeforeprint",
                                                                  "onbeforeunload",
                                                                  "onlanguagechange",
                                                                  "onmessageerror",
                                                                  "onrejectionhandled",
                                                                  "onunhandledrejection",
                                                                  "page-numbering",
                                                                  "par-line-marker",
                                                                  "popovertarget",
                                                                  "popovertargetaction",
                                                                  "referrerpolicy",
                                                                  "shadowrootclonable",
                                                                  "shadowrootcustomelementregistry",
                                                                  "shadowrootdelegatesfocus",
                                                                  "shadowrootmode",
                                                                  "shadowrootserializable",
                                                                  "transparentize",
                                                                  "writingsuggestions"};

// Codes run from 1 to 31: 'a' gives 1, '-' gives 27, '4' gives 31. Zero is kept for characters
// outside the alphabet, so a zero group in a packed id can only mean that the text has ended.
constexpr std::uint64_t code_of(char c) {
  if (c >= 'a' && c <= 'z') return std::uint64_t(c - 'a' + 1);
  if (c == '-') return 27;
  if (c >= '1' && c <= '4') return std::uint64_t(c - '1' + 28);
  return 0;
}

// The inverse of code_of for codes 1 to 31. The range is not checked: 0 would fall through to the
// digit branch and give a control character, so a decoder has to stop at the first zero group.
constexpr char char_of(std::uint64_t code) {
  if (code >= 1 && code <= 26) return static_cast<char>('a' + code - 1);
  if (code == 27) return '-';
  return static_cast<char>('1' + code - 28);
}

// The packed id, or 0 when the text cannot be packed.
constexpr std::uint64_t try_pack(std::string_view text) {
  // Checked first because a longer text would push its last characters out of the 64-bit word, and
  // different texts could then share an id.
  if (text.size() > kMaxPacked) return 0;
  std::uint64_t v = 0;
  // Runs from the last character to the first, since each step shifts the earlier codes up and the
  // first character must end lowest. Testing before the decrement keeps the unsigned index from
  // wrapping, and an empty text skips the loop.
  for (std::size_t i = text.size(); i-- > 0;) {
    std::uint64_t code = code_of(text[i]);
    if (code == 0) return 0;
    // For "ab": 'b' gives 2, then (2 << 5) | 1 = 65. Without the top bit this would equal the
    // static id of "writingsuggestions".
    v = (v << 5) | code;
  }
  // The top bit also makes the empty text's id nonzero, which leaves 0 free to mean failure.
  return v | kPackedBit;
}

// The static id (1..65), or 0.
constexpr std::uint64_t find_static(std::string_view text) {
  // The range still to search is [lo, hi). For "h5" mid goes 32, 49, 41, 37, 39, 38 and the result
  // is id 39.
  std::size_t lo = 0, hi = kStaticTable.size();
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    auto c = kStaticTable[mid].compare(text);
    // Ids are the table index plus one, so that 0 can mean absent. Inserting a name therefore
    // shifts the id of every name sorted after it.
    if (c == 0) return mid + 1;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return 0;
}

}  // namespace pico_detail

class PicoString {
 public:
  constexpr PicoString() noexcept : id_(pico_detail::kPackedBit) {}  // the empty text
  // Takes the id as it is, without checking that it was ever handed out.
  static constexpr PicoString from_id(std::uint64_t id) noexcept { return PicoString(id); }
  constexpr std::uint64_t id() const noexcept { return id_; }
  // True for the empty text too. The text of such a handle can be decoded from the id alone,
  // without a table.
  constexpr bool is_packed() const noexcept { return (id_ & pico_detail::kPackedBit) != 0; }

  friend constexpr bool operator==(PicoString, PicoString) = default;
  // Orders by id, not alphabetically: "b" (code 2) comes before "aa" (code 33), and static and
  // interned names come before all packed ones.
  friend constexpr auto operator<=>(PicoString, PicoString) = default;

 private:
  // Explicit and private, so a plain integer never turns into a handle unless from_id is called.
  constexpr explicit PicoString(std::uint64_t id) noexcept : id_(id) {}
  std::uint64_t id_;
};

// The text of a resolved handle: borrowed (static table or interner storage,
// valid for the process) or inline for packed ids.
class ResolvedPicoString {
 public:
  // Keeps only the view, so the characters must outlive the result and all its copies.
  static ResolvedPicoString borrowed(std::string_view text) noexcept {
    ResolvedPicoString r;
    r.borrowed_ = text;
    return r;
  }
  // The buffer holds kMaxPacked characters, so `len` must not exceed 12.
  static ResolvedPicoString inline_text(const char* buf, std::uint8_t len) noexcept;
  // The inline view is built on each call because it points into this very object; a stored one
  // would still point at the old buffer after a copy. It must not be used once this object is
  // gone.
  std::string_view as_str() const noexcept {
    return is_inline_ ? std::string_view(buf_, len_) : borrowed_;
  }

 private:
  ResolvedPicoString() = default;
  std::string_view borrowed_;
  // Not null-terminated when all 12 characters are used; the length is in len_.
  char buf_[pico_detail::kMaxPacked] = {};
  std::uint8_t len_ = 0;
  bool is_inline_ = false;
};

PicoString intern_pico_string(std::string_view text);
// Stops with an InvariantFailure for an id that was never handed out.
ResolvedPicoString resolve_pico_string(PicoString s);
// The view may point into `r`, so a temporary passed here must not be outlived by the result.
inline std::string_view resolved_pico_as_str(const ResolvedPicoString& r) noexcept {
  return r.as_str();
}
// Writes the text.
std::ostream& operator<<(std::ostream& os, const ResolvedPicoString& r);

// Fixed names known when the code is written: packed or from the static
// table, never the interner. Any other text is a programming error: a
// compile error in a constant expression, an InvariantFailure at run time.
[[noreturn]] void pico_constant_intern_failed(std::string_view text);
constexpr PicoString pico_constant(std::string_view text) {
  // Packing is tried before the table, and 0 means failure in both. The table's names are all too
  // long to pack, except "h5" and "h6", whose digits have no code.
  if (std::uint64_t id = pico_detail::try_pack(text)) return PicoString::from_id(id);
  if (std::uint64_t id = pico_detail::find_static(text)) return PicoString::from_id(id);
  // Not a constexpr function, so reaching this call during constant evaluation is what makes the
  // compiler reject the text.
  pico_constant_intern_failed(text);
}

}  // namespace orvel::utils

template <>
struct std::hash<orvel::utils::PicoString> {
  // Hashes the id alone, which agrees with operator== because that compares ids too.
  std::size_t operator()(orvel::utils::PicoString s) const noexcept {
    return std::hash<std::uint64_t>()(s.id());
  }
};
