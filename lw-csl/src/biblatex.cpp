// The BibLaTeX reader: the parser over bytes, inheritance from `crossref`
// and `xdata` parents, and the conversion of fields into CSL variables.
#include "lw-csl/biblatex.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "latex.h"
#include "support/embedded_file.h"
#include "support/expect.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> csl_biblatex_table();
}  // namespace lw::embedded

namespace lw::csl {
namespace {

// Error ranges are stored in 32 bits: an offset past 4 GiB is held at the largest value rather
// than wrapping round to a small, misleading one.
std::uint32_t bib_u32(std::size_t n) { return n > 0xffffffffu ? 0xffffffffu : static_cast<std::uint32_t>(n); }

// Only A to Z change, so the bytes of UTF-8 sequences pass through untouched and no locale is
// consulted. Types, field names and abbreviations are compared in this form, while entry keys keep
// their case.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// ---- The table of types and fields ----

enum class BibFieldKind : std::uint8_t { Text, Verbatim, Names, Date, Pages, Langid };

// The kind picks the branch in EntryBuilder::convert, and the variable is resolved to its id when
// the table is loaded.
struct FieldRow {
  std::string field;
  BibFieldKind kind;
  VariableId variable;
};

// Lookups use lower-cased names, so the table has to spell types and fields in lower case.
// Conversion walks these rows and looks for each field in the entry, not the other way round, so a
// field without a row is passed over there.
struct BibTable {
  std::unordered_map<std::string, std::string> types;
  std::vector<FieldRow> fields;
};

// Empty parts are kept, so the result has at least one element and the caller can read parts[0]
// without a check. The parts are views into the line.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t tab = line.find('\t');
    parts.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return parts;
    line.remove_prefix(tab + 1);
  }
}

// Built on the first call and shared from then on; the static initialiser runs once even if
// threads race for it. The object is never deleted, so the returned reference holds until the
// process ends.
const BibTable& bib_table() {
  static const BibTable* table = [] {
    auto* t = new BibTable();
    auto files = lw::embedded::csl_biblatex_table();
    support::expect(files.size() == 1, "the BibLaTeX table is linked in");
    std::string_view text(reinterpret_cast<const char*>(files[0].bytes.data()), files[0].bytes.size());
    while (!text.empty()) {
      std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
      if (line.empty() || line[0] == '#') continue;
      auto parts = split_tabs(line);
      if (parts[0] == "type") {
        support::expect(parts.size() == 3 && is_item_type(parts[2]), "a type row maps onto a CSL type");
        t->types.emplace(std::string(parts[1]), std::string(parts[2]));
        continue;
      }
      support::expect(parts.size() == 4 && parts[0] == "field", "a field row has field, kind and variable");
      static constexpr std::pair<std::string_view, BibFieldKind> kKinds[] = {
          {"text", BibFieldKind::Text}, {"verbatim", BibFieldKind::Verbatim}, {"names", BibFieldKind::Names},
          {"date", BibFieldKind::Date}, {"pages", BibFieldKind::Pages},       {"langid", BibFieldKind::Langid}};
      const auto* kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                      [&](const auto& k) { return k.first == parts[2]; });
      auto variable = find_variable(parts[3]);
      support::expect(kind != std::end(kKinds) && variable.has_value(), "a field row names a kind and a variable");
      t->fields.push_back({std::string(parts[1]), kind->second, *variable});
    }
    return t;
  }();
  return *table;
}

// ---- Parsing ----

struct RawField {
  std::string name;   // lower case
  std::string value;  // the parts joined, braces inside kept
  // Byte range of the value in the source, from the start of its first part to the end of its
  // last, delimiters included. Copies lent to a child keep it, so an error in a lent value points
  // into the parent's entry.
  std::uint32_t start = 0, end = 0;
  // Set on copies lent by a parent; it turns a type error into a CrossrefTypeError.
  bool inherited = false;
};

struct RawEntry {
  std::string type;  // lower case
  std::string key;
  std::vector<RawField> fields;

  // The name must be given in lower case. The pointer lasts only until the field list next grows.
  const RawField* field(std::string_view name) const {
    for (const RawField& f : fields)
      if (f.name == name) return &f;
    return nullptr;
  }
};

// Supplies the words for error messages. An empty result means the character has no name here, and
// unexpected_here then asks for an identifier instead.
std::string_view token_name(char c) {
  switch (c) {
    case '{': return "opening brace";
    case '}': return "closing brace";
    case ',': return "comma";
    case '"': return "double quote";
    case '=': return "equals";
    case '.': return "decimal point";
    default: return "";
  }
}

// The cast keeps bytes from 0x80 up from looking negative, so they count as identifier characters
// and names may hold UTF-8. White space and control characters end a name, as do the characters in
// kStop.
bool is_ident_char(char c) {
  if (static_cast<unsigned char>(c) <= ' ') return false;
  static constexpr std::string_view kStop = "{}(),=#\"@%\\";
  return kStop.find(c) == std::string_view::npos;
}

// Makes a single pass over the text with one cursor, pos_. A parsing method that fails stores the
// error through fail and returns false, and its callers hand that false up to run, so the first
// error ends the read. Skipping white space can leave the cursor at the end of the text, so that
// is checked before the next character is read.
class BibParser {
 public:
  explicit BibParser(std::string_view text) : text_(text) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    // The month abbreviations expand to numbers, so an unquoted mar yields "3". A @string of the
    // same name replaces the built-in one, as string_definitions assigns over it.
    for (std::size_t i = 0; i < 12; ++i) strings_.emplace(std::string(kMonths[i]), std::to_string(i + 1));
  }

  // Text between entries is passed over by jumping to the next "@". After a failure, out still
  // holds the entries read before it, so use it only when the result is true.
  bool run(std::vector<RawEntry>& out) {
    for (;;) {
      std::size_t at = text_.find('@', pos_);
      if (at == std::string_view::npos) return true;
      pos_ = at + 1;
      if (!item(out)) return false;
    }
  }

  // Meaningful only after run has returned false; before that it holds its initial value.
  BibError error() const { return error_; }

 private:
  bool fail(BibErrorKind kind, std::string detail, std::size_t start, std::size_t end) {
    error_ = {kind, std::move(detail), bib_u32(start), bib_u32(end)};
    return false;
  }
  bool eof() { return fail(BibErrorKind::UnexpectedEof, "", text_.size(), text_.size()); }
  bool expected(std::string_view token) { return fail(BibErrorKind::Expected, std::string(token), pos_, pos_); }
  // Chooses the message by what stands at the cursor: a "}" gives "unexpected closing brace",
  // whereas a "%", which has no token name, gives "expected identifier".
  bool unexpected_here() {
    if (pos_ >= text_.size()) return eof();
    std::string_view name = token_name(text_[pos_]);
    if (name.empty()) return fail(BibErrorKind::Expected, "identifier", pos_, pos_ + 1);
    return fail(BibErrorKind::Unexpected, std::string(name), pos_, pos_ + 1);
  }

  void skip_ws() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
  }

  // May return an empty view without moving the cursor; the callers decide what that means.
  std::string_view ident() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && is_ident_char(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // Starts just past an "@". The word there selects the handling, and the bracket after it fixes
  // which character ends the item, so "@book(" runs to a ")".
  bool item(std::vector<RawEntry>& out) {
    skip_ws();
    std::string type = lower_ascii(ident());
    skip_ws();
    if (pos_ >= text_.size()) return eof();
    // An "@" that opens no entry (an address in a comment) is comment text.
    if (type.empty() || (text_[pos_] != '{' && text_[pos_] != '(')) return true;
    char close = text_[pos_] == '{' ? '}' : ')';
    ++pos_;
    if (type == "comment") return skip_comment(close);
    if (type == "preamble") {
      // The preamble is parsed like a field value and then dropped, so a syntax error or an
      // unknown abbreviation inside it still fails the read.
      std::string ignored;
      std::size_t s = 0, e = 0;
      if (!value(close, ignored, s, e)) return false;
      return closing(close);
    }
    if (type == "string") return string_definitions(close);
    return entry(std::move(type), close, out);
  }

  bool closing(char close) {
    skip_ws();
    if (pos_ >= text_.size()) return eof();
    if (text_[pos_] != close) return expected("closing brace");
    ++pos_;
    return true;
  }

  // Finds the closer that matches the bracket already consumed. In "@comment{a {b} c}" the inner
  // "{" raises depth to 1, its "}" takes it back to 0, and the last "}" ends the comment. With a
  // ")" as closer, one inside braces does not count.
  bool skip_comment(char close) {
    std::size_t depth = 0;
    for (; pos_ < text_.size(); ++pos_) {
      char c = text_[pos_];
      if (c == '{') ++depth;
      else if (c == '}' && depth > 0) --depth;
      else if (c == close && depth == 0) {
        ++pos_;
        return true;
      }
    }
    return eof();
  }

  // Values are expanded while they are read, so a definition can use only abbreviations known
  // above it, and redefining one later leaves earlier values as they were.
  bool string_definitions(char close) {
    return assignments(close, [&](std::string name, std::string v, std::size_t, std::size_t) {
      strings_[name] = std::move(v);
    });
  }

  // `name = value` pairs, separated by commas, up to `close`; names are
  // lower-cased, and each pair goes to `on_value` with its value's range.
  template <class OnValue>
  bool assignments(char close, OnValue&& on_value) {
    // The closer is tested at the top of the loop, so an empty list and a comma after the last
    // pair are both accepted.
    for (;;) {
      skip_ws();
      if (pos_ >= text_.size()) return eof();
      if (text_[pos_] == close) {
        ++pos_;
        return true;
      }
      std::string name = lower_ascii(ident());
      if (name.empty()) return unexpected_here();
      skip_ws();
      if (pos_ >= text_.size()) return eof();
      if (text_[pos_] != '=') return expected("equals");
      ++pos_;
      std::string v;
      std::size_t s = 0, e = 0;
      if (!value(close, v, s, e)) return false;
      on_value(std::move(name), std::move(v), s, e);
      skip_ws();
      if (pos_ >= text_.size()) return eof();
      if (text_[pos_] == ',') ++pos_;
      else if (text_[pos_] != close) return expected("comma");
    }
  }

  // The key runs to the first comma, closer, brace or white space and is kept as written. The
  // entry may end right after it, as in "@misc{a}", and then has no fields.
  bool entry(std::string type, char close, std::vector<RawEntry>& out) {
    skip_ws();
    std::size_t key_start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != close &&
           static_cast<unsigned char>(text_[pos_]) > ' ' && text_[pos_] != '{' && text_[pos_] != '}')
      ++pos_;
    RawEntry e;
    e.type = std::move(type);
    e.key = std::string(text_.substr(key_start, pos_ - key_start));
    std::size_t key_end = pos_;
    skip_ws();
    if (pos_ >= text_.size()) return eof();
    if (text_[pos_] == ',') {
      ++pos_;
      if (!fields(close, e)) return false;
    } else if (text_[pos_] == close) {
      ++pos_;
    } else {
      return expected("comma");
    }
    // Checked after the fields, so a syntax error inside a repeated entry is reported first. Keys
    // must be unique because read_biblatex finds parents by key. The error's range covers just the
    // key.
    if (!keys_.insert(e.key).second) return fail(BibErrorKind::DuplicateKey, e.key, key_start, key_end);
    out.push_back(std::move(e));
    return true;
  }

  bool fields(char close, RawEntry& e) {
    return assignments(close, [&](std::string name, std::string v, std::size_t s, std::size_t end) {
      if (e.field(name)) return;  // a repeated field keeps its first value
      RawField f;
      f.name = std::move(name);
      f.value = std::move(v);
      f.start = bib_u32(s);
      f.end = bib_u32(end);
      e.fields.push_back(std::move(f));
    });
  }

  // Parts joined by "#": braced, quoted, a number or an abbreviation.
  bool value(char close, std::string& out, std::size_t& start, std::size_t& end) {
    // SIZE_MAX says that no part has begun. The start is then set once, after leading white space,
    // while the end moves on after each part, before trailing white space. Parts are appended in
    // turn: "a" # jan # {b} gives a1b.
    start = SIZE_MAX;
    for (;;) {
      skip_ws();
      if (pos_ >= text_.size()) return eof();
      if (start == SIZE_MAX) start = pos_;
      char c = text_[pos_];
      if (c == '{' || c == '"') {
        if (!delimited(c == '{' ? '}' : '"', out)) return false;
      } else if (c >= '0' && c <= '9') {
        std::size_t s = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        // Digits outside quotes and braces have to form a whole number, so 1.5 is refused at its
        // point.
        if (pos_ < text_.size() && text_[pos_] == '.')
          return fail(BibErrorKind::Unexpected, "decimal point", pos_, pos_ + 1);
        out.append(text_.substr(s, pos_ - s));
      } else if (is_ident_char(c) && c != close) {
        std::size_t s = pos_;
        std::string_view name = ident();
        auto it = strings_.find(lower_ascii(name));
        if (it == strings_.end()) return fail(BibErrorKind::UnknownAbbreviation, std::string(name), s, pos_);
        // Abbreviations defined through each other can double at every
        // step; all expansions together may not outgrow a fixed multiple
        // of the text.
        expanded_ += it->second.size();
        // For a text of 1000 bytes the limit is 16000 + 65536 = 81536 bytes over the whole read.
        // The test stands before the append, so an expansion over the limit is not copied.
        if (expanded_ > 16 * text_.size() + 65536) return fail(BibErrorKind::ValueTooLong, std::string(name), s, pos_);
        out.append(it->second);
      } else {
        return unexpected_here();
      }
      end = pos_;
      skip_ws();
      if (pos_ < text_.size() && text_[pos_] == '#') {
        ++pos_;
        continue;
      }
      return true;
    }
  }

  // A braced or quoted part; braces inside are counted (escaped ones are
  // not) and kept.
  bool delimited(char closer, std::string& out) {
    // Points at the first byte inside the delimiter, so the append after the loop leaves the outer
    // delimiters out.
    std::size_t s = ++pos_;
    std::size_t depth = 0;
    for (; pos_ < text_.size(); ++pos_) {
      char c = text_[pos_];
      if (c == '\\') {
        // Steps over the escaped character, so \{ is not counted and \" does not end a quoted
        // part. If the backslash is the last byte the cursor passes the end of the text, which is
        // why the check after the loop uses >=.
        ++pos_;
        continue;
      }
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        // At depth 0 a "}" ends a braced part but is an error in a quoted one. Inside inner braces
        // a double quote is plain text, so the quoted part "a {"} b" is read as a {"} b.
        if (depth == 0) {
          if (closer == '}') break;
          return fail(BibErrorKind::Unexpected, "closing brace", pos_, pos_ + 1);
        }
        --depth;
      } else if (c == '"' && closer == '"' && depth == 0) {
        break;
      }
    }
    if (pos_ >= text_.size()) return eof();
    out.append(text_.substr(s, pos_ - s));
    ++pos_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // Abbreviations by lower-case name, each with its expansion already joined.
  std::unordered_map<std::string, std::string> strings_;
  std::unordered_set<std::string> keys_;
  // Bytes added by abbreviations so far; it is not reset between values, so the limit covers the
  // whole text.
  std::size_t expanded_ = 0;
  BibError error_{BibErrorKind::UnexpectedEof, "", 0, 0};
};

// ---- Inheritance ----

bool never_inherited(std::string_view f) {
  // These concern the entry itself or its links. resolve_fields follows crossref and xdata on the
  // entry that carries them, so those two need not be handed on as fields.
  static constexpr std::string_view kLocal[] = {
      "ids",     "crossref", "xref",       "xdata",     "entryset",      "entrysubtype",   "execute",
      "label",   "options",  "presort",    "related",   "relatedoptions", "relatedstring", "relatedtype",
      "shorthand", "shorthandintro", "sortkey"};
  return std::find(std::begin(kLocal), std::end(kLocal), f) != std::end(kLocal);
}

bool type_in(std::string_view t, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), t) != list.end();
}

// BibLaTeX's default inheritance: the names a parent's field takes in the
// child (none: not inherited).
std::vector<std::string> inherited_names(std::string_view child, std::string_view parent, const std::string& f) {
  if (never_inherited(f)) return {};
  // Prefixes the three title fields and drops the short, sorting and index forms; other fields
  // keep their names. With the prefix "book", title becomes booktitle, shorttitle is not inherited
  // and publisher stays publisher.
  auto titles = [&](std::string_view prefix) -> std::vector<std::string> {
    if (f == "title") return {std::string(prefix) + "title"};
    if (f == "subtitle") return {std::string(prefix) + "subtitle"};
    if (f == "titleaddon") return {std::string(prefix) + "titleaddon"};
    if (f == "shorttitle" || f == "sorttitle" || f == "indextitle" || f == "indexsorttitle") return {};
    return {f};
  };
  bool book_child = type_in(child, {"inbook", "bookinbook", "suppbook"});
  if (type_in(parent, {"mvbook"}) && (book_child || child == "book")) {
    // One field goes out under two names. A name the child already has is not replaced, so a
    // chapter with its own author still receives the book's author as bookauthor.
    if (f == "author" && book_child) return {"author", "bookauthor"};
    return titles("main");
  }
  if (type_in(parent, {"mvcollection", "mvreference"}) &&
      type_in(child, {"collection", "reference", "incollection", "inreference", "suppcollection"}))
    return titles("main");
  if (parent == "mvproceedings" && type_in(child, {"proceedings", "inproceedings"})) return titles("main");
  if (parent == "book" && book_child) {
    if (f == "author") return {"author", "bookauthor"};
    return titles("book");
  }
  if (type_in(parent, {"collection", "reference"}) && type_in(child, {"incollection", "inreference", "suppcollection"}))
    return titles("book");
  if (parent == "proceedings" && child == "inproceedings") return titles("book");
  if (parent == "periodical" && type_in(child, {"article", "suppperiodical"})) return titles("journal");
  // For pairs not handled above, fields pass under their own names, title included.
  return {f};
}

// Blank parts are dropped, so "a, ,b" gives a and b. The results are views, so the string behind
// the list must outlive them. normalize_pages uses this for page ranges too.
std::vector<std::string_view> split_keys(std::string_view list) {
  std::vector<std::string_view> keys;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view k = trim(list.substr(0, comma));
    if (!k.empty()) keys.push_back(k);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return keys;
}

// Real chains are two or three parents long (a chapter, its book, the
// multi-volume work); renaming along a longer one costs its length squared
// per entry, so a chain is followed this far at most.
constexpr std::size_t kMaxCrossrefDepth = 16;

// The entry's fields with those its parents lend. Every entry is visited
// at most once, so a chain that returns to an entry ends there.
std::vector<RawField> resolve_fields(const RawEntry& e, const std::vector<RawEntry>& all,
                                     const std::unordered_map<std::string_view, std::size_t>& by_key) {
  // The entry's own fields come first, then those from its xdata, then those of nearer and farther
  // crossref parents. As lend skips a name that is already present, this order is the precedence.
  std::vector<RawField> out = e.fields;
  // Shared by the xdata and crossref walks. It holds views of keys and field values in the raw
  // entries, which must not change meanwhile.
  std::unordered_set<std::string_view> visited{e.key};
  auto has = [&](std::string_view name) {
    return std::any_of(out.begin(), out.end(), [&](const RawField& f) { return f.name == name; });
  };
  auto lend = [&](const RawField& f, const std::string& as) {
    if (has(as)) return;
    RawField copy = f;
    copy.name = as;
    copy.inherited = true;
    out.push_back(std::move(copy));
  };
  // xdata: every field, by its own name, from each listed entry and theirs.
  auto with_xdata = [&](const RawEntry& from) {
    // May come to hold several fields of one name; the earliest wins when they are lent.
    std::vector<RawField> gathered = from.fields;
    std::vector<std::string_view> pending;
    auto queue = [&](const RawEntry& x) {
      if (const RawField* f = x.field("xdata"))
        for (std::string_view k : split_keys(f->value)) pending.push_back(k);
    };
    queue(from);
    // The list grows while it is walked, so this goes by index; an iterator could be invalidated.
    // Entries listed directly come before the ones they list themselves.
    for (std::size_t i = 0; i < pending.size(); ++i) {
      auto it = by_key.find(pending[i]);
      // A key that names no entry is ignored, not reported.
      if (it == by_key.end() || !visited.insert(pending[i]).second) continue;
      const RawEntry& x = all[it->second];
      for (const RawField& f : x.fields)
        if (!never_inherited(f.name)) {
          gathered.push_back(f);
          gathered.back().inherited = true;
        }
      queue(x);
    }
    return gathered;
  };
  // The gathered list also contains the entry's own fields, which are already in out; the
  // inherited mark tells them apart.
  for (const RawField& f : with_xdata(e))
    if (f.inherited) lend(f, f.name);
  // crossref: each ancestor's fields renamed step by step down to the entry.
  std::vector<const RawEntry*> chain{&e};
  for (;;) {
    const RawField* c = chain.back()->field("crossref");
    if (!c) break;
    std::string_view key = trim(c->value);
    auto it = by_key.find(key);
    // The chain includes the entry itself, so the last test allows 16 parents. An unknown key ends
    // the chain without an error.
    if (it == by_key.end() || !visited.insert(key).second || chain.size() > kMaxCrossrefDepth) break;
    chain.push_back(&all[it->second]);
    for (const RawField& f : with_xdata(*chain.back())) {
      std::vector<std::string> names{f.name};
      // Renames from the farthest pair inwards. For an inbook in a book in an mvbook, the mvbook's
      // title becomes maintitle in the book and stays maintitle in the inbook, while the book's
      // own title becomes booktitle. An empty list on the way means that the field is not
      // inherited.
      for (std::size_t step = chain.size() - 1; step > 0 && !names.empty(); --step) {
        std::vector<std::string> next;
        for (const std::string& n : names)
          for (std::string& m : inherited_names(chain[step - 1]->type, chain[step]->type, n)) next.push_back(std::move(m));
        names = std::move(next);
      }
      for (const std::string& n : names) lend(f, n);
    }
  }
  return out;
}

// ---- Typed fields ----

using TypeResult = support::Result<Date, std::string>;

// An empty string does not count as a number.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads nine digits at most: 999999999 fits an int of 32 bits, so the conversion cannot overflow.
// Further digits would be ignored, so the callers check the length themselves.
int to_int(std::string_view digits) {
  int v = 0;
  std::from_chars(digits.data(), digits.data() + std::min<std::size_t>(digits.size(), 9), v);
  return v;
}

// One side of a date: [-]YYYY[-MM[-DD]], a trailing "~" or "?" marking it
// approximate.
support::Result<DatePoint, std::string> date_point(std::string_view s, bool& approximate) {
  // Markers are stripped before the time is cut off, so one that follows a time counts too. The
  // flag is set but not cleared here, so in a range a marker on either side marks the whole date.
  while (!s.empty() && (s.back() == '~' || s.back() == '?' || s.back() == '%')) {
    approximate = true;
    s.remove_suffix(1);
  }
  if (std::size_t t = s.find('T'); t != std::string_view::npos) s = s.substr(0, t);  // a time is dropped
  // The sign has to go before the split, or its dash would produce an empty first part.
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  std::string_view parts[3];
  std::size_t count = 0;
  for (;;) {
    std::size_t dash = s.find('-');
    // Tested before the write because the array has room for three parts: the fourth in
    // "2020-01-02-03" is refused here.
    if (count == 3) return support::err(std::string("invalid format"));
    parts[count++] = s.substr(0, dash);
    if (dash == std::string_view::npos) break;
    s.remove_prefix(dash + 1);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (parts[i].empty()) return support::err(std::string("missing number"));
    if (!all_digits(parts[i])) return support::err(std::string("invalid number"));
  }
  // Widths are fixed, so "2020-05" passes and "2020-5" is refused.
  if (parts[0].size() != 4 || (count > 1 && parts[1].size() != 2) || (count > 2 && parts[2].size() != 2))
    return support::err(std::string("wrong number of digits"));
  DatePoint p;
  p.year = to_int(parts[0]) * (negative ? -1 : 1);
  if (count > 1) {
    int m = to_int(parts[1]);
    if (m >= 21 && m <= 24) {
      p.month = static_cast<std::uint8_t>(m - 8);  // spring to winter as the seasons 13 to 16
    } else if (m < 1 || m > 12) {
      return support::err(std::string("month out of range (must be between 1 and 12)"));
    } else {
      p.month = static_cast<std::uint8_t>(m);
    }
  }
  if (count > 2) {
    int d = to_int(parts[2]);
    if (d < 1 || d > 31) return support::err(std::string("day out of range (must be between 1 and 31)"));
    p.day = static_cast<std::uint8_t>(d);
  }
  return p;
}

// A date or a range "start/end"; one side may be open ("" or "..").
TypeResult parse_bib_date(std::string_view raw) {
  // Without a slash the whole text is one point, and an empty field is refused as a missing
  // number. "2020/2021" fills start and end, while "/2021" and "2021/.." fill only start.
  std::string_view s = trim(raw);
  Date d;
  std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) {
    auto p = date_point(s, d.approximate);
    if (!p) return support::err(std::move(p).error());
    d.start = *p;
    return d;
  }
  std::string_view a = trim(s.substr(0, slash)), b = trim(s.substr(slash + 1));
  bool open_a = a.empty() || a == "..", open_b = b.empty() || b == "..";
  if (open_a && open_b) return support::err(std::string("range must not be open on both sides"));
  // An open side leaves the closed one as the date.
  if (!open_a) {
    auto p = date_point(a, d.approximate);
    if (!p) return support::err(std::move(p).error());
    d.start = *p;
  }
  if (!open_b) {
    auto p = date_point(b, d.approximate);
    if (!p) return support::err(std::move(p).error());
    if (open_a) d.start = *p;
    else d.end = *p;
  }
  return d;
}

// Returns nothing when the value is allowed and the error text otherwise. Case and outer white
// space are ignored; an empty value is in none of the callers' lists and so is an error.
std::optional<std::string> check_choice(const RawField& f, std::initializer_list<std::string_view> allowed,
                                        std::string_view error) {
  std::string v = lower_ascii(trim(decode_latex_text(f.value)));
  if (std::find(allowed.begin(), allowed.end(), v) != allowed.end()) return std::nullopt;
  return std::string(error);
}

struct LangId {
  std::string_view name, code;
};
// Names are in lower case to match the lowered input. Several may share a code, as english and
// american do. The codes are literals, so the view langid_code returns does not expire.
constexpr LangId kLangIds[] = {
    {"american", "en-US"},  {"australian", "en-AU"}, {"austrian", "de-AT"},  {"brazilian", "pt-BR"},
    {"british", "en-GB"},   {"bulgarian", "bg-BG"},  {"canadian", "en-CA"},  {"catalan", "ca-AD"},
    {"croatian", "hr-HR"},  {"czech", "cs-CZ"},      {"danish", "da-DK"},    {"dutch", "nl-NL"},
    {"english", "en-US"},   {"estonian", "et-EE"},   {"finnish", "fi-FI"},   {"french", "fr-FR"},
    {"german", "de-DE"},    {"greek", "el-GR"},      {"hebrew", "he-IL"},    {"hungarian", "hu-HU"},
    {"icelandic", "is-IS"}, {"italian", "it-IT"},    {"japanese", "ja-JP"},  {"latin", "la"},
    {"latvian", "lv-LV"},   {"lithuanian", "lt-LT"}, {"magyar", "hu-HU"},    {"naustrian", "de-AT"},
    {"newzealand", "en-NZ"}, {"ngerman", "de-DE"},   {"norsk", "nb-NO"},     {"norwegian", "nb-NO"},
    {"nswissgerman", "de-CH"}, {"nynorsk", "nn-NO"}, {"polish", "pl-PL"},    {"portuguese", "pt-PT"},
    {"romanian", "ro-RO"},  {"russian", "ru-RU"},    {"serbian", "sr-RS"},   {"slovak", "sk-SK"},
    {"slovene", "sl-SI"},   {"spanish", "es-ES"},    {"swedish", "sv-SE"},   {"swissgerman", "de-CH"},
    {"turkish", "tr-TR"},   {"ukrainian", "uk-UA"},  {"usenglish", "en-US"}, {"ukenglish", "en-GB"},
};

std::optional<std::string_view> langid_code(std::string_view name) {
  std::string n = lower_ascii(trim(name));
  for (const LangId& l : kLangIds)
    if (l.name == n) return l.code;
  return std::nullopt;
}

// Accepts a number, a full name or a prefix of at least three letters, since "ju" would fit both
// june and july; "Sept." loses its dot and gives 9. Numbers are not range-checked: "13" gives 13
// and anything longer than two digits gives 0, so the callers report a month out of range rather
// than a bad format.
std::optional<int> month_number(std::string_view text) {
  std::string m = lower_ascii(trim(text));
  if (all_digits(m)) return m.size() <= 2 ? std::optional<int>(to_int(m)) : std::optional<int>(0);
  static constexpr std::string_view kNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                                "july",    "august",   "september", "october", "november", "december"};
  if (!m.empty() && m.back() == '.') m.pop_back();
  for (std::size_t i = 0; i < 12; ++i)
    if (m.size() >= 3 && kNames[i].starts_with(m)) return static_cast<int>(i + 1);
  return std::nullopt;
}

// Pages with "--" and dashes written as "-"; a range without any number
// is refused.
support::Result<std::string, std::string> normalize_pages(std::string_view raw) {
  // Decoded text may hold hyphens or Unicode dashes, so both are handled; the two dashes compared
  // below take three bytes each in UTF-8. A run collapses to one hyphen, so "12--34" becomes
  // "12-34".
  std::string text = decode_latex_text(raw);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, "\u2013") == 0 || text.compare(i, 3, "\u2014") == 0) {
      i += 3;
    } else if (text[i] == '-') {
      ++i;
    } else {
      out += text[i++];
      continue;
    }
    while (i < text.size() && text[i] == '-') ++i;
    out += '-';
  }
  // In "1-4, --", by now "1-4, -", the second range is only a hyphen and fails. Empty text has no
  // ranges and passes, and convert then sets no variable.
  for (std::string_view range : split_keys(out))
    if (range.find_first_not_of('-') == std::string_view::npos) return support::err(std::string("invalid integer range"));
  return out;
}

// ---- Conversion ----

class EntryBuilder {
 public:
  // Keeps references to both arguments, so they must outlive the builder. Field values are read
  // from the list given here, which may include lent fields; raw supplies only the type and the
  // key.
  EntryBuilder(const RawEntry& raw, const std::vector<RawField>& fields) : raw_(raw), fields_(fields) {}

  bool build(Library& out) {
    const BibTable& table = bib_table();
    auto type = table.types.find(raw_.type);
    // An unknown type is not an error; the entry becomes a document.
    std::string csl_type = type == table.types.end() ? "document" : type->second;
    auto entry = std::make_shared<Entry>(raw_.key, csl_type);
    // A plain pointer for the helper methods, valid while the shared pointer above holds the
    // entry. The entry joins the library only at the end, so a failed one is not added.
    entry_ = entry.get();
    if (!specials(csl_type)) return false;
    for (const FieldRow& row : table.fields)
      if (const RawField* f = field(row.field))
        if (!convert(row, *f)) return false;
    // Has to follow the table rows, because it looks at whether one of them has already set the
    // issued date.
    if (!year_month()) return false;
    out.entries.push_back(std::move(entry));
    return true;
  }

  const BibError& error() const { return error_; }

 private:
  const RawField* field(std::string_view name) const {
    for (const RawField& f : fields_)
      if (f.name == name) return &f;
    return nullptr;
  }

  bool type_error(const RawField& f, std::string text) {
    error_ = {f.inherited ? BibErrorKind::CrossrefTypeError : BibErrorKind::TypeError, std::move(text), f.start, f.end};
    return false;
  }

  // A decoding failure is reported against the range of the whole value.
  bool text_of(const RawField& f, RichText& out) {
    if (!decode_latex_into(f.value, out)) {
      error_ = {BibErrorKind::MalformedCommand, "", f.start, f.end};
      return false;
    }
    return true;
  }

  // A title with its subtitle after ": ".
  bool title_of(const RawField& f, RichText& out) {
    if (!text_of(f, out)) return false;
    static constexpr std::pair<std::string_view, std::string_view> kSubtitles[] = {
        {"title", "subtitle"}, {"booktitle", "booksubtitle"}, {"journaltitle", "journalsubtitle"},
        {"maintitle", "mainsubtitle"}};
    for (const auto& [title, subtitle] : kSubtitles) {
      // Matched by the field's name, so a text field other than these four keeps just its own
      // text.
      if (f.name != title) continue;
      const RawField* sub = field(subtitle);
      RichText rest;
      if (!sub) return true;
      if (!text_of(*sub, rest)) return false;
      if (rest.empty()) return true;
      // The place where the subtitle starts once ": " is added, taken before the text grows. For
      // "Go" and "Now" it is 2 + 2 = 4: the separator covers bytes 2 to 4, and a subtitle chunk
      // from 0 to 3 moves to 4 to 7.
      auto shift = static_cast<std::uint32_t>(out.text.size() + 2);
      out.text += ": ";
      if (out.chunks.empty() || out.chunks.back().kind != ChunkKind::Plain)
        out.chunks.push_back({ChunkKind::Plain, shift - 2, shift});
      else
        out.chunks.back().end = shift;
      for (TextChunk c : rest.chunks) {
        c.start += shift;
        c.end += shift;
        // Adjoining chunks of one kind are merged, so a plain title and a plain subtitle end as
        // one chunk, 0 to 7 in the case of "Go: Now".
        if (c.kind == out.chunks.back().kind && out.chunks.back().end == c.start) out.chunks.back().end = c.end;
        else out.chunks.push_back(c);
      }
      for (TextSpan s : rest.spans) out.spans.push_back({s.style, s.start + shift, s.end + shift});
      out.text += rest.text;
    }
    return true;
  }

  // Empty text, name lists and pages set nothing and leave the variable as it was, while an empty
  // date or language id is a type error.
  bool convert(const FieldRow& row, const RawField& f) {
    VariableId v = row.variable;
    switch (row.kind) {
      case BibFieldKind::Text: {
        RichText t;
        if (!title_of(f, t)) return false;
        if (!t.empty()) entry_->set_text(v, std::move(t));
        return true;
      }
      case BibFieldKind::Verbatim: {
        // Taken without LaTeX decoding, so backslashes, percent signs and inner braces stay as
        // written, and one verbatim chunk covers the whole text.
        std::string_view s = trim(f.value);
        if (s.empty()) return true;
        RichText t;
        t.text = std::string(s);
        t.chunks.push_back({ChunkKind::Verbatim, 0, static_cast<std::uint32_t>(t.text.size())});
        entry_->set_text(v, std::move(t));
        return true;
      }
      case BibFieldKind::Names: {
        NameList names = parse_bib_names(f.value);
        if (!names.names.empty()) entry_->set_names(v, std::move(names));
        return true;
      }
      case BibFieldKind::Date: {
        auto d = parse_bib_date(f.value);  // raw: "--" and "~" mean something else here
        if (!d) return type_error(f, std::move(d).error());
        entry_->set_date(v, std::move(*d));
        return true;
      }
      case BibFieldKind::Pages: {
        auto p = normalize_pages(f.value);
        if (!p) return type_error(f, std::move(p).error());
        if (!p->empty()) entry_->set_text(v, RichText::plain(std::move(*p)));
        return true;
      }
      case BibFieldKind::Langid: {
        auto code = langid_code(decode_latex_text(f.value));
        if (!code) return type_error(f, "unknown language id");
        entry_->set_text(v, RichText::plain(std::string(*code)));
        return true;
      }
    }
    return true;
  }

  // Fields whose meaning depends on the entry: checked choices, the
  // editor's role, an article's number.
  bool specials(const std::string& csl_type) {
    // The two pagination fields, like gender below, are only checked here; this method sets no
    // variable from them.
    for (std::string_view name : {"pagination", "bookpagination"})
      if (const RawField* f = field(name))
        if (auto e = check_choice(*f, {"page", "column", "line", "verse", "section", "paragraph", "none"},
                                  "unknown pagination"))
          return type_error(*f, *e);
    if (const RawField* f = field("gender"))
      if (auto e = check_choice(*f, {"sf", "sm", "sn", "pf", "pm", "pn", "pp"}, "unknown gender"))
        return type_error(*f, *e);
    // Only editortype can change the role, and only to compiler, organizer or director; the other
    // allowed types leave the names under editor. The types of editora, editorb and editorc are
    // checked but do not affect the role.
    std::string role = "editor";
    for (std::string_view name : {"editortype", "editoratype", "editorbtype", "editorctype"})
      if (const RawField* f = field(name)) {
        if (auto e = check_choice(*f,
                                  {"editor", "compiler", "founder", "continuator", "redactor", "reviser",
                                   "collaborator", "organizer", "director"},
                                  "unknown editor type"))
          return type_error(*f, *e);
        if (name == "editortype") {
          std::string t = lower_ascii(trim(decode_latex_text(f->value)));
          if (t == "compiler" || t == "organizer" || t == "director") role = t;
        }
      }
    if (const RawField* f = field("editor")) {
      NameList names = parse_bib_names(f->value);
      // The role must be a name in the variable table, as the optional is dereferenced directly.
      // The same holds for the fixed names used below.
      if (!names.names.empty()) entry_->set_names(*find_variable(role), std::move(names));
    }
    if (const RawField* f = field("number")) {
      RichText t;
      if (!text_of(*f, t)) return false;
      // In a journal article the number is the issue, so number = 7 sets issue there and number
      // for other types.
      if (!t.empty()) entry_->set_text(*find_variable(csl_type == "article-journal" ? "issue" : "number"), std::move(t));
    }
    // Handled after number, so where a journal article has both fields, this value is the later
    // one set for issue.
    if (const RawField* f = field("issue")) {
      RichText t;
      if (!text_of(*f, t)) return false;
      if (!t.empty()) entry_->set_text(*find_variable("issue"), std::move(t));
    }
    // The eid takes the place of the page only when the entry has no pages field, its own or lent.
    if (!field("pages"))
      if (const RawField* f = field("eid")) entry_->set_text(*find_variable("page"), RichText::plain(decode_latex_text(f->value)));
    return true;
  }

  // `year` and `month` where no `date` is given.
  bool year_month() {
    VariableId issued = *find_variable("issued");
    const RawField* year = field("year");
    const RawField* month = field("month");
    if (entry_->date(issued) || !year) {
      // A month without a year is not used, yet it is still checked, so a bad one fails the entry.
      if (month && !year) {
        auto m = month_number(decode_latex_text(month->value));
        if (!m) return type_error(*month, "invalid format");
        if (*m < 1 || *m > 12) return type_error(*month, "month out of range (must be between 1 and 12)");
      }
      return true;
    }
    Date d;
    std::string y = std::string(trim(decode_latex_text(year->value)));
    std::string_view digits = y;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    // Up to six digits form a year, within the nine that to_int reads, and "-44" gives -44. Other
    // text, such as "2020/21", becomes the literal, and the month is then left out.
    if (all_digits(digits) && digits.size() <= 6) d.start.year = to_int(digits) * (negative ? -1 : 1);
    else d.literal = y;  // "n.d.", "forthcoming": a date that is only text
    if (month && d.literal.empty()) {
      auto m = month_number(decode_latex_text(month->value));
      if (!m) return type_error(*month, "invalid format");
      if (*m < 1 || *m > 12) return type_error(*month, "month out of range (must be between 1 and 12)");
      d.start.month = static_cast<std::uint8_t>(*m);
    }
    entry_->set_date(issued, std::move(d));
    return true;
  }

  const RawEntry& raw_;
  const std::vector<RawField>& fields_;
  Entry* entry_ = nullptr;
  BibError error_{BibErrorKind::UnexpectedEof, "", 0, 0};
};

}  // namespace

// Offers the syntax of the date fields to other code, with the same ranges, approximate marks and
// error texts.
support::Result<Date, std::string> parse_date_text(std::string_view text) { return parse_bib_date(text); }

// What detail holds depends on the kind: a token's name, an abbreviation, a key or, for type
// errors, a message of its own.
std::string bib_error_text(const BibError& e) {
  switch (e.kind) {
    case BibErrorKind::UnexpectedEof: return "unexpected end of file";
    case BibErrorKind::Unexpected: return "unexpected " + e.detail;
    case BibErrorKind::Expected: return "expected " + e.detail;
    case BibErrorKind::UnknownAbbreviation: return "unknown abbreviation " + e.detail;
    case BibErrorKind::MalformedCommand: return "malformed command";
    case BibErrorKind::DuplicateKey: return "duplicate key " + e.detail;
    case BibErrorKind::CrossrefTypeError: return "type error occurred during crossref resolution: " + e.detail;
    case BibErrorKind::TypeError: return e.detail;
    case BibErrorKind::ValueTooLong: return "abbreviation " + e.detail + " makes the value too long";
  }
  return e.detail;
}

// The whole text is parsed before an entry is converted, because a parent may stand after its
// child. Reading stops at the first error, so the vector holds just one and no partial library is
// returned.
support::Result<Library, std::vector<BibError>> read_biblatex(std::string_view text) {
  std::vector<RawEntry> raw;
  BibParser parser(text);
  if (!parser.run(raw)) return support::err(std::vector<BibError>{parser.error()});
  // The keys are views into raw, which therefore must not grow or change from here on.
  std::unordered_map<std::string_view, std::size_t> by_key;
  by_key.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) by_key.emplace(raw[i].key, i);
  Library library;
  library.entries.reserve(raw.size());
  for (const RawEntry& e : raw) {
    // It stays in raw and by_key, where resolve_fields finds it.
    if (e.type == "xdata") continue;  // only lends its fields
    // Most entries have no parent and are read from their own fields.
    std::vector<RawField> lent;
    bool inherits = e.field("crossref") || e.field("xdata");
    if (inherits) lent = resolve_fields(e, raw, by_key);
    // Both arms are lvalues, so one of the lists is chosen without a copy. The reference the
    // builder keeps stays valid because lent lives to the end of the loop body.
    EntryBuilder builder(e, inherits ? lent : e.fields);
    if (!builder.build(library)) return support::err(std::vector<BibError>{builder.error()});
  }
  return library;
}

}  // namespace lw::csl
