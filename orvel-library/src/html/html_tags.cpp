/*
 * Answers questions about HTML tags, such as display category, MathML membership or voidness, from
 * tables built at compile time. Four source lists are merged into one entry array, in which each
 * tag has a category and a set of flags. A multiplicative hash of the tag's id picks a byte slot,
 * the slot gives an entry index, and entry_of confirms the id before the queries read the entry.
 * Static assertions stop the build if a list has duplicates or two tags share a slot.
 */
#include "orvel-library/html/html_tags.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvel::library {

namespace {

using utils::pico_constant;

struct TagCategory {
  uint64_t id;
  uint8_t category;
};

// The table stores the name's id instead of its text, so a lookup compares integers.
constexpr TagCategory tag(std::string_view name, uint8_t category) {
  return {pico_constant(name).id(), category};
}

// Insertion sort, which moves each item left while its key is smaller than its neighbour's: 3, 1,
// 2 becomes 1, 3, 2 and then 1, 2, 3. Its quadratic cost is paid during compilation, as the tables
// are constexpr.
template <class T, std::size_t N, class Key>
constexpr std::array<T, N> sorted_by(std::array<T, N> a, Key key) {
  for (std::size_t i = 1; i < N; ++i)
    for (std::size_t j = i; j > 0 && key(a[j]) < key(a[j - 1]); --j) std::swap(a[j], a[j - 1]);
  return a;
}

// Compares neighbours only, so the array must already be sorted by the same key; equal keys
// further apart in an unsorted array would go unseen.
template <class T, std::size_t N, class Key>
constexpr bool all_distinct(const std::array<T, N>& a, Key key) {
  for (std::size_t i = 1; i < N; ++i)
    if (key(a[i]) == key(a[i - 1])) return false;
  return true;
}

constexpr uint64_t id_of_entry(const TagCategory& t) { return t.id; }
constexpr uint64_t id_of(uint64_t id) { return id; }

// The result is sorted by id, not by name, as both all_distinct and sorted_contains need.
template <std::size_t N>
constexpr std::array<uint64_t, N> ids(const std::array<std::string_view, N>& names) {
  std::array<uint64_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = pico_constant(names[i]).id();
  return sorted_by(out, id_of);
}

// The default display of each element of the HTML element index (flow and
// phrasing content) and of the four MathML elements that have one, by
// category: 0 block, 1 inline, 5 table, 8 ruby, 9 list item, 10 table row,
// 11 header group, 12 footer group, 13 column, 14 cell, 15 column group,
// 16 row group, 17 caption, 19 source, 20 slot (its contents), 21 not
// rendered, 22 inline block, 23 inline table, 26 math.
constexpr auto kCategories = sorted_by(
    std::array{
        // Block-level.
        tag("address", 0), tag("article", 0), tag("aside", 0), tag("blockquote", 0),
        tag("body", 0), tag("dd", 0), tag("details", 0), tag("dialog", 0), tag("div", 0),
        tag("dl", 0), tag("dt", 0), tag("fieldset", 0), tag("figcaption", 0), tag("figure", 0),
        tag("footer", 0), tag("form", 0), tag("h1", 0), tag("h2", 0), tag("h3", 0),
        tag("h4", 0), tag("h5", 0), tag("h6", 0), tag("header", 0), tag("hgroup", 0),
        tag("hr", 0), tag("html", 0), tag("legend", 0), tag("main", 0), tag("menu", 0),
        tag("nav", 0), tag("ol", 0), tag("optgroup", 0), tag("option", 0), tag("p", 0),
        tag("pre", 0), tag("search", 0), tag("section", 0), tag("summary", 0), tag("ul", 0),
        // Inline-level.
        tag("a", 1), tag("abbr", 1), tag("audio", 1), tag("b", 1), tag("bdi", 1), tag("bdo", 1),
        tag("br", 1), tag("canvas", 1), tag("cite", 1), tag("code", 1), tag("data", 1),
        tag("del", 1), tag("dfn", 1), tag("em", 1), tag("embed", 1), tag("i", 1),
        tag("iframe", 1), tag("img", 1), tag("ins", 1), tag("kbd", 1), tag("label", 1),
        tag("map", 1), tag("mark", 1), tag("noscript", 1), tag("object", 1), tag("output", 1),
        tag("picture", 1), tag("q", 1), tag("rt", 1), tag("s", 1), tag("samp", 1),
        tag("small", 1), tag("span", 1), tag("strong", 1), tag("sub", 1), tag("sup", 1),
        tag("svg", 1), tag("time", 1), tag("u", 1), tag("var", 1), tag("video", 1),
        tag("wbr", 1),
        // Tables.
        tag("table", 5), tag("tr", 10), tag("thead", 11), tag("tfoot", 12), tag("col", 13),
        tag("mtr", 13), tag("td", 14), tag("th", 14), tag("mtd", 14), tag("colgroup", 15),
        tag("tbody", 16), tag("caption", 17), tag("mtable", 23),
        // The rest.
        tag("ruby", 8), tag("li", 9), tag("source", 19), tag("slot", 20), tag("math", 26),
        tag("area", 21), tag("base", 21), tag("datalist", 21), tag("head", 21),
        tag("link", 21), tag("meta", 21), tag("rp", 21), tag("script", 21), tag("style", 21),
        tag("template", 21), tag("title", 21), tag("button", 22), tag("input", 22),
        tag("meter", 22), tag("progress", 22), tag("select", 22), tag("textarea", 22)},
    id_of_entry);
// Adding or dropping a tag above means changing this number too, which catches an accidental edit.
static_assert(kCategories.size() == 116);
static_assert(all_distinct(kCategories, id_of_entry));

// Phrasing content but for svg: the tags that realization groups into
// paragraphs, before those of category 21 are set apart.
constexpr auto kGrouping = ids(std::array<std::string_view, 55>{
    "a",        "abbr",   "area",   "audio",    "b",        "bdi",      "bdo",    "br",
    "button",   "canvas", "cite",   "code",     "data",     "datalist", "del",    "dfn",
    "em",       "embed",  "i",      "iframe",   "img",      "input",    "ins",    "kbd",
    "label",    "link",   "map",    "mark",     "math",     "meta",     "meter",  "noscript",
    "object",   "output", "picture", "progress", "q",       "ruby",     "s",      "samp",
    "script",   "select", "slot",   "small",    "span",     "strong",   "sub",    "sup",
    "template", "textarea", "time", "u",        "var",      "video",    "wbr"});
static_assert(all_distinct(kGrouping, id_of));

// The elements of MathML Core.
constexpr auto kMathml = ids(std::array<std::string_view, 30>{
    "annotation", "annotation-xml", "maction", "math",     "merror",  "mfrac",
    "mi",         "mmultiscripts",  "mn",      "mo",       "mover",   "mpadded",
    "mphantom",   "mprescripts",    "mroot",   "mrow",     "ms",      "mspace",
    "msqrt",      "mstyle",         "msub",    "msubsup",  "msup",    "mtable",
    "mtd",        "mtext",          "mtr",     "munder",   "munderover", "semantics"});
static_assert(all_distinct(kMathml, id_of));

constexpr auto kVoid = ids(std::array<std::string_view, 13>{
    "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
    "track", "wbr"});
static_assert(all_distinct(kVoid, id_of));

// Kept by itself because br has the inline category, yet html_tag_destroys_spaces has to accept
// it.
constexpr uint64_t kBr = pico_constant("br").id();

// Every tag of the four tables once, with its category and memberships, so
// that one probe answers any of the questions.
enum TagFlag : uint8_t { kGroupingFlag = 1, kMathmlFlag = 2, kVoidFlag = 4 };

struct TagEntry {
  uint64_t id = 0;  // 0 is never a tag's id: the empty slot
  // Stays in place for tags that appear in a list but have no display category, such as "mi" or
  // "track".
  uint8_t category = kNoHtmlCategory;
  uint8_t flags = 0;
};

// Binary search over the half-open range from lo to hi; the set must be sorted in ascending order,
// which ids() sees to.
template <std::size_t N>
constexpr bool sorted_contains(const std::array<uint64_t, N>& set, uint64_t id) {
  std::size_t lo = 0, hi = N;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (set[mid] == id) return true;
    if (set[mid] < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  return false;
}

constexpr bool is_category_tag(uint64_t id) {
  for (const TagCategory& t : kCategories)
    if (t.id == id) return true;
  return false;
}

template <std::size_t N>
constexpr std::size_t count_new(const std::array<uint64_t, N>& set) {
  // Only ids without a category need a further entry. The grouping list adds none, the MathML list
  // adds 26 (all but math, mtable, mtd and mtr) and the void list adds track, so the array holds 1
  // + 116 + 26 + 1 = 144 entries.
  std::size_t n = 0;
  for (uint64_t id : set) n += is_category_tag(id) ? 0 : 1;
  return n;
}

// Entry 0 is the empty slot's.
constexpr std::size_t kEntryCount =
    1 + kCategories.size() + count_new(kGrouping) + count_new(kMathml) + count_new(kVoid);

// The flags are independent bits: "math" is in the grouping and MathML lists and gets 1 | 2 = 3,
// while "br" is in the grouping and void lists and gets 1 | 4 = 5.
constexpr uint8_t flags_of(uint64_t id) {
  return static_cast<uint8_t>((sorted_contains(kGrouping, id) ? kGroupingFlag : 0) |
                              (sorted_contains(kMathml, id) ? kMathmlFlag : 0) |
                              (sorted_contains(kVoid, id) ? kVoidFlag : 0));
}

// Filling starts at 1, which leaves entry 0 as the empty one. Tags with a category must go in
// first: add_new skips ids already present and gives the others no category, so the reverse order
// would lose categories.
constexpr std::array<TagEntry, kEntryCount> make_entries() {
  std::array<TagEntry, kEntryCount> out{};
  std::size_t n = 1;
  for (const TagCategory& t : kCategories) out[n++] = {t.id, t.category, flags_of(t.id)};
  auto add_new = [&](const auto& set) {
    for (uint64_t id : set) {
      bool seen = false;
      for (std::size_t i = 1; i < n; ++i) seen = seen || out[i].id == id;
      if (!seen) out[n++] = {id, kNoHtmlCategory, flags_of(id)};
    }
  };
  add_new(kGrouping);
  add_new(kMathml);
  add_new(kVoid);
  return out;
}
constexpr auto kEntries = make_entries();
static_assert(kEntries.size() < 256, "entry indexes are bytes");

// A multiplicative hash that happens to be collision-free over these ids
// (found by search); the static_assert below fails if a table change
// breaks it, and a new multiplier must then be searched for.
constexpr uint64_t kHashMultiplier = 0x54e125a05a5b5f97ull;
constexpr int kSlotBits = 10;

// The product wraps modulo 2^64, and its top ten bits give a slot from 0 to 1023.
constexpr std::size_t slot_of(uint64_t id) {
  return static_cast<std::size_t>((id * kHashMultiplier) >> (64 - kSlotBits));
}

constexpr std::array<uint8_t, std::size_t(1) << kSlotBits> make_slots() {
  std::array<uint8_t, std::size_t(1) << kSlotBits> out{};
  // Slots that no tag hashes to keep 0, the index of the empty entry. If two tags shared a slot,
  // the later index would overwrite the earlier one.
  for (std::size_t i = 1; i < kEntries.size(); ++i) out[slot_of(kEntries[i].id)] = static_cast<uint8_t>(i);
  return out;
}
constexpr auto kSlots = make_slots();

// Looks up each real entry's slot and expects its own index back; an entry overwritten by a
// collision fails here.
constexpr bool every_entry_has_its_slot() {
  for (std::size_t i = 1; i < kEntries.size(); ++i)
    if (kSlots[slot_of(kEntries[i].id)] != i) return false;
  return true;
}
static_assert(every_entry_has_its_slot(), "the tag hash collides: search a new multiplier");

// The tag's entry, or the empty one.
const TagEntry& entry_of(utils::PicoString tag) {
  const TagEntry& e = kEntries[kSlots[slot_of(tag.id())]];
  // A tag outside the tables can still hash to an occupied slot, so the id is compared. On a
  // mismatch the empty entry is returned, which has no category and no flags, and callers need no
  // null check.
  return e.id == tag.id() ? e : kEntries[0];
}

}  // namespace

uint8_t html_tag_category(utils::PicoString tag) { return entry_of(tag).category; }

bool html_tag_in_grouping_set(utils::PicoString tag) {
  const TagEntry& e = entry_of(tag);
  // The grouping list includes tags that are not rendered, and these are removed here: "script" is
  // listed but has category 21 and gives false, while "span" gives true.
  return (e.flags & kGroupingFlag) && e.category != 21;
}

bool html_tag_is_mathml(utils::PicoString tag) { return entry_of(tag).flags & kMathmlFlag; }

// True for br and for block-level tags such as "div"; other inline tags such as "span" give false.
bool html_tag_destroys_spaces(utils::PicoString tag) {
  return tag.id() == kBr || html_tag_category(tag) == 0;
}

bool html_tag_is_void(utils::PicoString tag) { return entry_of(tag).flags & kVoidFlag; }

// These two tags are compared directly, since the entries have no flag for raw text.
bool html_tag_is_raw_text(utils::PicoString tag) {
  return tag == pico_constant("script") || tag == pico_constant("style");
}

// Reports the sizes of the source lists, not of the merged entries; the void list is left out.
HtmlTagTableSizes html_tag_table_sizes() {
  return {kCategories.size(), kGrouping.size(), kMathml.size()};
}

// Scans the category table on each call. Category 14, for example, gives 3, for td, th and mtd.
std::size_t html_tags_in_category(uint8_t category) {
  return static_cast<std::size_t>(std::count_if(kCategories.begin(), kCategories.end(),
                                                [&](const TagCategory& t) {
                                                  return t.category == category;
                                                }));
}

}  // namespace orvel::library
