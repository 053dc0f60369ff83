/*
 * Indexes the known font faces and picks the best one for a request. FontBook::build flattens the
 * coverage runs and family words of the faces into shared arrays and groups the faces by lowercase
 * family name. font_book_select ranks the faces of one family by their distance from the wanted
 * variant. font_book_select_fallback searches the whole book for faces that cover the text's first
 * deciding character and prefers those resembling a given font, with the variant distance as
 * tie-breaker. On a complete tie the face added first wins.
 */
#include "orvel-library/text/font_book.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "lw-text/case_folding.h"

namespace orvel::library {

namespace {

// Gives 0 for a match, 1 between italic and oblique and 2 between upright and slanted. Axes can
// only improve requests for a slanted style; an upright request keeps the distance of the face's
// own style.
uint16_t style_distance(const FontInfo& info, FontStyle req, const VariationAxes& axes) {
  const FontStyle own = info.variant.style;
  uint16_t d = own == req ? 0 : (own != FontStyle::Normal && req != FontStyle::Normal) ? 1 : 2;
  if (axes.ital) {
    if (req == FontStyle::Italic) d = 0;
    else if (req == FontStyle::Oblique) d = own == FontStyle::Oblique ? 0 : 1;
  }
  if (axes.slnt) {
    // Comes after the italic axis and uses min, so a 0 already reached for an italic request is
    // not raised to 1.
    if (req == FontStyle::Oblique) d = 0;
    else if (req == FontStyle::Italic) d = std::min<uint16_t>(d, 1);
  }
  return d;
}

// A wdth axis value (a percentage) as a stretch in thousandths. A NaN, which
// only a hand-made axis can hold, counts as the narrowest.
uint16_t width_as_stretch(float percent) {
  double r = static_cast<double>(percent) / 100.0;
  // Written as a negated comparison so that NaN takes this branch too. For example, 75 percent
  // gives 750, 40 gives 500 and 300 gives 2000.
  if (!(r >= 0.5)) r = 0.5;
  if (r > 2.0) r = 2.0;
  return static_cast<uint16_t>(r * 1000.0);
}

// Distance in whole ratios, not thousandths. With an axis from 75 to 125 percent, a request of
// 1000 gives 0 and one of 1500 gives 0.25.
double stretch_distance(const FontInfo& info, uint16_t req, const VariationAxes& axes) {
  auto diff = [](uint16_t a, uint16_t b) { return std::fabs(a / 1000.0 - b / 1000.0); };
  if (!axes.wdth) return diff(info.variant.stretch, req);
  const uint16_t min = width_as_stretch(axes.wdth->min);
  const uint16_t max = width_as_stretch(axes.wdth->max);
  if (req < min) return diff(min, req);
  if (req < max) return 0;
  return diff(req, max);
}

// Truncates and limits an axis value to 100 through 900; 350.9 becomes 350. NaN fails the
// comparison and becomes 100, before the integer cast that would be undefined for it.
uint16_t axis_weight(float v) {
  double w = std::trunc(static_cast<double>(v));
  if (!(w >= 100)) w = 100;
  if (w > 900) w = 900;
  return static_cast<uint16_t>(w);
}

// A fixed face of weight 400 is 100 away from a request for 500. With an axis from 100 to 700,
// that request gives 0 and one for 900 gives 200.
uint16_t weight_distance(const FontInfo& info, uint16_t req, const VariationAxes& axes) {
  if (!axes.wght) {
    const uint16_t own = info.variant.weight;
    return own > req ? own - req : req - own;
  }
  const uint16_t min = axis_weight(axes.wght->min);
  const uint16_t max = axis_weight(axes.wght->max);
  if (req < min) return min - req;
  if (req < max) return 0;
  return req - max;
}

bool is_variable(const FontInfo& info) { return (info.flags & kFontVariable) != 0; }

// Negative when candidate `a` is better than `b`, positive when worse.
int compare_variant(const VariantDistance& a, bool a_variable, const VariantDistance& b,
                    bool b_variable) {
  // Strictly ranked: a closer style beats any gain in stretch or weight. The variable flag matters
  // only when all three distances are equal, and then favours the variable face.
  if (a.style != b.style) return a.style < b.style ? -1 : 1;
  if (a.stretch != b.stretch) return a.stretch < b.stretch ? -1 : 1;
  if (a.weight != b.weight) return a.weight < b.weight ? -1 : 1;
  if (a_variable != b_variable) return a_variable ? -1 : 1;
  return 0;
}

// A character that decides nothing: White_Space or
// Default_Ignorable_Code_Point.
bool is_skipped(UChar32 c) {
  // Shortcut for ASCII, where tab to carriage return and space are the only characters with either
  // property.
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) ||
         u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Finds the first character that is not skipped; nothing is returned for empty text or text made
// up of skipped characters alone.
std::optional<char32_t> deciding_char(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  for (int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    // A malformed sequence decodes as negative and counts as the replacement character, so it does
    // decide and is not passed over.
    if (c < 0) c = 0xFFFD;
    if (!is_skipped(c)) return static_cast<char32_t>(c);
  }
  return std::nullopt;
}

struct BreakIteratorClose {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// Counts equal words from the start and stops at the first difference: "Noto Sans" and "Noto
// Serif" share one. The comparison is byte for byte, so case matters, and the offsets must belong
// to the string they are passed with.
size_t shared_leading_words(std::string_view a, std::span<const FontBook::Word> aw, std::string_view b,
                            std::span<const FontBook::Word> bw) {
  size_t n = 0;
  while (n < aw.size() && n < bw.size() &&
         a.substr(aw[n].offset, aw[n].length) == b.substr(bw[n].offset, bw[n].length))
    ++n;
  return n;
}

}  // namespace

VariantDistance variant_distance(const FontInfo& info, const FontVariant& request) {
  const VariationAxes axes = find_variation_axes(info.axes);
  return {style_distance(info, request.style, axes), stretch_distance(info, request.stretch, axes),
          weight_distance(info, request.weight, axes)};
}

// Splits a family name at ICU word boundaries and keeps the segments with a letter or digit, as
// byte ranges into the name. "Noto Sans CJK" gives (0, 4), (5, 4) and (10, 3); the spaces are
// dropped. An ICU failure yields an empty list.
std::vector<FontBook::Word> split_family_words(std::string_view family) {
  std::vector<FontBook::Word> words;
  // Opened once per thread and reused, since a break iterator carries the current text and
  // position and cannot serve two threads at the same time.
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorClose> breaker = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, BreakIteratorClose>(U_SUCCESS(status) ? it : nullptr);
  }();
  if (!breaker || family.size() > INT32_MAX) return words;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, family.data(), static_cast<int64_t>(family.size()), &status);
  ubrk_setUText(breaker.get(), ut, &status);
  if (U_FAILURE(status)) {
    utext_close(ut);
    return words;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(family.data());
  // Offsets of a UTF-8 UText are byte offsets.
  for (int32_t start = ubrk_first(breaker.get()), end = ubrk_next(breaker.get()); end != UBRK_DONE;
       start = end, end = ubrk_next(breaker.get())) {
    bool wordlike = false;
    for (int32_t i = start; i < end && !wordlike;) {
      UChar32 c = 0;
      U8_NEXT(s, i, end, c);
      // Malformed bytes decode as negative and do not make a segment a word.
      wordlike = c >= 0 && u_isalnum(c);
    }
    if (wordlike)
      words.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
  }
  // The iterator keeps a view of the text: point it at nothing before the
  // family goes away.
  static const UChar kEmpty[1] = {0};
  ubrk_setText(breaker.get(), kEmpty, 0, &status);
  utext_close(ut);
  return words;
}

Rc<const FontBook> FontBook::build(std::vector<FontInfo> infos) {
  Rc<FontBook> book(new FontBook());
  book->infos_ = std::move(infos);
  std::vector<std::pair<std::string, uint32_t>> keyed;
  keyed.reserve(book->infos_.size());
  for (size_t i = 0; i < book->infos_.size(); ++i) {
    const FontInfo& info = book->infos_[i];
    keyed.emplace_back(lw::text::to_lower(info.family), static_cast<uint32_t>(i));

    // Marks where this face's entries begin in the shared array. Runs alternate between uncovered
    // and covered, starting with uncovered, and are stored as start positions: runs 65 and 26
    // become 0, 65 and 91. The sum is 64 bits wide so that adding 32-bit runs does not wrap.
    book->run_begin_.push_back(book->run_starts_.size());
    uint64_t start = 0;
    for (uint32_t run : info.coverage.runs) {
      book->run_starts_.push_back(start);
      start += run;
    }
    book->run_starts_.push_back(start);

    book->word_begin_.push_back(book->words_.size());
    for (const Word& w : split_family_words(info.family)) book->words_.push_back(w);
  }
  // One closing entry for each begin array, so that face + 1 is a valid index for the last face as
  // well.
  book->run_begin_.push_back(book->run_starts_.size());
  book->word_begin_.push_back(book->words_.size());

  // A stable sort keeps each family's faces in the order they were added.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [name, face] : keyed) {
    // Equal names are neighbours after the sort, so comparing with the last family is enough. The
    // name is moved only when it opens a new family, after the comparison has read it.
    if (book->families_.empty() || book->families_.back().name != name)
      book->families_.push_back({std::move(name), {}});
    book->families_.back().faces.push_back(face);
  }
  return Rc<const FontBook>(std::move(book));
}

// Binary search over the sorted families. The name must already be lowercase, as the stored names
// are; the pointer refers into the book.
const FontBook::Family* FontBook::family(std::string_view lower_name) const {
  auto it = std::lower_bound(families_.begin(), families_.end(), lower_name,
                             [](const Family& f, std::string_view n) { return f.name < n; });
  return it != families_.end() && it->name == lower_name ? &*it : nullptr;
}

// The face must be a valid index. With starts 0, 65 and 91, character 70 falls in run 1, which is
// odd and therefore covered, while 30 falls in run 0 and is not.
bool FontBook::covers(size_t face, char32_t c) const {
  // starts[i] is where run i begins; the last entry is the end of all runs.
  const uint64_t* first = run_starts_.data() + run_begin_[face];
  const uint64_t* last = run_starts_.data() + run_begin_[face + 1];
  const uint64_t* after = std::upper_bound(first, last, uint64_t{c});
  if (after == first || after == last) return false;  // past the end of the runs
  return (after - first - 1) % 2 == 1;
}

// The span points into the book's own array, and its offsets refer to that face's family string.
std::span<const FontBook::Word> FontBook::family_words(size_t face) const {
  return {words_.data() + word_begin_[face], word_begin_[face + 1] - word_begin_[face]};
}

std::optional<size_t> font_book_select(const FontBook& book, std::string_view family,
                                       const FontVariant& variant) {
  const FontBook::Family* f = book.family(family);
  if (!f) return std::nullopt;
  std::optional<size_t> best;
  VariantDistance best_d;
  bool best_variable = false;
  for (uint32_t face : f->faces) {
    const FontInfo& info = book.info(face);
    const VariantDistance d = variant_distance(info, variant);
    // Only a strictly better face replaces the current one, so ties go to the face added earlier.
    if (!best || compare_variant(d, is_variable(info), best_d, best_variable) < 0) {
      best = face;
      best_d = d;
      best_variable = is_variable(info);
    }
  }
  return best;
}

namespace {

// How close a candidate is to the wanted font. Without one, the defaults stay equal for all
// candidates and the variant distance decides alone.
struct Resemblance {
  bool same_monospace = false;
  bool same_serif = false;
  size_t shared_words = 0;
  size_t family_length = 0;
};

// Negative when `a` resembles `like` more than `b` does.
int compare_resemblance(const Resemblance& a, const Resemblance& b) {
  if (a.same_monospace != b.same_monospace) return a.same_monospace ? -1 : 1;
  if (a.same_serif != b.same_serif) return a.same_serif ? -1 : 1;
  if (a.shared_words != b.shared_words) return a.shared_words > b.shared_words ? -1 : 1;
  if (a.family_length != b.family_length) return a.family_length < b.family_length ? -1 : 1;
  return 0;
}

}  // namespace

std::optional<size_t> font_book_select_fallback(const FontBook& book, const FontInfo* like,
                                                const FontVariant& variant, std::string_view text) {
  const std::optional<char32_t> c = deciding_char(text);
  if (!c) return std::nullopt;

  // The words of `like`: precomputed when it is one of the book's faces.
  std::span<const FontBook::Word> like_words;
  // Declared outside the branch because like_words may point into it for the rest of the function.
  std::vector<FontBook::Word> own_words;
  if (like) {
    const FontInfo* infos = book.infos().data();
    // Recognises a face of the book by its address, not its content; a copied FontInfo takes the
    // other branch and is split afresh.
    if (like >= infos && like < infos + book.infos().size()) {
      like_words = book.family_words(static_cast<size_t>(like - infos));
    } else {
      own_words = split_family_words(like->family);
      like_words = own_words;
    }
  }

  std::optional<size_t> best;
  Resemblance best_r;
  VariantDistance best_d;
  bool best_variable = false;
  for (size_t face = 0; face < book.infos().size(); ++face) {
    if (!book.covers(face, *c)) continue;
    const FontInfo& info = book.info(face);
    Resemblance r;
    if (like) {
      r.same_monospace = (info.flags & kFontMonospace) == (like->flags & kFontMonospace);
      r.same_serif = (info.flags & kFontSerif) == (like->flags & kFontSerif);
      r.shared_words =
          shared_leading_words(info.family, book.family_words(face), like->family, like_words);
      r.family_length = info.family.size();
    }
    const VariantDistance d = variant_distance(info, variant);
    // The first covering face is accepted unconditionally, as there is nothing yet to compare it
    // with. Later ones need a better resemblance, or an equal one and a better variant.
    int cmp = best ? compare_resemblance(r, best_r) : -1;
    if (cmp == 0) cmp = compare_variant(d, is_variable(info), best_d, best_variable);
    if (cmp < 0) {
      best = face;
      best_r = r;
      best_d = d;
      best_variable = is_variable(info);
    }
  }
  return best;
}

}  // namespace orvel::library
