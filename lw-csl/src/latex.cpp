// LaTeX text of BibLaTeX fields decoded into rich text, and name lists
// split into names. Groups are kept on an explicit stack, so nesting costs
// heap, never stack.
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>

#include "latex.h"
#include "lw-csl/biblatex.h"

namespace lw::csl {
namespace {

// ASCII alone counts as a letter, whatever the C locale, so a byte of a multi-byte UTF-8 character
// never extends a command name.
bool latex_is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool latex_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Pairs a command name, without its backslash, with the mark that compose appends to the base
// character.
struct Accent {
  std::string_view command;
  std::string_view mark;  // the combining character in UTF-8
};
constexpr Accent kAccents[] = {
    {"'", "\u0301"}, {"`", "\u0300"}, {"^", "\u0302"}, {"\"", "\u0308"}, {"~", "\u0303"},
    {"=", "\u0304"}, {".", "\u0307"}, {"u", "\u0306"}, {"v", "\u030c"}, {"H", "\u030b"},
    {"c", "\u0327"}, {"d", "\u0323"}, {"b", "\u0331"}, {"r", "\u030a"}, {"k", "\u0328"},
};

struct Symbol {
  std::string_view command, text;
};
constexpr Symbol kSymbols[] = {
    {"AA", "\u00c5"},  {"AE", "\u00c6"},   {"L", "\u0141"},          {"O", "\u00d8"},
    {"OE", "\u0152"},  {"P", "\u00b6"},    {"S", "\u00a7"},          {"aa", "\u00e5"},
    {"ae", "\u00e6"},  {"copyright", "\u00a9"}, {"dag", "\u2020"},   {"ddag", "\u2021"},
    {"dots", "\u2026"}, {"i", "\u0131"},   {"j", "\u0237"},          {"l", "\u0142"},
    {"ldots", "\u2026"}, {"o", "\u00f8"},  {"oe", "\u0153"},         {"pounds", "\u00a3"},
    {"ss", "\u00df"},  {"textemdash", "\u2014"}, {"textendash", "\u2013"},
};

struct Format {
  std::string_view command;
  SpanStyle style;
};
constexpr Format kFormats[] = {
    {"emph", SpanStyle::Italic},         {"textit", SpanStyle::Italic},
    {"textbf", SpanStyle::Bold},         {"textsc", SpanStyle::SmallCaps},
    {"textsuperscript", SpanStyle::Superscript}, {"textsubscript", SpanStyle::Subscript},
};

const Accent* find_accent(std::string_view name) {
  for (const Accent& a : kAccents)
    if (a.command == name) return &a;
  return nullptr;
}

// A base character and a combining mark, composed where Unicode has the
// precomposed letter.
std::string compose(std::string_view base, std::string_view mark) {
  // The mark has to follow its base: "e" and U+0301 join and normalize to U+00E9. If ICU reports
  // an error, the joined pair is returned uncomposed.
  std::string joined = std::string(base) + std::string(mark);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return joined;
  icu::UnicodeString composed = nfc->normalize(icu::UnicodeString::fromUTF8(joined), status);
  if (U_FAILURE(status)) return joined;
  std::string out;
  composed.toUTF8String(out);
  return out;
}

// Decodes one string in a single pass. The helpers share the cursor pos_ and each moves it past
// what it consumes, while text_ collects the text together with its chunks and spans. An instance
// serves one run, since a successful run moves text_ out.
class Decoder {
 public:
  explicit Decoder(std::string_view raw) : raw_(raw) {}

  // Fails when command() does: on a backslash at the very end or an accent without a usable
  // argument. The output is then left untouched, so callers can fall back to the raw string.
  bool run(RichText& out) {
    while (pos_ < raw_.size()) {
      char c = raw_[pos_];
      if (latex_is_space(c)) {
        // Whitespace is noted here and written just before the next output. A run of it therefore
        // becomes one space, and leading or trailing whitespace disappears.
        pending_space_ = true;
        ++pos_;
      } else if (c == '{') {
        // A bare brace group protects its content from case changes, so it is recorded as a NoCase
        // span.
        open(SpanStyle::NoCase);
        ++pos_;
      } else if (c == '}') {
        close();
        ++pos_;
      } else if (c == '\\') {
        if (!command()) return false;
      } else if (c == '$') {
        math();
      } else if (c == '~') {
        emit(ChunkKind::Plain, "\u00a0");
        ++pos_;
      } else if (c == '-' && raw_.substr(pos_, 3) == "---") {
        // The three-hyphen test comes before the two-hyphen one; the other way round, "---" would
        // turn into an en dash and a hyphen.
        emit(ChunkKind::Plain, "\u2014");
        pos_ += 3;
      } else if (c == '-' && raw_.substr(pos_, 2) == "--") {
        emit(ChunkKind::Plain, "\u2013");
        pos_ += 2;
      } else {
        // The current byte is taken without a test, so a lone "-" still moves the cursor. "a-b" is
        // emitted as "a" and then "-b", and both land in one Plain chunk.
        std::size_t end = pos_ + 1;
        while (end < raw_.size() && !is_special(raw_[end])) ++end;
        emit(ChunkKind::Plain, raw_.substr(pos_, end - pos_));
        pos_ = end;
      }
    }
    while (!groups_.empty()) close();
    // Empty spans, such as the one from "{}", wait until all groups are closed: groups_ holds
    // indexes into spans, and an earlier erase would shift them.
    std::erase_if(text_.spans, [](const TextSpan& s) { return s.end <= s.start; });
    out = std::move(text_);
    return true;
  }

 private:
  static bool is_special(char c) {
    return latex_is_space(c) || c == '{' || c == '}' || c == '\\' || c == '$' || c == '~' || c == '-';
  }

  void flush_space() {
    if (pending_space_ && !text_.text.empty()) append(ChunkKind::Plain, " ");
    pending_space_ = false;
  }

  void append(ChunkKind kind, std::string_view s) {
    auto at = static_cast<std::uint32_t>(text_.text.size());
    // A new chunk starts where the text ends at that moment, so chunks cover the text in order
    // without gaps. Neighbouring output of the same kind extends the last chunk.
    if (text_.chunks.empty() || text_.chunks.back().kind != kind) text_.chunks.push_back({kind, at, at});
    text_.text.append(s);
    text_.chunks.back().end = static_cast<std::uint32_t>(text_.text.size());
  }

  void emit(ChunkKind kind, std::string_view s) {
    flush_space();
    append(kind, s);
  }

  void open(SpanStyle style) {
    // The space is written before the offset is read, which keeps it outside the span: in "a {B}"
    // the span covers 2 to 3. Spans are added as groups open, so they stay ordered by start, as
    // RichText::with_marks needs.
    flush_space();
    auto at = static_cast<std::uint32_t>(text_.text.size());
    groups_.push_back(text_.spans.size());
    text_.spans.push_back({style, at, at});
  }

  void close() {
    if (groups_.empty()) return;  // an unbalanced brace closes nothing
    // A pending space is not flushed here, so "{a }b" closes its span at 1 and the space falls
    // after it.
    text_.spans[groups_.back()].end = static_cast<std::uint32_t>(text_.text.size());
    groups_.pop_back();
  }

  void math() {
    // A backslash skips the byte after it, so "\$" does not end the formula. The step of two can
    // pass the end of the input, hence the ">=" below.
    std::size_t end = pos_ + 1;
    while (end < raw_.size() && raw_[end] != '$') end += raw_[end] == '\\' ? 2 : 1;
    if (end >= raw_.size()) {  // an unclosed "$" is a dollar sign
      emit(ChunkKind::Plain, "$");
      ++pos_;
      return;
    }
    // The formula is copied without decoding, so its commands and braces survive as written.
    emit(ChunkKind::Math, raw_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
  }

  void skip_spaces() {
    while (pos_ < raw_.size() && latex_is_space(raw_[pos_])) ++pos_;
  }

  // The argument of an accent: one character, a command such as \i, or a
  // braced group holding one of these.
  bool accent_argument(std::string& base) {
    skip_spaces();
    // A closing brace here belongs to a group around the accent, so it is not consumed.
    if (pos_ >= raw_.size() || raw_[pos_] == '}') return false;
    bool braced = raw_[pos_] == '{';
    if (braced) {
      ++pos_;
      skip_spaces();
    }
    if (pos_ >= raw_.size()) return false;
    if (raw_[pos_] == '\\') {
      std::size_t start = ++pos_;
      while (pos_ < raw_.size() && latex_is_letter(raw_[pos_])) ++pos_;
      std::string_view name = raw_.substr(start, pos_ - start);
      // The dotted letters are used because Unicode composes "i" with an acute accent into one
      // character but has no such form for the dotless i. Another command as the argument fails
      // the decode.
      base = name == "i" ? "i" : name == "j" ? "j" : "";
      if (base.empty()) return false;
    } else if (raw_[pos_] == '}') {
      base.clear();  // an accent over nothing: the mark alone
    } else {
      std::size_t len = 1;
      auto lead = static_cast<unsigned char>(raw_[pos_]);
      // The UTF-8 lead byte gives the length, so 0xc3 takes two bytes as one base character. The
      // min below keeps a cut-off sequence inside the input.
      if (lead >= 0xf0) len = 4;
      else if (lead >= 0xe0) len = 3;
      else if (lead >= 0xc0) len = 2;
      len = std::min(len, raw_.size() - pos_);
      base = std::string(raw_.substr(pos_, len));
      pos_ += len;
    }
    if (braced) {
      skip_spaces();
      // More than one character in the group, as in "\'{ab}", fails here, and that gives up the
      // decode of the whole string.
      if (pos_ >= raw_.size() || raw_[pos_] != '}') return false;
      ++pos_;
    }
    return true;
  }

  bool command() {
    std::size_t start = ++pos_;
    if (pos_ >= raw_.size()) return false;
    std::string_view name;
    if (latex_is_letter(raw_[pos_])) {
      while (pos_ < raw_.size() && latex_is_letter(raw_[pos_])) ++pos_;
      name = raw_.substr(start, pos_ - start);
    } else {
      name = raw_.substr(start, 1);
      ++pos_;
    }
    if (const Accent* accent = find_accent(name)) {
      std::string base;
      if (!accent_argument(base)) return false;
      emit(ChunkKind::Plain, compose(base, accent->mark));
      return true;
    }
    if (!latex_is_letter(name[0])) {
      // Escaped characters stand for themselves, and the spacing commands join the pending space,
      // so they collapse with blanks around them. "\-" and "\/" print nothing, and other
      // non-letter commands stay verbatim with their backslash.
      static constexpr std::string_view kEscaped = "&%$#_{}";
      if (kEscaped.find(name[0]) != std::string_view::npos) emit(ChunkKind::Plain, name);
      else if (name == "\\" || name == " " || name == ",") pending_space_ = true;
      else if (name != "-" && name != "/") emit(ChunkKind::Verbatim, raw_.substr(start - 1, 2));
      return true;
    }
    std::size_t after_name = pos_;
    skip_spaces();  // a letter command swallows the spaces after it
    for (const Format& f : kFormats)
      if (f.command == name) {
        // The brace is consumed here so that run() does not also open a NoCase span for it; the
        // matching "}" closes this span through the same stack. Without a brace the command is
        // dropped and the text after it stays unstyled.
        if (pos_ < raw_.size() && raw_[pos_] == '{') {
          open(f.style);
          ++pos_;
        }
        return true;
      }
    for (const Symbol& s : kSymbols)
      if (s.command == name) {
        // The spaces after the name are already gone, so "\O re" gives one word. In "\O{} re" the
        // braces stop the skipping and the space is kept.
        emit(ChunkKind::Plain, s.text);
        return true;
      }
    emit(ChunkKind::Verbatim, raw_.substr(start - 1, after_name - start + 1));
    return true;
  }

  std::string_view raw_;
  std::size_t pos_ = 0;
  RichText text_;
  std::vector<std::size_t> groups_;  // indexes of the open groups' spans
  bool pending_space_ = false;
};

// Words of a name list at brace depth 0, with commas as words of their own.
std::vector<std::string_view> name_words(std::string_view raw) {
  // The words are views into raw, which has to outlive them. "Smith, {Lee and Sons}" gives
  // "Smith", "," and "{Lee and Sons}".
  std::vector<std::string_view> words;
  std::size_t depth = 0, start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i <= raw.size(); ++i) {
    // One step past the end acts as a space, so a last word at depth 0 is pushed without extra
    // code after the loop.
    char c = i < raw.size() ? raw[i] : ' ';
    bool boundary = depth == 0 && (latex_is_space(c) || c == ',');
    if (boundary) {
      if (in_word) words.push_back(raw.substr(start, i - start));
      in_word = false;
      if (c == ',' && i < raw.size()) words.push_back(raw.substr(i, 1));
      continue;
    }
    if (!in_word) {
      start = i;
      in_word = true;
    }
    if (c == '\\' && i + 1 < raw.size()) {
      ++i;  // an escaped brace does not nest
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && depth > 0) {
      --depth;
    }
  }
  return words;
}

bool equals_lower(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  // Setting bit 0x20 lowers an ASCII letter. The second argument must hold lower-case letters
  // alone, or the comparison means something else.
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((word[i] | 0x20) != lower[i]) return false;
  return true;
}

// A word is lower case when its first letter outside braces is; a word
// opened by a brace (a protected word) is not.
bool is_von_word(std::string_view w) {
  for (std::size_t i = 0; i < w.size(); ++i) {
    char c = w[i];
    if (c == '{') return false;
    if (c == '\\') {
      ++i;
      while (i < w.size() && latex_is_letter(w[i])) ++i;
      continue;
    }
    if (latex_is_letter(c)) return c >= 'a' && c <= 'z';
  }
  return false;
}

// Joins the words from "from" up to but not including "to" before decoding, so runs of blanks in
// the source become single spaces. An empty range gives an empty string.
std::string joined_text(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string raw;
  for (std::size_t i = from; i < to; ++i) {
    if (!raw.empty()) raw += ' ';
    raw.append(words[i]);
  }
  return decode_latex_text(raw);
}

// Splits "von Last" words into particle and family.
void von_last(const std::vector<std::string_view>& w, Name& n) {
  std::size_t last_von = w.size();
  // The final word is left out, so a name in lower case throughout still has a family. For "de la
  // Fontaine" last_von is 1, which gives the particle "de la" and the family "Fontaine"; w.size()
  // means no particle was found.
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (is_von_word(w[i])) last_von = i;
  std::size_t family_from = last_von == w.size() ? 0 : last_von + 1;
  n.non_dropping_particle = joined_text(w, 0, family_from);
  n.family = joined_text(w, family_from, w.size());
}

// The number of commas picks the form: none for "First von Last", one for "von Last, First", two
// for "von Last, Suffix, First".
Name parse_one_name(const std::vector<std::string_view>& words) {
  Name n;
  std::vector<std::vector<std::string_view>> parts(1);
  for (std::string_view w : words) {
    if (w == ",") parts.emplace_back();
    else parts.back().push_back(w);
  }
  const auto& first = parts[0];
  // A single word wrapped in braces, such as "{The Study Group}", is kept whole as a literal. The
  // size test stops a lone brace from making the length below wrap around.
  if (parts.size() == 1 && first.size() == 1 && first[0].size() >= 2 && first[0].front() == '{' &&
      first[0].back() == '}') {
    n.literal = decode_latex_text(first[0].substr(1, first[0].size() - 2));
    return n;
  }
  if (parts.size() == 1) {
    // "First von Last": the first lower-case word that is not the last opens von.
    std::size_t von = first.size();
    for (std::size_t i = 0; i + 1 < first.size(); ++i)
      if (is_von_word(first[i])) {
        von = i;
        break;
      }
    if (von == first.size()) {
      // Without a particle the last word is the family: "Ann Marie Smith" splits into "Ann Marie"
      // and "Smith". A single word becomes the family with no given name.
      std::size_t last = first.empty() ? 0 : first.size() - 1;
      n.given = joined_text(first, 0, last);
      n.family = joined_text(first, last, first.size());
      return n;
    }
    n.given = joined_text(first, 0, von);
    // The tail starts at the first lower-case word, and von_last then looks for the last one. "Ann
    // van der Berg" gives "Ann", "van der" and "Berg".
    von_last(std::vector<std::string_view>(first.begin() + static_cast<std::ptrdiff_t>(von), first.end()), n);
    return n;
  }
  von_last(first, n);
  // With three parts the middle one is the suffix, so the given name moves to the third. Parts
  // after the third are ignored, and "Smith," leaves the given name empty.
  const auto& given = parts.size() == 2 ? parts[1] : parts[2];
  n.given = joined_text(given, 0, given.size());
  if (parts.size() >= 3) n.suffix = joined_text(parts[1], 0, parts[1].size());
  return n;
}

}  // namespace

bool decode_latex_into(std::string_view raw, RichText& out) { return Decoder(raw).run(out); }

// Returns the text without its styles and chunk kinds, or the raw input unchanged when decoding
// fails.
std::string decode_latex_text(std::string_view raw) {
  RichText t;
  if (!decode_latex_into(raw, t)) return std::string(raw);
  return t.text;
}

RichText decode_latex(std::string_view raw) {
  RichText t;
  // On failure the raw string becomes one Plain chunk, so its backslashes and braces stay visible
  // and none of the text is lost.
  if (!decode_latex_into(raw, t)) return RichText::plain(std::string(raw));
  return t;
}

// Cuts the words at each "and" outside braces, in upper or lower case. "Smith, Ann and others"
// gives one name and sets and_others.
NameList parse_bib_names(std::string_view raw) {
  NameList list;
  std::vector<std::string_view> words = name_words(raw);
  std::vector<std::string_view> current;
  auto finish = [&](bool at_end) {
    // An empty group adds no name, which covers empty input and a leading, trailing or doubled
    // "and".
    if (current.empty()) return;
    // "others" is special in the final group alone; earlier in the list it is parsed as an
    // ordinary name.
    if (at_end && current.size() == 1 && equals_lower(current[0], "others")) list.and_others = true;
    else list.names.push_back(parse_one_name(current));
    current.clear();
  };
  for (std::string_view w : words) {
    if (equals_lower(w, "and")) finish(false);
    else current.push_back(w);
  }
  finish(true);
  return list;
}

}  // namespace lw::csl
