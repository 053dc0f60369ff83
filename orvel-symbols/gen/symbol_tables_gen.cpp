// Build-time generator of the symbol tables: reads data/sym.tsv and
// data/emoji.tsv, checks them and writes constexpr arrays for src/tables.cpp.
//
//   symbol-tables-gen OUT.inc DATA.tsv...
//
// A check that fails names the file and line and ends with exit code 1, so a
// broken table stops the build instead of reaching the engine.
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orvel-utils/utf8.h"

namespace {

struct Variant {
  std::string modifiers;
  std::string value;
  std::string deprecation;
  bool deprecated = false;
};

struct Entry {
  std::string name;
  bool is_module = false;
  std::vector<Variant> variants;  // one with empty modifiers for a single entry
  std::string deprecation;
  bool deprecated = false;
  std::string where;
  bool single() const { return !is_module && variants.size() == 1 && variants[0].modifiers.empty(); }
};

struct Module {
  std::string path;
  std::vector<Entry> entries;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "symbol-tables-gen: %s: %s\n", where.c_str(), what.c_str());
  std::exit(1);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find(sep, start);
    out.push_back(s.substr(start, pos - start));
    if (pos == std::string::npos) return out;
    start = pos + 1;
  }
}

using orvel::utils::append_utf8;

std::string parse_value(const std::string& text, const std::string& where) {
  std::string out;
  for (const std::string& cp : split(text, ' ')) {
    if (cp.size() < 6 || cp.size() > 8 || cp.compare(0, 2, "U+") != 0)
      fail(where, "value part \"" + cp + "\" is not U+XXXX");
    char* end = nullptr;
    unsigned long c = std::strtoul(cp.c_str() + 2, &end, 16);
    if (*end != '\0' || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      fail(where, "\"" + cp + "\" is not a Unicode scalar value");
    append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

bool one_cluster(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  static std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) fail("icu", "no grapheme break iterator");
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(utf8);
  it->setText(s);
  int32_t first = it->first();
  int32_t next = it->next();
  return first == 0 && next == s.length() && next > 0;
}

bool is_modifier_name(const std::string& s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin(), s.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9') || c == '-'; });
}

void read_file(const std::string& file, std::map<std::string, Module>& modules,
               std::vector<std::string>& order) {
  std::ifstream in(file);
  if (!in) fail(file, "cannot open");
  std::string line;
  int n = 0;
  std::set<std::string> closed;  // "module\tentry" pairs already finished
  std::string last_key;
  while (std::getline(in, line)) {
    ++n;
    std::string where = file + ":" + std::to_string(n);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = split(line, '\t');
    if (f.size() < 4 || f.size() > 5) fail(where, "expected 4 or 5 tab-separated columns");
    const std::string& path = f[0];
    const std::string& name = f[1];
    if (!modules.count(path)) {
      modules[path].path = path;
      order.push_back(path);
    }
    Module& m = modules[path];
    std::string key = path + "\t" + name;
    if (key != last_key) {
      if (closed.count(key)) fail(where, "rows of entry " + name + " are not together");
      if (!last_key.empty()) closed.insert(last_key);
      last_key = key;
      m.entries.push_back(Entry{name, false, {}, "", false, where});
    }
    Entry& e = m.entries.back();
    std::string deprecation = f.size() == 5 ? f[4] : "";
    if (f[2] == "!") {
      if (deprecation.empty() || !f[3].empty()) fail(where, "an entry row holds only a deprecation");
      e.deprecation = deprecation;
      e.deprecated = true;
      continue;
    }
    Variant v{f[2], parse_value(f[3], where), deprecation, !deprecation.empty()};
    if (!one_cluster(v.value)) fail(where, "value is not one grapheme cluster");
    if (!v.modifiers.empty())
      for (const std::string& piece : split(v.modifiers, '.'))
        if (!is_modifier_name(piece)) fail(where, "bad modifier \"" + piece + "\"");
    e.variants.push_back(std::move(v));
  }
}

void check_entry(const Entry& e) {
  std::set<std::vector<std::string>> sets;
  for (const Variant& v : e.variants) {
    std::vector<std::string> set = v.modifiers.empty() ? std::vector<std::string>{}
                                                       : split(v.modifiers, '.');
    std::sort(set.begin(), set.end());
    if (std::adjacent_find(set.begin(), set.end()) != set.end())
      fail(e.where, e.name + ": a modifier repeats in \"" + v.modifiers + "\"");
    if (!sets.insert(set).second)
      fail(e.where, e.name + ": two variants have the modifiers \"" + v.modifiers + "\"");
    // A deprecated name stays usable next to the name that replaces it.
    if (v.deprecated) {
      bool twin = std::any_of(e.variants.begin(), e.variants.end(), [&](const Variant& o) {
        return !o.deprecated && o.value == v.value;
      });
      if (!twin) fail(e.where, e.name + "." + v.modifiers + ": deprecated without a twin");
    }
  }
  if (e.single() && !e.variants[0].deprecation.empty())
    fail(e.where, e.name + ": a single entry carries its deprecation on an entry row");
}

struct Expected {
  const char* path;
  size_t entries, single, with_variants, variants, modules;
};

// The sizes the language promises; a data edit that changes one is a mistake.
constexpr Expected kExpected[] = {
    {"emoji", 772, 588, 184, 798, 0},
    {"sym", 299, 169, 128, 990, 2},
    {"sym.control", 32, 31, 1, 4, 0},
    {"sym.gender", 5, 3, 2, 9, 0},
};
constexpr size_t kAllEntries = 1110;  // with the root's two
constexpr size_t kAllVariants = 1801;

void check_counts(const std::map<std::string, Module>& modules) {
  size_t all_entries = 0, all_variants = 0;
  for (const auto& [path, m] : modules) {
    const Expected* x = nullptr;
    for (const Expected& e : kExpected)
      if (path == e.path) x = &e;
    if (!x) fail(path, "unexpected module");
    size_t single = 0, with = 0, variants = 0, mods = 0;
    for (const Entry& e : m.entries) {
      if (e.is_module) ++mods;
      else if (e.single()) ++single;
      else {
        ++with;
        variants += e.variants.size();
      }
    }
    if (m.entries.size() != x->entries || single != x->single || with != x->with_variants ||
        variants != x->variants || mods != x->modules) {
      std::ostringstream s;
      s << "has " << m.entries.size() << " entries (" << single << " single, " << with
        << " with " << variants << " variants, " << mods << " modules), expected "
        << x->entries << " (" << x->single << ", " << x->with_variants << " with "
        << x->variants << ", " << x->modules << ")";
      fail(path, s.str());
    }
    all_entries += m.entries.size();
    all_variants += variants;
  }
  if (modules.size() != std::size(kExpected)) fail("tables", "a module is missing");
  if (all_entries + 2 != kAllEntries || all_variants != kAllVariants)
    fail("tables", "the totals of entries and variants are off");
}

std::string literal(const std::string& s) {
  std::string out = "\"";
  bool hex = false;
  for (unsigned char c : s) {
    if (c >= 0x80 || c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
      hex = true;
      continue;
    }
    // A hex escape swallows every hex digit after it; break the literal.
    if (hex && std::isxdigit(c)) out += "\" \"";
    hex = false;
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string ident(const std::string& path) {
  std::string s = path;
  std::replace(s.begin(), s.end(), '.', '_');
  return s;
}

std::string opt(const std::string& s) { return s.empty() ? "nullptr" : literal(s); }

void emit_module(std::ostream& out, const std::map<std::string, Module>& modules,
                 const Module& m) {
  for (const Entry& e : m.entries)
    if (e.is_module) emit_module(out, modules, modules.at(m.path + "." + e.name));
  std::string id = ident(m.path);
  bool any = false;
  for (const Entry& e : m.entries) any |= !e.is_module && !e.single();
  if (any) {
    out << "constexpr SymbolVariantEntry kVariants_" << id << "[] = {\n";
    for (const Entry& e : m.entries) {
      if (e.is_module || e.single()) continue;
      for (const Variant& v : e.variants)
        out << "    {" << literal(v.modifiers) << ", " << literal(v.value) << ", "
            << opt(v.deprecation) << "},\n";
    }
    out << "};\n";
  }
  out << "constexpr SymbolModuleEntry kEntries_" << id << "[] = {\n";
  size_t offset = 0;
  for (const Entry& e : m.entries) {
    out << "    {" << literal(e.name) << ", ";
    if (e.is_module) {
      const Module& child = modules.at(m.path + "." + e.name);
      out << "SymbolEntryKind::Module, nullptr, nullptr, kEntries_" << ident(child.path) << ", "
          << child.entries.size();
    } else if (e.single()) {
      out << "SymbolEntryKind::Single, " << literal(e.variants[0].value) << ", nullptr, nullptr, 0";
    } else {
      out << "SymbolEntryKind::Variants, nullptr, kVariants_" << id << " + " << offset
          << ", nullptr, " << e.variants.size();
      offset += e.variants.size();
    }
    out << ", " << opt(e.deprecation) << "},\n";
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: symbol-tables-gen OUT.inc DATA.tsv...\n");
    return 2;
  }
  std::map<std::string, Module> modules;
  std::vector<std::string> order;
  for (int i = 2; i < argc; ++i) read_file(argv[i], modules, order);

  // A nested module becomes an entry of its parent, in name order.
  for (const std::string& path : order) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) continue;
    std::string parent = path.substr(0, dot);
    if (!modules.count(parent)) fail(path, "no parent module " + parent);
    Entry e{path.substr(dot + 1), true, {}, "", false, path};
    auto& entries = modules[parent].entries;
    auto at = std::lower_bound(entries.begin(), entries.end(), e.name,
                               [](const Entry& a, const std::string& n) { return a.name < n; });
    entries.insert(at, std::move(e));
  }
  for (const auto& [path, m] : modules) {
    for (size_t i = 0; i < m.entries.size(); ++i) {
      if (i > 0 && !(m.entries[i - 1].name < m.entries[i].name))
        fail(m.entries[i].where, m.entries[i].name + " is out of byte order or repeated");
      check_entry(m.entries[i]);
    }
  }
  check_counts(modules);

  std::ostringstream out;
  out << "// Generated by symbol-tables-gen from the data/*.tsv tables. Do not edit.\n";
  for (const char* top : {"emoji", "sym"}) {
    if (!modules.count(top)) fail(top, "module missing");
    emit_module(out, modules, modules.at(top));
  }
  out << "constexpr SymbolModuleEntry kRoot[] = {\n"
         "    {\"emoji\", SymbolEntryKind::Module, nullptr, nullptr, kEntries_emoji, "
      << modules.at("emoji").entries.size()
      << ", nullptr},\n"
         "    {\"sym\", SymbolEntryKind::Module, nullptr, nullptr, kEntries_sym, "
      << modules.at("sym").entries.size() << ", nullptr},\n};\n";

  std::string text = out.str();
  std::ofstream f(argv[1]);
  f << text;
  return f ? 0 : 1;
}
