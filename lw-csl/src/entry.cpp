/*
 * Keeps an entry's variables in separate lists for texts, names and dates, and turns the entry
 * into an ItemData of plain strings, names and dates. The setters keep the first value stored
 * under an id, so a caller sets its preferred source first. On conversion, rich text is flattened
 * chunk by chunk, with dollar signs put back around math and, for ordinary text, mark characters
 * around the spans whose case must be kept.
 */
#include "lw-csl/entry.h"

#include <algorithm>

namespace lw::csl {
namespace {

// CSL 1.0.2's item types, sorted for a binary search.
constexpr std::string_view kItemTypes[] = {
    "article",           "article-journal", "article-magazine", "article-newspaper", "bill",
    "book",              "broadcast",       "chapter",          "classic",           "collection",
    "dataset",           "document",        "entry",            "entry-dictionary",  "entry-encyclopedia",
    "event",             "figure",          "graphic",          "hearing",           "interview",
    "legal_case",        "legislation",     "manuscript",       "map",               "motion_picture",
    "musical_score",     "pamphlet",        "paper-conference", "patent",            "performance",
    "periodical",        "personal_communication", "post",      "post-weblog",       "regulation",
    "report",            "review",          "review-book",      "software",          "song",
    "speech",            "standard",        "thesis",           "treaty",            "webpage",
};

template <class T>
const T* entry_lookup(const std::vector<std::pair<VariableId, T>>& list, VariableId v) {
  // The returned pointer aims into the vector, so a later put that grows the same list can leave
  // it dangling.
  for (const auto& [id, value] : list)
    if (id == v) return &value;
  return nullptr;
}

template <class T>
void entry_put(std::vector<std::pair<VariableId, T>>& list, VariableId v, T value) {
  // The first value wins: a second put under the same id is dropped silently.
  if (entry_lookup(list, v)) return;
  list.emplace_back(v, std::move(value));
}

}  // namespace

RichText RichText::plain(std::string text) {
  RichText r;
  r.text = std::move(text);
  // Empty text gets no chunk, so loops over the chunks have nothing to visit. Offsets count bytes,
  // not characters.
  if (!r.text.empty()) r.chunks.push_back({ChunkKind::Plain, 0, static_cast<std::uint32_t>(r.text.size())});
  return r;
}

// Output follows the chunks, because the dollar signs are not part of the text. A Plain chunk "x "
// followed by a Math chunk "a^2" gives "x $a^2$".
std::string RichText::with_math_marks() const {
  std::string out;
  out.reserve(text.size() + 2);
  for (const TextChunk& c : chunks) {
    if (c.kind == ChunkKind::Math) out += '$';
    out.append(text, c.start, c.end - c.start);
    if (c.kind == ChunkKind::Math) out += '$';
  }
  return out;
}

// Adds keep-case marks around NoCase spans. In "The DNA test" with a span from 4 to 7, the opening
// mark lands before "D" and the closing one before the space that follows "A".
std::string RichText::with_marks() const {
  // Nested or touching protected spans form one run.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (const TextSpan& s : spans) {
    if (s.style != SpanStyle::NoCase || s.start >= s.end) continue;
    // Comparing with the last run alone is enough while spans are ordered by start. Spans 0-5, 2-3
    // and 5-8 merge into 0-8.
    if (!runs.empty() && s.start <= runs.back().second)
      runs.back().second = std::max(runs.back().second, s.end);
    else
      runs.emplace_back(s.start, s.end);
  }
  if (runs.empty()) return with_math_marks();
  std::string out;
  out.reserve(text.size() + 2 * runs.size() + 2);
  std::size_t run = 0;
  bool open = false;
  for (const TextChunk& c : chunks) {
    if (c.kind == ChunkKind::Math) {
      // Math stays outside the marks. A run that goes on after the formula is reopened by the next
      // byte loop, because open is false while the byte is inside.
      if (open) out += kKeepCaseClose;
      open = false;
      out += '$';
      out.append(text, c.start, c.end - c.start);
      out += '$';
      continue;
    }
    // The run index moves forward and never back, so the chunks must come in text order.
    for (std::uint32_t p = c.start; p < c.end; ++p) {
      while (run < runs.size() && runs[run].second <= p) ++run;
      bool inside = run < runs.size() && runs[run].first <= p;
      if (inside != open) out += inside ? kKeepCaseOpen : kKeepCaseClose;
      open = inside;
      // A mark byte in the source text would open or close a run.
      if (text[p] != kKeepCaseOpen && text[p] != kKeepCaseClose) out += text[p];
    }
  }
  // A run that reaches the end of the text has no later byte to trigger its closing mark.
  if (open) out += kKeepCaseClose;
  return out;
}

const RichText* Entry::text(VariableId v) const { return entry_lookup(texts_, v); }
const NameList* Entry::names(VariableId v) const { return entry_lookup(names_, v); }
const Date* Entry::date(VariableId v) const { return entry_lookup(dates_, v); }

void Entry::set_text(VariableId v, RichText value) { entry_put(texts_, v, std::move(value)); }
void Entry::set_names(VariableId v, NameList value) { entry_put(names_, v, std::move(value)); }
void Entry::set_date(VariableId v, Date value) { entry_put(dates_, v, std::move(value)); }

ItemData Entry::to_item() const {
  ItemData item;
  item.type = type_;
  item.set("citation-key", key_);
  for (const auto& [v, t] : texts_) {
    // Numbers, links and identifiers are read as values, never case-mapped.
    const VariableInfo& info = variable_info(v);
    bool marks = info.kind == VariableKind::Standard && info.name != "URL" && info.name != "DOI";
    item.set(info.name, marks ? t.with_marks() : t.with_math_marks());
  }
  // A style may ask for the first page alone; the entry gives its range.
  static const VariableId page = *find_variable("page"), page_first = *find_variable("page-first");
  if (const RichText* p = text(page); p && !text(page_first)) {
    std::string_view pages = p->text;
    std::size_t end = 0;
    while (end < pages.size() && pages[end] != '-' && pages[end] != ',' && pages[end] != ' ' &&
           pages.compare(end, 3, "\u2013") != 0)
      ++end;
    if (end > 0) item.set("page-first", std::string(pages.substr(0, end)));
  }
  for (const auto& [v, n] : names_) item.set_names(variable_info(v).name, n.names);
  for (const auto& [v, d] : dates_) item.set_date(variable_info(v).name, d);
  return item;
}

// The match is exact and case-sensitive. A new type has to go into the table in byte order, where
// "-" sorts before "_" and the letters, or the search can miss it.
bool is_item_type(std::string_view name) {
  return std::binary_search(std::begin(kItemTypes), std::end(kItemTypes), name);
}

}  // namespace lw::csl
