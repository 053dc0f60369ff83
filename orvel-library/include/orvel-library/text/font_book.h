// FontBook: the faces a compile may use, and the two questions layout asks
// of them.
//
//   Rc<const FontBook> book = FontBook::build(std::move(infos));
//   std::optional<size_t> i = font_book_select(*book, "liberation serif", variant);
//   std::optional<size_t> j = font_book_select_fallback(*book, &book->info(*i), variant, "ж");
//
// A face is named by its position in `infos` (the face index). `families`
// maps each family name, lower-cased, to its faces in the order they were
// added. The book is immutable once built and is shared read-only between
// threads; the queries take no locks and allocate nothing (the words of
// every family are split once, when the book is built; only a `like` that is
// not one of the book's own faces has its words split per query). Ties keep
// the earliest face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/text/font_info.h"

namespace orvel::library {

struct VariantDistance {
  uint16_t style = 0;
  double stretch = 0;
  uint16_t weight = 0;
  friend bool operator==(const VariantDistance&, const VariantDistance&) = default;
};

VariantDistance variant_distance(const FontInfo& info, const FontVariant& request);

class FontBook : public RcObject {
 public:
  struct Family {
    std::string name;  // lower-cased
    std::vector<uint32_t> faces;
  };

  static Rc<const FontBook> build(std::vector<FontInfo> infos);

  const std::vector<FontInfo>& infos() const { return infos_; }
  const FontInfo& info(size_t face) const { return infos_[face]; }
  // Sorted by name (bytewise).
  const std::vector<Family>& families() const { return families_; }
  const Family* family(std::string_view lower_name) const;

  // Whether a face covers a code point, by binary search over the runs'
  // cumulative starts.
  bool covers(size_t face, char32_t c) const;

  // A span of a family name: one of the words resemblance counts.
  struct Word {
    uint32_t offset = 0, length = 0;
  };
  std::span<const Word> family_words(size_t face) const;

 private:
  FontBook() = default;
  std::vector<FontInfo> infos_;
  std::vector<Family> families_;
  // Per face, the start of each coverage run and the total, in 64 bits.
  std::vector<uint64_t> run_starts_;
  std::vector<size_t> run_begin_;  // per face, plus one end entry
  std::vector<Word> words_;
  std::vector<size_t> word_begin_;  // per face, plus one end entry
};

// The words of a family name: the segments between word boundaries that
// hold at least one letter or digit.
std::vector<FontBook::Word> split_family_words(std::string_view family);

std::optional<size_t> font_book_select(const FontBook& book, std::string_view family,
                                       const FontVariant& variant);

// The face that best shows `text`'s first character that is neither white
// space nor default-ignorable, preferring faces that resemble `like`.
std::optional<size_t> font_book_select_fallback(const FontBook& book, const FontInfo* like,
                                                const FontVariant& variant, std::string_view text);

}  // namespace orvel::library
