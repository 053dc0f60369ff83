/*
 * Generates placeholder text by a random walk over the words of a fixed source. The source is
 * split once into a ring of words, and positions that start the same pair of words are grouped;
 * from a position the walk jumps to a random member of its group and steps one on. The generator
 * starts from a fixed seed, so a given count yields the same text on every call. The script
 * function checks the count in its cast before any text is built, and the text builder then adds
 * spacing, capitals and the final period.
 */
#include "orvel-library/text/lorem.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/text/case.h"

namespace orvel::library {

namespace {

// The placeholder paragraph and the passage of Cicero's "De finibus bonorum
// et malorum" (1.10.32) it was made from; both are in the public domain.
constexpr std::string_view kSource =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
    "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
    "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure "
    "dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. "
    "Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit "
    "anim id est laborum. "
    "Sed ut perspiciatis, unde omnis iste natus error sit voluptatem accusantium doloremque "
    "laudantium, totam rem aperiam eaque ipsa, quae ab illo inventore veritatis et quasi "
    "architecto beatae vitae dicta sunt, explicabo. Nemo enim ipsam voluptatem, quia voluptas "
    "sit, aspernatur aut odit aut fugit, sed quia consequuntur magni dolores eos, qui ratione "
    "voluptatem sequi nesciunt, neque porro quisquam est, qui dolorem ipsum, quia dolor sit "
    "amet, consectetur, adipisci velit, sed quia non numquam eius modi tempora incidunt, ut "
    "labore et dolore magnam aliquam quaerat voluptatem. Ut enim ad minima veniam, quis "
    "nostrum exercitationem ullam corporis suscipit laboriosam, nisi ut aliquid ex ea commodi "
    "consequatur? Quis autem vel eum iure reprehenderit, qui in ea voluptate velit esse, quam "
    "nihil molestiae consequatur, vel illum, qui dolorem eum fugiat, quo voluptas nulla "
    "pariatur? -- At vero eos et accusamus et iusto odio dignissimos ducimus, qui blanditiis "
    "praesentium voluptatum deleniti atque corrupti, quos dolores et quas molestias excepturi "
    "sint, obcaecati cupiditate non provident, similique sunt in culpa, qui officia deserunt "
    "mollitia animi, id est laborum et dolorum fuga. Et harum quidem rerum facilis est et "
    "expedita distinctio. Nam libero tempore, cum soluta nobis est eligendi optio, cumque nihil "
    "impedit, quo minus id, quod maxime placeat facere possimus, omnis voluptas assumenda est, "
    "omnis dolor repellendus. Temporibus autem quibusdam et aut officiis debitis aut rerum "
    "necessitatibus saepe eveniet, ut et voluptates repudiandae sint et molestiae non "
    "recusandae. Itaque earum rerum hic tenetur a sapiente delectus, ut aut reiciendis "
    "voluptatibus maiores alias consequatur aut perferendis doloribus asperiores repellat.";

// A small generator whose state advances by a constant and is then mixed into the output. The
// arithmetic relies on unsigned wrap-around modulo 2^64, so the sequence is the same on every
// platform.
class SplitMix64 {
 public:
  explicit SplitMix64(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

// The second-order chain over the source's words, read as a ring so that
// every pair has a successor. The walk stands on a position p, the pair
// (p, p + 1); its successors are the words that follow any occurrence of
// the same two words, so the next position is one past a random such
// occurrence.
class WordChain {
 public:
  // Words are split at spaces and keep their punctuation, so "amet," and "amet" count as different
  // words when pairs are compared.
  WordChain() {
    size_t start = 0;
    while (start < kSource.size()) {
      size_t end = kSource.find(' ', start);
      if (end == std::string_view::npos) end = kSource.size();
      // The test drops the empty word that two spaces in a row would give.
      if (end > start) words_.push_back(kSource.substr(start, end - start));
      start = end + 1;
    }
    const size_t n = words_.size();
    std::unordered_map<std::string, uint32_t> groups;
    group_of_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      // No word contains a space, so the joined key stands for exactly one pair.
      std::string key(words_[i]);
      key += ' ';
      key += words_[(i + 1) % n];
      // The group number is the size of members_ before the new group is added, so it is also the
      // index at which the next line puts that group.
      auto [it, fresh] = groups.emplace(std::move(key), static_cast<uint32_t>(members_.size()));
      if (fresh) members_.emplace_back();
      group_of_[i] = it->second;
      members_[it->second].push_back(static_cast<uint32_t>(i));
    }
  }

  // Hands out the walk's words from "Lorem" "ipsum" on while `emit` asks
  // for more.
  template <class Emit>
  void walk(Emit&& emit) const {
    SplitMix64 rng(0x4c6f72656d497073ULL);
    const size_t n = words_.size();
    size_t p = 0;
    while (emit(words_[p])) {
      const auto& same = members_[group_of_[p]];
      // The group holds at least p itself, so the modulo never divides by zero. For example, "et
      // dolore" occurs twice in the source, followed once by "magna" and once by "magnam"; from
      // either place the walk may land on either "dolore" and go on from there.
      p = (same[rng.next() % same.size()] + 1) % n;
    }
  }

 private:
  // Views into kSource, which has static storage, so they stay valid as long as the chain does.
  std::vector<std::string_view> words_;
  std::vector<uint32_t> group_of_;              // position -> its pair's group
  std::vector<std::vector<uint32_t>> members_;  // group -> positions of the pair
};

const WordChain& blind_text_chain() {
  static const WordChain chain;
  return chain;
}

bool ends_sentence(const std::string& s) {
  return !s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == '?');
}

// Bytes of a multi-byte character fail this test whether char is signed or not, so trimming cannot
// cut such a character apart.
bool is_ascii_punct(char c) {
  return c > 0x20 && c < 0x7f && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                   (c >= 'A' && c <= 'Z'));
}

// A count of words, at most kMaxBlindTextWords.
struct BlindTextCount {
  uint64_t v = 0;
};

}  // namespace

template <>
struct Cast<BlindTextCount> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<BlindTextCount> cast(Value v) {
    LW_TRY(uint64_t n, usize_from_value(v));
    // The limit also bounds the reservation in generate_blind_text to 8,000,000 bytes.
    if (n > kMaxBlindTextWords)
      return support::err(error_from_message("number must be at most 1000000"));
    return BlindTextCount{n};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};

std::string generate_blind_text(uint64_t words) {
  std::string out;
  // The walk emits a word before it can stop, so zero must be handled here; the result is empty,
  // without a period.
  if (words == 0) return out;
  out.reserve(words * 8);
  uint64_t written = 0;
  bool capitalise = false;
  blind_text_chain().walk([&](std::string_view token) {
    if (written > 0) out += ' ';
    if (token == "--") {
      out += "\u2013";  // a dash is no word: it neither counts nor ends a sentence
      // Returning early leaves `capitalise` as it was: in "pariatur? -- At" the question mark
      // still applies to the word after the dash. As the count is unchanged too, the text cannot
      // end on a dash.
      return true;
    }
    if (capitalise) {
      // Finds the end of the first UTF-8 character by skipping continuation bytes (10xxxxxx), so
      // that the whole character is uppercased.
      size_t first = 1;
      while (first < token.size() && (static_cast<unsigned char>(token[first]) & 0xC0) == 0x80)
        ++first;
      out += case_convert(token.substr(0, first), LetterCase::Upper);
      out += token.substr(first);
    } else {
      out += token;
    }
    capitalise = ends_sentence(out);
    // Counts the word just written and stops the walk once the requested number is reached.
    return ++written < words;
  });
  // A cut inside a sentence may leave a comma at the end. Five words give "Lorem ipsum dolor sit
  // amet,", which becomes "Lorem ipsum dolor sit amet."; text that already ends a sentence is left
  // alone.
  if (!ends_sentence(out)) {
    while (!out.empty() && is_ascii_punct(out.back())) out.pop_back();
    out += '.';
  }
  return out;
}

namespace {

struct Lorem {
  static constexpr std::string_view kKeywords[] = {"Blind Text"};
  static constexpr NativeInfo info{.name = "lorem",
                                   .title = "Lorem",
                                   .docs = "Creates blind text.",
                                   .qualified_name = "lorem",
                                   .source_file = "text/lorem",
                                   .keywords = kKeywords};
  static auto params() {
    return std::tuple{
        Positional<BlindTextCount>{"words", "The length of the blind text in words."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, BlindTextCount words) {
    return Value::str(Str(generate_blind_text(words.v)));
  }
};

}  // namespace

const FunctionRecord& lorem_function() { return native_record<Lorem>(); }

}  // namespace orvel::library
