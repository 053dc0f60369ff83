#include "orvel-layout/inline/hyph/hyphenate.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "inline/hyph/dictionaries.h"
#include "support/expect.h"

namespace orvel::layout {
namespace {

uint32_t read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A view of one compiled pattern blob (layout in tools/hyph-compile).
class Trie {
 public:
  explicit Trie(std::span<const unsigned char> blob) {
    support::expect(blob.size() >= 24 && std::memcmp(blob.data(), "OHY1", 4) == 0,
                    "a compiled hyphenation pattern blob");
    const unsigned char* p = blob.data() + 4;
    uint32_t nodes = read32(p), edges = read32(p + 4), values = read32(p + 8);
    exception_count_ = read32(p + 12);
    first_edge_ = p + 20;
    node_values_ = first_edge_ + 4 * (nodes + 1);
    edge_child_ = node_values_ + 4 * nodes;
    exception_offsets_ = edge_child_ + 4 * edges;
    edge_label_ = exception_offsets_ + 4 * (exception_count_ + 1);
    values_ = edge_label_ + edges;
    exceptions_ = values_ + values;
  }

  // The child of `node` along byte `b`, or 0 (the root is never a child).
  uint32_t child(uint32_t node, unsigned char b) const {
    uint32_t lo = read32(first_edge_ + 4 * node), hi = read32(first_edge_ + 4 * (node + 1));
    // Labels ascend: halve the root's and other wide nodes' edges first.
    while (hi - lo > 8) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (edge_label_[mid] <= b) lo = mid;
      else hi = mid;
    }
    for (uint32_t e = lo; e < hi; ++e) {
      unsigned char label = edge_label_[e];
      if (label == b) return read32(edge_child_ + 4 * e);
      if (label > b) break;
    }
    return 0;
  }

  // The gap values of the pattern ending at `node` (count first), or null.
  const unsigned char* values(uint32_t node) const {
    uint32_t off = read32(node_values_ + 4 * node);
    return off == 0xFFFFFFFFu ? nullptr : values_ + off;
  }

  // The breaks (counts of characters before each) of an exception word, or
  // null; the first byte is their count.
  const unsigned char* exception(std::string_view word) const {
    uint32_t lo = 0, hi = exception_count_;
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      const unsigned char* rec = exceptions_ + read32(exception_offsets_ + 4 * mid);
      std::string_view key(reinterpret_cast<const char*>(rec + 1), rec[0]);
      int c = key.compare(word);
      if (c == 0) return rec + 1 + rec[0];
      if (c < 0) lo = mid + 1;
      else hi = mid;
    }
    return nullptr;
  }

 private:
  const unsigned char* first_edge_;
  const unsigned char* node_values_;
  const unsigned char* edge_child_;
  const unsigned char* exception_offsets_;
  const unsigned char* edge_label_;
  const unsigned char* values_;
  const unsigned char* exceptions_;
  uint32_t exception_count_;
};

// Per-thread buffers, so that hyphenating allocates only while they grow.
struct Scratch {
  std::string lower;               // "." + lower-cased word + "."
  std::vector<uint32_t> starts;    // byte start of each character of `lower`, plus its end
  std::vector<uint32_t> ends;      // byte end of each character of the word
  std::vector<unsigned char> levels;  // the highest value per gap of `lower`
};

}  // namespace

void hyphenate(std::string_view word, HyphLang lang, std::vector<uint32_t>& breaks) {
  breaks.clear();
  if (word.empty()) return;
  thread_local Scratch s;
  s.lower.assign(1, '.');
  s.starts.assign(1, 0);
  s.ends.clear();

  const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
  int32_t len = static_cast<int32_t>(word.size());
  bool latin = false;
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(bytes, i, len, c);
    if (c < 0) c = 0xFFFD;
    if (s.ends.empty()) {
      UErrorCode status = U_ZERO_ERROR;
      latin = uscript_getScript(c, &status) == USCRIPT_LATIN;
    }
    s.starts.push_back(static_cast<uint32_t>(s.lower.size()));
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, u_tolower(c));
    s.lower.append(buf, static_cast<std::size_t>(n));
    s.ends.push_back(static_cast<uint32_t>(i));
  }
  const hyph::Dictionary& dict = hyph::dictionary_for(lang.index, latin);
  const std::size_t n = s.ends.size();
  if (n < static_cast<std::size_t>(dict.left_min) + dict.right_min) return;
  // A break after the m-th character is allowed for m in [lo, hi].
  const std::size_t lo = std::max<std::size_t>(dict.left_min, 1);
  const std::size_t hi = n - std::max<std::size_t>(dict.right_min, 1);
  Trie trie(dict.blob);

  const unsigned char* exc =
      trie.exception(std::string_view(s.lower).substr(1));
  if (exc) {
    // An exception is taken as written, even where it splits off fewer
    // letters than the minima allow.
    for (unsigned char i = 0; i < exc[0]; ++i) {
      std::size_t m = exc[1 + i];
      if (m >= 1 && m < n) breaks.push_back(s.ends[m - 1]);
    }
    return;
  }

  s.lower.push_back('.');
  s.starts.push_back(static_cast<uint32_t>(s.lower.size() - 1));
  s.starts.push_back(static_cast<uint32_t>(s.lower.size()));
  const std::size_t chars = n + 2;  // with both dots
  s.levels.assign(chars + 1, 0);
  for (std::size_t i = 0; i < chars; ++i) {
    uint32_t node = 0;
    for (std::size_t j = i; j < chars; ++j) {
      for (uint32_t b = s.starts[j]; b < s.starts[j + 1] && node != ~0u; ++b) {
        uint32_t next = trie.child(node, static_cast<unsigned char>(s.lower[b]));
        node = next == 0 ? ~0u : next;
      }
      if (node == ~0u) break;
      if (const unsigned char* v = trie.values(node)) {
        for (unsigned char k = 0; k < v[0]; ++k)
          s.levels[i + k] = std::max(s.levels[i + k], v[1 + k]);
      }
    }
  }
  // The gap after the m-th character of the word is gap m + 1 of the dotted word.
  for (std::size_t m = lo; m <= hi; ++m)
    if (s.levels[m + 1] % 2 == 1) breaks.push_back(s.ends[m - 1]);
}

namespace {

// The answers given before, in one flat table: a slot holds the word's
// hash, its language and where its bytes and syllable ends lie in two
// shared arenas, so a lookup hashes the word in place and builds no key.
// Open addressing with linear probing, at most half full; everything is
// forgotten at once when the table holds kRemembered words.
class RememberedBreaks {
 public:
  static constexpr std::size_t kRemembered = 16384;

  const uint32_t* find(std::string_view word, HyphLang lang, uint64_t hash,
                       std::size_t* count) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.hash == hash && s.lang == lang.index && s.word_len == word.size() &&
          std::memcmp(words_.data() + s.word, word.data(), word.size()) == 0) {
        *count = s.break_count;
        return breaks_.data() + s.breaks;
      }
    }
  }

  void add(std::string_view word, HyphLang lang, uint64_t hash, const std::vector<uint32_t>& breaks) {
    if (used_ >= kRemembered) clear();
    if (2 * (used_ + 1) > slots_.size()) grow();
    Slot s;
    s.hash = hash;
    s.word = static_cast<uint32_t>(words_.size());
    s.word_len = static_cast<uint32_t>(word.size());
    s.breaks = static_cast<uint32_t>(breaks_.size());
    s.break_count = static_cast<uint32_t>(breaks.size());
    s.lang = lang.index;
    s.used = true;
    words_.append(word);
    breaks_.insert(breaks_.end(), breaks.begin(), breaks.end());
    place(s);
    ++used_;
  }

  // Eight bytes at a time, each block mixed by a multiply and a shift; the
  // language and the length keep apart the same word in two languages and
  // words that differ only in trailing zero bytes.
  static uint64_t hash_of(std::string_view word, HyphLang lang) {
    auto mix = [](uint64_t h, uint64_t v) {
      h = (h ^ v) * 0x9E3779B97F4A7C15ull;
      return h ^ (h >> 29);
    };
    uint64_t h = mix(0x243F6A8885A308D3ull, (uint64_t{lang.index} << 32) | word.size());
    std::size_t i = 0;
    for (; i + 8 <= word.size(); i += 8) {
      uint64_t v;
      std::memcpy(&v, word.data() + i, 8);
      h = mix(h, v);
    }
    if (i < word.size()) {
      // Gathered in a register: bytes copied into a zeroed word and read
      // back whole stalled the load.
      uint64_t v = 0;
      for (std::size_t k = i; k < word.size(); ++k)
        v |= uint64_t{static_cast<unsigned char>(word[k])} << (8 * (k - i));
      h = mix(h, v);
    }
    return h;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t word = 0, word_len = 0;
    uint32_t breaks = 0, break_count = 0;
    uint8_t lang = 0;
    bool used = false;
  };

  void place(const Slot& s) {
    std::size_t i = s.hash & (slots_.size() - 1);
    while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = s;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 256 : 2 * old.size(), Slot{});
    for (const Slot& s : old)
      if (s.used) place(s);
  }

  void clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    words_.clear();
    breaks_.clear();
    used_ = 0;
  }

  std::vector<Slot> slots_;
  std::string words_;
  std::vector<uint32_t> breaks_;
  std::size_t used_ = 0;
};

}  // namespace

void hyphenate_remembered(std::string_view word, HyphLang lang, std::vector<uint32_t>& breaks) {
  // A word of fewer characters than its dictionary's two minima has no
  // breaks, exceptions included; its bytes bound its characters, and an
  // ASCII first character is Latin exactly when it is a letter. Short words
  // are a good part of prose, so they are answered before the memory.
  if (!word.empty() && static_cast<unsigned char>(word[0]) < 0x80) {
    const bool latin = (word[0] | 0x20) >= 'a' && (word[0] | 0x20) <= 'z';
    const hyph::Dictionary& dict = hyph::dictionary_for(lang.index, latin);
    if (word.size() < std::size_t{dict.left_min} + dict.right_min) {
      breaks.clear();
      return;
    }
  }
  thread_local RememberedBreaks memory;
  const uint64_t hash = RememberedBreaks::hash_of(word, lang);
  std::size_t count = 0;
  if (const uint32_t* known = memory.find(word, lang, hash, &count)) {
    breaks.assign(known, known + count);
    return;
  }
  hyphenate(word, lang, breaks);
  memory.add(word, lang, hash, breaks);
}

}  // namespace orvel::layout
