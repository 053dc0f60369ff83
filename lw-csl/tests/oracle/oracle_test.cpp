// Our processor against a reference CSL processor: every built-in style
// renders every entry of library.bib as a bibliography entry and as a first
// citation, each entry alone, and both outputs are compared in one canonical
// HTML form. The reference runs under Node from the folder scripts/setup
// installs it into; a missing Node or reference is a failure, never a pass.
// Differences that are not faults of ours are rows of allowlist.tsv, each
// with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "csl_json.h"
#include "lw-csl/archive.h"
#include "lw-csl/biblatex.h"
#include "lw-csl/run.h"
#include "oracle_html.h"
#include "support/test_paths.h"

namespace lw::csl::oracle {
namespace {

namespace fs = std::filesystem;

// Every entry of these styles must render as the reference does.
constexpr std::array<std::string_view, 10> kMustAgree = {
    "ieee.csl", "apa.csl", "chicago-author-date.csl", "chicago-fullnote-bibliography.csl",
    "modern-language-association.csl", "vancouver.csl", "nature.csl", "harvard-cite-them-right.csl",
    "elsevier-harvard.csl", "american-chemical-society.csl"};

// Reads the bytes unchanged, with no newline translation. A file that cannot be opened gives empty
// text rather than an error, so the callers feel it differently: run_reference() finds no JSON in
// it, while allowlist() ends up with no rows.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Wraps one argument in single quotes for a POSIX shell, where nothing inside them is special but
// the quote itself. A quote closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The two outputs for one style, entry and section. theirs may also hold "missing" or a text
// beginning "error: ", put there by comparison(), so a pair the reference could not render
// normally counts as a difference.
struct Pair {
  std::string style, key, section;  // section: "bibliography" or "citation"
  std::string ours, theirs;
  bool agree() const { return ours == theirs; }
};

// A row excuses a pair by exact equality of style file name, entry key and section; there are no
// wildcards, and the reason takes no part in the match. line is the row's place in allowlist.tsv,
// kept for messages.
struct AllowRow {
  std::string style, key, section, reason;
  int line = 0;
  bool matches(const Pair& p) const { return style == p.style && key == p.key && section == p.section; }
};

// When error is set, pairs may be empty or stop partway, because a style that does not decode ends
// the loop early. The tests therefore ASSERT on error before they look at pairs.
struct Comparison {
  std::string error;  // set when the comparison could not be made
  std::vector<Pair> pairs;
};

// Read once and kept, because comparison() matches by index: items[e] belongs to
// library().entries[e]. A file that does not parse is reported in whichever test asks first and
// leaves an empty library.
const Library& library() {
  static const Library lib = [] {
    auto read = read_biblatex(read_file(fs::path(support::test_dir()) / "oracle" / "library.bib"));
    if (!read.ok()) {
      ADD_FAILURE() << "library.bib does not read: " << bib_error_text(read.error().front());
      return Library{};
    }
    return std::move(read).value();
  }();
  return lib;
}

// The reference's output, or why there is none.
support::Result<nlohmann::json, std::string> run_reference(const std::vector<fs::path>& styles) {
  std::string node = LW_CSL_NODE;
  fs::path oracle_dir = support::named_test_path("csl-oracle");
  // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing, so that has to
  // be caught as well as an empty path.
  if (node.empty() || node.find("NOTFOUND") != std::string::npos)
    return support::err(std::string("Node.js was not found when configuring: run scripts/setup and configure again"));
  if (!fs::exists(oracle_dir / "node_modules" / "citeproc" / "package.json"))
    return support::err(std::string("the reference CSL processor is not installed in " + oracle_dir.string() +
                                     ": run scripts/setup"));
  fs::path work = fs::path(support::binary_dir()) / "lw-csl" / "oracle-work";
  fs::create_directories(work);
  nlohmann::json items = nlohmann::json::array();
  for (const EntryRef& e : library().entries) items.push_back(entry_to_csl_json(*e));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the command below reads the file.
  std::ofstream(work / "items.json") << items.dump(1);
  // The script takes its arguments by position: the reference's folder, the locale folder, the
  // items file, then the styles. Its standard output is the result, redirected into
  // reference.json.
  std::string command = shell_quote(node) + " " +
                        shell_quote(support::test_dir("/oracle/oracle.js")) + " " +
                        shell_quote(oracle_dir.string()) + " " + shell_quote(LW_CSL_LOCALE_DIR) +
                        " " + shell_quote((work / "items.json").string());
  for (const fs::path& s : styles) command += " " + shell_quote(s.string());
  command += " > " + shell_quote((work / "reference.json").string());
  if (int status = std::system(command.c_str()); status != 0)
    return support::err(std::string("the reference CSL processor failed (status " + std::to_string(status) + "): " +
                                     command));
  // The last argument turns exceptions off, so broken or empty output comes back as a discarded
  // value and becomes an error result instead of a throw.
  auto parsed = nlohmann::json::parse(read_file(work / "reference.json"), nullptr, false);
  if (parsed.is_discarded()) return support::err(std::string("the reference CSL processor wrote no JSON"));
  return parsed;
}

// Writes the styles to disk, runs the reference once over them, then runs our processor entry by
// entry. The static result lets the three Oracle tests share one Node run, whichever of them comes
// first.
const Comparison& comparison() {
  static const Comparison result = [] {
    Comparison c;
    // The reference reads each style from the bytes linked into our program.
    fs::path dir = fs::path(support::binary_dir()) / "lw-csl" / "oracle-work" / "styles";
    fs::create_directories(dir);
    std::vector<fs::path> files;
    for (const ArchiveEntry& a : archive()) {
      files.push_back(dir / std::string(a.file));
      std::string data(reinterpret_cast<const char*>(a.data.data()), a.data.size());
      // The reference refuses a bibliography whose fields carry display
      // attributes of their own beside second-field-align; the attributes
      // place the fields as the alignment would, so it gets the style
      // without the alignment.
      const std::string align = " second-field-align=\"flush\"";
      if (auto at = data.find(align); at != std::string::npos && data.find("display=\"left-margin\"") != std::string::npos)
        data.erase(at, align.size());
      std::ofstream(files.back(), std::ios::binary) << data;
    }
    auto reference = run_reference(files);
    if (!reference.ok()) {
      c.error = reference.error();
      return c;
    }
    const nlohmann::json& ref = reference.value();
    std::vector<ItemData> items;
    // items is filled before the loop below takes the addresses of its elements; adding to it
    // later could move them and leave item.entry dangling.
    for (const EntryRef& e : library().entries) items.push_back(e->to_item());
    for (std::size_t s = 0; s < archive().size(); ++s) {
      std::string file(archive()[s].file);
      const DecodedStyle& style = decode_archive_entry(s);
      if (!style.ok()) {
        c.error = file + " does not decode: " + style.error();
        return c;
      }
      // contains() comes first because operator[] on a const json must not be given an absent key.
      // A style the reference left out becomes an empty object, so its pairs read "missing".
      const nlohmann::json& rows = ref.contains(file) ? ref[file] : nlohmann::json::object();
      for (std::size_t e = 0; e < items.size(); ++e) {
        const std::string& key = library().entries[e]->key();
        // A fresh input with one request of one item, so no earlier entry can influence this one's
        // position, number or disambiguation.
        RunInput in;
        CitationRequest request;
        request.style = style.value().get();
        CitationItem item;
        item.key = key;
        item.entry = &items[e];
        request.items.push_back(item);
        in.requests.push_back(std::move(request));
        in.bibliography.style = style.value().get();
        RunOutput out = run(in);
        const nlohmann::json& row = rows.contains(key) ? rows[key] : nlohmann::json::object();
        // An error in the row stands for both sections. The error and missing texts bypass
        // canonical_html(), so they reach the failure messages as written.
        auto theirs = [&](const char* section) {
          if (row.contains("error")) return "error: " + row["error"].get<std::string>();
          if (!row.contains(section)) return std::string("missing");
          return canonical_html(row[section].get<std::string>());
        };
        std::string bib = out.bibliography && !out.bibliography->items.empty()
                              ? canonical_html(bibliography_html(out.bibliography->items.front()))
                              : "";
        c.pairs.push_back({file, key, "bibliography", bib, theirs("bibliography")});
        c.pairs.push_back({file, key, "citation", canonical_html(out.citations.front().html()), theirs("citation")});
      }
    }
    return c;
  }();
  return result;
}

std::vector<AllowRow> allowlist() {
  std::vector<AllowRow> rows;
  std::istringstream in(read_file(fs::path(support::test_dir()) / "oracle" / "allowlist.tsv"));
  std::string line;
  // n also counts the comment and blank lines that are skipped, so the number in a message is the
  // line in the file.
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::size_t at = 0;
    // Splits at the first three tabs and leaves the rest to the reason, which may contain tabs
    // itself. With fewer than three tabs the row ends up short of four cells and is rejected
    // below.
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos && cells.size() < 3; at = tab + 1)
      cells.push_back(line.substr(at, tab - at));
    cells.push_back(line.substr(at));
    EXPECT_EQ(cells.size(), 4u) << "allowlist.tsv:" << n << ": style, entry, section and reason, tab-separated";
    if (cells.size() != 4) continue;
    EXPECT_FALSE(cells[3].empty()) << "allowlist.tsv:" << n << ": a row needs its reason";
    rows.push_back({cells[0], cells[1], cells[2], cells[3], n});
  }
  return rows;
}

bool must_agree(std::string_view style) {
  return std::find(kMustAgree.begin(), kMustAgree.end(), style) != kMustAgree.end();
}

// The first line has the tab-separated form of an allowlist row, lacking just the reason.
std::string describe(const Pair& p) {
  return p.style + "\t" + p.key + "\t" + p.section + "\n    ours:      " + p.ours + "\n    reference: " + p.theirs;
}

TEST(CslJson, WritesNamesDatesAndMarkupAsTheReferenceReadsThem) {
  auto read = read_biblatex(
      "@article{a, author = {van Beethoven, Jr, Ludwig and {World Health Organization}},"
      " title = {On {DNA} and $x^2$}, date = {-0051/2020-21~}, pages = {3--5}, doi = {10.1/x}}");
  ASSERT_TRUE(read.ok());
  nlohmann::json j = entry_to_csl_json(*read.value().entries.front());
  EXPECT_EQ(j["id"], "a");
  EXPECT_EQ(j["type"], "article-journal");
  EXPECT_EQ(j["author"][0], nlohmann::json::parse(
                                R"({"family": "Beethoven", "given": "Ludwig", "non-dropping-particle": "van", "suffix": "Jr"})"));
  EXPECT_EQ(j["author"][1], nlohmann::json::parse(R"({"literal": "World Health Organization"})"));
  EXPECT_EQ(j["title"], "On <span class=\"nocase\">DNA</span> and <span class=\"nocase\">$x^2$</span>");
  // Our year -51 is 52 BC, which CSL-JSON writes as -52; spring is month 13.
  EXPECT_EQ(j["issued"], nlohmann::json::parse(R"({"date-parts": [[-52], [2020, 13]], "circa": true})"));
  EXPECT_EQ(j["page"], "3-5");
  EXPECT_EQ(j["DOI"], "10.1/x");
}

TEST(Oracle, TheReferenceRunsOverEveryStyleAndEntry) {
  const Comparison& c = comparison();
  ASSERT_EQ(c.error, "");
  // Pins the size of library.bib, so an entry added or lost there must be matched here.
  EXPECT_EQ(library().entries.size(), 40u);
  EXPECT_EQ(c.pairs.size(), archive().size() * library().entries.size() * 2);
  // A pair the reference could not render is a difference like any other.
  int errors = 0;
  for (const Pair& p : c.pairs) errors += p.theirs.rfind("error:", 0) == 0;
  std::printf("oracle: the reference failed on %d pairs\n", errors);
}

// The main styles agree everywhere but where the reference itself departs
// from CSL 1.0.2.
TEST(Oracle, TheMainStylesAgreeOnEveryEntry) {
  const Comparison& c = comparison();
  ASSERT_EQ(c.error, "");
  std::vector<AllowRow> rows = allowlist();
  std::map<std::string, std::pair<int, int>> counts;
  for (const Pair& p : c.pairs) {
    if (!must_agree(p.style)) continue;
    // A style seen for the first time starts at 0 and 0, and both names refer into the map, so the
    // increments are stored.
    auto& [agreed, total] = counts[p.style];
    ++total;
    agreed += p.agree();
    if (p.agree()) continue;
    bool allowed = std::any_of(rows.begin(), rows.end(), [&](const AllowRow& r) { return r.matches(p); });
    EXPECT_TRUE(allowed) << "a main style differs without a row in allowlist.tsv:\n" << describe(p);
  }
  for (const auto& [style, n] : counts) std::printf("oracle: %s %d / %d agree\n", style.c_str(), n.first, n.second);
}

TEST(Oracle, EveryOtherDifferenceIsAllowedWithItsReason) {
  const Comparison& c = comparison();
  ASSERT_EQ(c.error, "");
  std::vector<AllowRow> rows = allowlist();
  std::vector<int> used(rows.size(), 0);
  int agreed = 0;
  for (const Pair& p : c.pairs) {
    agreed += p.agree();
    if (p.agree()) continue;
    bool allowed = false;
    // The loop does not stop at the first match, so duplicate rows are all counted as used. Rows
    // for the main styles are counted here too; otherwise the check for stale rows would report
    // them.
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r].matches(p)) {
        allowed = true;
        ++used[r];
      }
    if (!must_agree(p.style)) {
      EXPECT_TRUE(allowed) << "a difference with no row in allowlist.tsv:\n" << describe(p);
    }
  }
  // A row whose difference is gone would hide the next one.
  for (std::size_t r = 0; r < rows.size(); ++r)
    EXPECT_GT(used[r], 0) << "allowlist.tsv:" << rows[r].line << " matches no difference any more";
  // Allowed differences still count against the share, so the allowlist cannot grow freely: at
  // most 3 pairs in 100 may differ. With no pairs at all this is 0/0, and the comparison with NaN
  // fails.
  double share = 100.0 * agreed / static_cast<double>(c.pairs.size());
  std::printf("oracle: %d / %zu pairs agree (%.2f %%)\n", agreed, c.pairs.size(), share);
  EXPECT_GE(share, 97.0);
}

}  // namespace
}  // namespace lw::csl::oracle
