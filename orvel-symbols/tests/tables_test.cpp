/*
 * Checks the included symbol tables against known counts, a fixture listing of names, and sample
 * rows. Two helpers turn dotted paths and modifier strings into table entries through the public
 * lookup, so the tests also exercise the binary search. Whole-table checks walk the modules
 * recursively and class the values by their code points. The totals are exact, so adding or
 * removing a symbol has to be matched here.
 */
#include "orvel-symbols/tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace orvel::symbols {
namespace {

using Entries = std::span<const SymbolModuleEntry>;

// Nested modules hang off sym and are found through the ordinary lookup, one level deep:
// sym.control loses its first four characters and control is looked up. An unknown name gives an
// empty span, which the caller sees as a wrong size or a null entry.
Entries module_at(const char* path) {
  if (std::string_view(path) == "emoji") return emoji_entries();
  if (std::string_view(path) == "sym") return sym_entries();
  std::string_view rest = std::string_view(path).substr(4);  // "sym."
  const SymbolModuleEntry* e = find_symbol_entry(sym_entries(), rest);
  return e ? e->module_entries() : Entries();
}

// Scans in sequence because variants are not sorted by name, as dagger shows with double, triple,
// l. The whole modifier string has to match, so eq does not find eq.not. Null covers a missing
// entry and a missing variant alike.
const SymbolVariantEntry* variant(const char* path, const char* entry, const char* mods) {
  const SymbolModuleEntry* e = find_symbol_entry(module_at(path), entry);
  if (!e) return nullptr;
  for (const SymbolVariantEntry& v : e->variant_list())
    if (std::string_view(v.modifiers) == mods) return &v;
  return nullptr;
}

// Code points of a UTF-8 text.
std::u32string decode(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length, and 0x7F >> n clears its length bits. For † the bytes E2 80
    // A0 give n = 3, and cp goes from 2 to 0x80 to 0x2020. The input must be well-formed UTF-8, as
    // continuation bytes are read without a check.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

TEST(SymbolTables, RootAndModuleSizes) {
  Entries root = symbol_root();
  ASSERT_EQ(root.size(), 2u);
  EXPECT_STREQ(root[0].name, "emoji");
  EXPECT_STREQ(root[1].name, "sym");

  struct Row {
    const char* path;
    size_t entries, single, with_variants, variants, modules;
  };
  const Row rows[] = {{"emoji", 772, 588, 184, 798, 0},
                      {"sym", 299, 169, 128, 990, 2},
                      {"sym.control", 32, 31, 1, 4, 0},
                      {"sym.gender", 5, 3, 2, 9, 0}};
  // Starts with the root's two entries, so 2 + 772 + 299 + 32 + 5 makes 1110. The variants, 798 +
  // 990 + 4 + 9, make 1801.
  size_t all_entries = root.size(), all_variants = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    Entries m = module_at(r.path);
    size_t single = 0, with = 0, variants = 0, modules = 0;
    for (const SymbolModuleEntry& e : m) {
      switch (e.kind) {
        case SymbolEntryKind::Single: ++single; break;
        case SymbolEntryKind::Variants: ++with; variants += e.count; break;
        case SymbolEntryKind::Module: ++modules; break;
      }
    }
    EXPECT_EQ(m.size(), r.entries);
    EXPECT_EQ(single, r.single);
    EXPECT_EQ(with, r.with_variants);
    EXPECT_EQ(variants, r.variants);
    EXPECT_EQ(modules, r.modules);
    all_entries += m.size();
    all_variants += variants;
  }
  EXPECT_EQ(all_entries, 1110u);
  EXPECT_EQ(all_variants, 1801u);
}

// Every name with its variant count ("module" for nested modules), in the
// stored byte order.
TEST(SymbolTables, EveryNameInByteOrder) {
  std::string path = support::test_dir("/fixtures/entry_names.tsv");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing fixture " << path;
  // Groups the names by module while keeping the file's order inside a module, which the
  // index-by-index comparison needs.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> want;
  std::string module, name, count;
  while (std::getline(in, module, '\t') && std::getline(in, name, '\t') && std::getline(in, count))
    want[module].emplace_back(name, count);
  ASSERT_EQ(want.size(), 4u);
  for (const auto& [m, names] : want) {
    SCOPED_TRACE(m);
    Entries got = module_at(m.c_str());
    ASSERT_EQ(got.size(), names.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, names[i].first);
      std::string c = got[i].kind == SymbolEntryKind::Module     ? "module"
                      : got[i].kind == SymbolEntryKind::Variants ? std::to_string(got[i].count)
                                                                 : "0";
      EXPECT_EQ(c, names[i].second) << names[i].first;
      if (i > 0) {
        // Strictly ascending names are the precondition of the binary search in
        // find_symbol_entry(), and they rule out duplicates. The string_view makes this compare
        // text, where raw C strings would compare addresses.
        EXPECT_LT(std::string_view(got[i - 1].name), std::string_view(got[i].name));
      }
    }
  }
}

TEST(SymbolTables, CodePointStatistics) {
  // Classes go by shape: a lone code point, a pair ending in a given variation selector, three
  // code points, or five with a zero width joiner. other collects what fits none of them, and the
  // checks for 0 make a new shape fail.
  struct Stats {
    int one = 0, fe0e = 0, fe00 = 0, fe0f = 0, three = 0, five = 0, other = 0;
  };
  auto count = [](Entries m) {
    Stats s;
    auto add = [&](const char* value) {
      std::u32string cps = decode(value);
      if (cps.size() == 1) ++s.one;
      else if (cps.size() == 2 && cps[1] == 0xFE0E) ++s.fe0e;
      else if (cps.size() == 2 && cps[1] == 0xFE00) ++s.fe00;
      else if (cps.size() == 2 && cps[1] == 0xFE0F) ++s.fe0f;
      else if (cps.size() == 3) ++s.three;
      else if (cps.size() == 5 && cps.find(0x200D) != std::u32string::npos) ++s.five;
      else ++s.other;
    };
    // A lambda cannot name itself, so it is passed to itself as self. The recursion ends where
    // module_entries() is empty.
    auto walk = [&](auto& self, Entries es) -> void {
      for (const SymbolModuleEntry& e : es) {
        if (e.kind == SymbolEntryKind::Single) add(e.value);
        for (const SymbolVariantEntry& v : e.variant_list()) add(v.value);
        self(self, e.module_entries());
      }
    };
    walk(walk, m);
    return s;
  };
  // The classes add up to the table sizes: 1155 + 44 + 7 is 1206, the same as the 203 single
  // entries and 1003 variants of sym and its two modules.
  Stats sym = count(sym_entries());
  EXPECT_EQ(sym.one, 1155);
  EXPECT_EQ(sym.fe0e, 44);
  EXPECT_EQ(sym.fe00, 7);
  EXPECT_EQ(sym.fe0f + sym.three + sym.five + sym.other, 0);
  Stats emoji = count(emoji_entries());
  EXPECT_EQ(emoji.one, 1031);
  EXPECT_EQ(emoji.fe0f, 351);
  EXPECT_EQ(emoji.three, 3);
  EXPECT_EQ(emoji.five, 1);
  EXPECT_EQ(emoji.fe0e + emoji.fe00 + emoji.other, 0);
}

TEST(SymbolTables, DeprecationTexts) {
  const SymbolModuleEntry* join = find_symbol_entry(sym_entries(), "join");
  ASSERT_NE(join, nullptr);
  EXPECT_STREQ(join->deprecation, "`join` is deprecated, use `bowtie.big` instead");

  struct Row {
    const char* entry;
    const char* mods;
    const char* text;
    // Modifiers of the replacement, which must have the same value and no notice of its own.
    const char* twin;
  };
  const Row rows[] = {
      {"gt", "tri", "`gt.tri` is deprecated, use `gt.closed` instead", "closed"},
      {"gt", "tri.eq", "`gt.tri.eq` is deprecated, use `gt.closed.eq` instead", "closed.eq"},
      {"gt", "tri.eq.not", "`gt.tri.eq.not` is deprecated, use `gt.closed.eq.not` instead",
       "closed.eq.not"},
      {"gt", "tri.not", "`gt.tri.not` is deprecated, use `gt.closed.not` instead", "closed.not"},
      {"lt", "tri", "`lt.tri` is deprecated, use `lt.closed` instead", "closed"},
      {"lt", "tri.eq", "`lt.tri.eq` is deprecated, use `lt.closed.eq` instead", "closed.eq"},
      {"lt", "tri.eq.not", "`lt.tri.eq.not` is deprecated, use `lt.closed.eq.not` instead",
       "closed.eq.not"},
      {"lt", "tri.not", "`lt.tri.not` is deprecated, use `lt.closed.not` instead", "closed.not"},
      {"tack", "r.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.rr`",
       "rr"},
      {"tack", "r.double.not",
       "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.rr.not`", "rr.not"},
      {"tack", "l.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.ll`",
       "ll"},
      {"tack", "t.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.tt`",
       "tt"},
      {"tack", "b.double", "`tack.double` is deprecated, use repeated letters instead, e.g., `tack.bb`",
       "bb"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.entry) + "." + r.mods);
    const SymbolVariantEntry* v = variant("sym", r.entry, r.mods);
    const SymbolVariantEntry* twin = variant("sym", r.entry, r.twin);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(twin, nullptr);
    EXPECT_STREQ(v->deprecation, r.text);
    EXPECT_EQ(twin->deprecation, nullptr);
    EXPECT_STREQ(v->value, twin->value);
  }

  // Those fourteen are all.
  int found = 0;
  // Starts from the root, so nested modules are covered too. The total is the entry join plus the
  // thirteen variant rows, and a new notice elsewhere in the tables would change it.
  auto walk = [&](auto& self, Entries es) -> void {
    for (const SymbolModuleEntry& e : es) {
      found += e.deprecation != nullptr;
      for (const SymbolVariantEntry& v : e.variant_list()) found += v.deprecation != nullptr;
      self(self, e.module_entries());
    }
  };
  walk(walk, symbol_root());
  EXPECT_EQ(found, 14);
}

TEST(SymbolTables, RepresentativeRows) {
  struct Single {
    const char* path;
    const char* entry;
    const char* value;
  };
  for (const Single& s : {Single{"sym", "AA", "𝔸"}, Single{"sym", "Alpha", "Α"},
                          Single{"sym.control", "nul", "␀"}}) {
    const SymbolModuleEntry* e = find_symbol_entry(module_at(s.path), s.entry);
    ASSERT_NE(e, nullptr) << s.entry;
    EXPECT_EQ(e->kind, SymbolEntryKind::Single);
    EXPECT_STREQ(e->value, s.value);
  }

  using List = std::vector<std::pair<const char*, const char*>>;
  struct Row {
    const char* path;
    const char* entry;
    List leading;  // the first variants, in order
  };
  // The rows fix the order of variants as well as their values, since the list is compared from
  // its start. gt has closed and tri with the same sign, the deprecated one right after its
  // replacement.
  const Row rows[] = {
      {"sym", "dagger",
       {{"", "†"}, {"double", "‡"}, {"triple", "⹋"}, {"l", "⸶"}, {"r", "⸷"}, {"inv", "⸸"}}},
      {"sym", "dot",
       {{"op", "⋅"}, {"basic", "."}, {"c", "·"}, {"o", "⊙"}, {"o.big", "⨀"}, {"square", "⊡"},
        {"double", "¨"}, {"triple", "\u20DB"}, {"quad", "\u20DC"}}},
      {"sym", "gt",
       {{"", ">"}, {"o", "⧁"}, {"dot", "⋗"}, {"eq", "≥"}, {"eq.not", "≱"}, {"double", "≫"},
        {"closed", "⊳"}, {"tri", "⊳"}, {"triple", "⋙"}}},
      {"sym", "arrow",
       {{"r", "→"}, {"r.long", "⟶"}, {"r.double", "⇒"}, {"r.bar", "↦"}, {"r.hook", "↪\uFE0E"},
        {"l", "←"}}},
      {"sym", "emptyset",
       {{"", "∅"}, {"zero", "∅\uFE00"}, {"arrow.r", "⦳"}, {"arrow.l", "⦴"}, {"bar", "⦱"},
        {"circle", "⦲"}, {"rev", "⦰"}}},
      {"sym", "space",
       {{"", " "}, {"nobreak", "\u00A0"}, {"nobreak.narrow", "\u202F"}, {"en", "\u2002"},
        {"quad", "\u2003"}, {"third", "\u2004"}, {"quarter", "\u2005"}, {"sixth", "\u2006"},
        {"med", "\u205F"}, {"fig", "\u2007"}, {"punct", "\u2008"}, {"thin", "\u2009"},
        {"hair", "\u200A"}}},
      {"sym", "join", {{"", "⨝"}, {"r", "⟖"}, {"l", "⟕"}, {"l.r", "⟗"}}},
      {"sym.control", "dc", {{"one", "␑"}, {"two", "␒"}, {"three", "␓"}, {"four", "␔"}}},
      {"sym.gender", "male",
       {{"", "♂\uFE0E"}, {"double", "⚣"}, {"female", "⚤"}, {"stroke", "⚦"}, {"stroke.t", "⚨"},
        {"stroke.r", "⚩"}}},
      {"emoji", "airplane",
       {{"", "✈\uFE0F"}, {"landing", "🛬"}, {"small", "🛩\uFE0F"}, {"takeoff", "🛫"}}},
      {"emoji", "apple", {{"green", "🍏"}, {"red", "🍎"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    const SymbolModuleEntry* e = find_symbol_entry(module_at(r.path), r.entry);
    ASSERT_NE(e, nullptr);
    auto list = e->variant_list();
    // A longer list is fine, but a shorter one must stop the test before list[i] reads past the
    // end.
    ASSERT_GE(list.size(), r.leading.size());
    for (size_t i = 0; i < r.leading.size(); ++i) {
      EXPECT_STREQ(list[i].modifiers, r.leading[i].first);
      EXPECT_STREQ(list[i].value, r.leading[i].second);
    }
  }

  // The clock faces run through U+1F550..U+1F567, each with the emoji selector.
  const SymbolModuleEntry* clock = find_symbol_entry(emoji_entries(), "clock");
  ASSERT_NE(clock, nullptr);
  const char* hours[] = {"one", "two", "three", "four", "five", "six",
                         "seven", "eight", "nine", "ten", "eleven", "twelve"};
  for (int h = 0; h < 12; ++h) {
    for (int half = 0; half < 2; ++half) {
      std::string mods = std::string(hours[h]) + (half ? ".thirty" : "");
      const SymbolVariantEntry* v = variant("emoji", "clock", mods.c_str());
      ASSERT_NE(v, nullptr) << mods;
      // The twelve full hours come first and the half hours follow twelve places later: one is
      // U+1F550, one.thirty U+1F55C and twelve.thirty U+1F567.
      EXPECT_EQ(decode(v->value), (std::u32string{char32_t(0x1F550 + h + 12 * half), 0xFE0F}));
    }
  }
  for (const char* m : {"alarm", "old", "timer"}) EXPECT_NE(variant("emoji", "clock", m), nullptr);
  // Twelve hours, twelve half hours and the three named clocks make 27, so there is no further
  // variant.
  EXPECT_EQ(clock->count, 27u);
}

TEST(SymbolTables, FindRejectsMissingNames) {
  EXPECT_EQ(find_symbol_entry(sym_entries(), "nonexistent"), nullptr);
  // The empty name sorts before the rest, so the search stops at the first entry and the equality
  // test has to reject it.
  EXPECT_EQ(find_symbol_entry(sym_entries(), ""), nullptr);
  EXPECT_EQ(find_symbol_entry(emoji_entries(), "zzzz"), nullptr);
  ASSERT_NE(find_symbol_entry(emoji_entries(), "ABCD"), nullptr);
  // Upper case sorts before lower case in byte order, which puts ABCD first; finding it tests the
  // lower end of the search.
  EXPECT_EQ(find_symbol_entry(emoji_entries(), "ABCD"), &emoji_entries()[0]);
}

}  // namespace
}  // namespace orvel::symbols
