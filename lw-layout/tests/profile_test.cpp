/*
 * Checks the built-in output profiles and the code that reads, finds and writes them. The first
 * tests compare each record with tables written out here, so a changed number in a profile
 * document must be changed here as well. HoldTheirInvariants then checks rules that tie fields
 * together whatever their values. The rest covers lookup by id, the inside margin chosen for a
 * page count, the reader's handling of absent, null, unknown and malformed keys, and a round trip
 * through JSON.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "lw-json/json.h"
#include "lw-layout/profile.h"
#include "lw-layout/profile_json.h"

namespace lw::layout {
namespace {

// An unknown id records a failure and gives an empty Profile, so the caller goes on to its own
// checks and does not read an empty optional.
Profile get(std::string_view id) {
  auto p = find_profile(id);
  EXPECT_TRUE(p.has_value()) << id;
  return p.value_or(Profile{});
}

TEST(BuiltinProfiles, EveryDocumentReadsAndTheListHasItsFixedOrder) {
  // Reads each raw document by itself, so a broken one is reported with its own parse error before
  // the list as a whole is compared.
  for (std::string_view doc : builtin_profile_documents()) {
    auto p = read_profile(doc);
    EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error());
  }
  std::vector<Profile> all = builtin_profiles();
  std::vector<std::string> ids;
  for (const Profile& p : all) ids.push_back(p.id);
  // Compares the ids as a sequence: a profile added, removed or moved fails here.
  EXPECT_EQ(ids, (std::vector<std::string>{"kdp-paperback", "ingramspark-paperback",
                                           "manuscript-vellor", "ebook-epub3", "custom"}));
  std::size_t bytes = 0;
  for (std::string_view doc : builtin_profile_documents()) bytes += doc.size();
  // The limit of 10 KiB, 10,240 bytes, is for all the documents together.
  EXPECT_LT(bytes, 10u * 1024u);
}

// Changes the first result before asking for the second. If the calls shared their records, the
// new name or the emptied trim list would show up in b.
TEST(BuiltinProfiles, TwoCallsGiveEqualButIndependentRecords) {
  std::vector<Profile> a = builtin_profiles();
  a[0].name = "changed";
  a[0].trim_sizes.clear();
  std::vector<Profile> b = builtin_profiles();
  EXPECT_EQ(b[0].name, "Amazon KDP paperback");
  EXPECT_EQ(b[0].trim_sizes.size(), 7u);
  EXPECT_EQ(b, builtin_profiles());
}

TEST(BuiltinProfiles, HeadlinesMatchTheTable) {
  struct Row {
    const char* id;
    const char* name;
    const char* kind;
    const char* summary;
    const char* default_trim;
  };
  // The ebook has no page size and so an empty default trim. "custom" as a default trim names no
  // entry of a trim list, since that profile's list is empty.
  const Row rows[] = {
      {"kdp-paperback", "Amazon KDP paperback", "print",
       "A print-ready interior PDF for Amazon KDP paperbacks.", "6x9"},
      {"ingramspark-paperback", "IngramSpark paperback", "print",
       "A print-ready interior PDF for IngramSpark paperbacks.", "6x9"},
      {"manuscript-vellor", "Manuscript for agents and magazines", "submission",
       "The standard manuscript format: double-spaced, 12-point, ready to send.", "letter"},
      {"ebook-epub3", "Ebook (EPUB)", "ebook",
       "A reflowable EPUB for Kindle, Apple Books, Kobo and other readers.", ""},
      {"custom", "Custom size and margins", "custom",
       "Your own page size and margins, with no printer rules checked.", "custom"},
  };
  for (const Row& r : rows) {
    Profile p = get(r.id);
    EXPECT_EQ(p.name, r.name);
    EXPECT_EQ(p.kind, r.kind);
    EXPECT_EQ(p.summary, r.summary);
    EXPECT_EQ(p.default_trim, r.default_trim);
  }
}

TEST(BuiltinProfiles, OptionalPartsMatchTheTable) {
  Profile kdp = get("kdp-paperback");
  ASSERT_TRUE(kdp.page_count.has_value());
  EXPECT_EQ(*kdp.page_count, (PageRange{24, 828}));
  // Comparing an optional with a plain number is false when the optional is empty, so this checks
  // both that a bleed is there and its value.
  EXPECT_EQ(kdp.interior_bleed_in, 0.125);
  EXPECT_EQ(kdp.pdf, PdfNote{});
  EXPECT_TRUE(kdp.print_cover.has_value());
  EXPECT_FALSE(kdp.ebook.has_value());

  Profile ingram = get("ingramspark-paperback");
  // No page range is stored for this profile, so the rule in HoldTheirInvariants that ties the
  // bands to the page range does not apply to it.
  EXPECT_FALSE(ingram.page_count.has_value());
  EXPECT_EQ(ingram.interior_bleed_in, 0.125);
  EXPECT_EQ(ingram.pdf.preferred_standard, "PDF/X-1a:2001 or PDF/X-3:2002");
  EXPECT_EQ(ingram.pdf.note,
            "IngramSpark prefers PDF/X-1a or PDF/X-3. Larkwell Studio makes a standard PDF with "
            "every font "
            "embedded, which is not PDF/X.");
  EXPECT_TRUE(ingram.print_cover.has_value());
  EXPECT_FALSE(ingram.ebook.has_value());

  // The three profiles that are not for a printer's paperback leave out the page range, bleed and
  // printed cover. Only the ebook has an ebook record.
  for (const char* id : {"manuscript-vellor", "ebook-epub3", "custom"}) {
    Profile p = get(id);
    EXPECT_FALSE(p.page_count.has_value()) << id;
    EXPECT_FALSE(p.interior_bleed_in.has_value()) << id;
    EXPECT_EQ(p.pdf, PdfNote{}) << id;
    EXPECT_FALSE(p.print_cover.has_value()) << id;
    // The id is turned into a std::string so that the comparison is of the text and not of two
    // pointers.
    EXPECT_EQ(p.ebook.has_value(), std::string(id) == "ebook-epub3") << id;
  }
}

TEST(BuiltinProfiles, TrimSizesMatchTheTable) {
  // Order and labels count too, including the × sign in place of the letter x.
  const std::vector<TrimSize> paperback = {
      {"5x8", "5 × 8 in", 5, 8},
      {"5.25x8", "5.25 × 8 in", 5.25, 8},
      {"5.5x8.5", "5.5 × 8.5 in", 5.5, 8.5},
      {"6x9", "6 × 9 in", 6, 9},
      {"6.14x9.21", "6.14 × 9.21 in", 6.14, 9.21},
      {"7x10", "7 × 10 in", 7, 10},
      {"8.5x11", "8.5 × 11 in", 8.5, 11},
  };
  EXPECT_EQ(get("kdp-paperback").trim_sizes, paperback);
  // The same list without its last entry, 8.5 × 11. A size added to the end of the table above
  // would change what is cut off here.
  EXPECT_EQ(get("ingramspark-paperback").trim_sizes,
            std::vector<TrimSize>(paperback.begin(), paperback.end() - 1));
  EXPECT_EQ(get("manuscript-vellor").trim_sizes,
            (std::vector<TrimSize>{{"letter", "US Letter, 8.5 × 11 in", 8.5, 11}}));
  EXPECT_TRUE(get("ebook-epub3").trim_sizes.empty());
  EXPECT_TRUE(get("custom").trim_sizes.empty());
}

TEST(BuiltinProfiles, MarginsAndBandsMatchTheTable) {
  struct Row {
    const char* id;
    Margins margins;
  };
  // Each record lists the mirrored flag, the smallest outside, top and bottom margins, the inside
  // margin by page count, and the comfortable outside, top, bottom and extra inside margin. A
  // profile without page-dependent margins has one band from 1 to 9999.
  const Row rows[] = {
      {"kdp-paperback",
       {true,
        0.25,
        0.25,
        0.25,
        {{24, 150, 0.375}, {151, 300, 0.5}, {301, 500, 0.625}, {501, 700, 0.75}, {701, 828, 0.875}},
        {0.6, 0.8, 0.8, 0.25}}},
      {"ingramspark-paperback", {true, 0.5, 0.5, 0.5, {{1, 9999, 0.625}}, {0.6, 0.8, 0.8, 0.125}}},
      {"manuscript-vellor", {false, 1, 1, 1, {{1, 9999, 1}}, {1, 1, 1, 0}}},
      {"ebook-epub3", {false, 0, 0, 0, {{1, 9999, 0}}, {0, 0, 0, 0}}},
      {"custom", {true, 0.25, 0.25, 0.25, {{1, 9999, 0.375}}, {0.6, 0.8, 0.8, 0.25}}},
  };
  for (const Row& r : rows) EXPECT_EQ(get(r.id).margins, r.margins) << r.id;
}

TEST(BuiltinProfiles, PrintedCoverRulesMatchTheTable) {
  PrintCoverRules kdp = get("kdp-paperback").print_cover.value();
  EXPECT_EQ(kdp.bleed_in, 0.125);
  EXPECT_EQ(kdp.spine.mode, "perPage");
  // In this mode the spine is the page count times the paper's thickness: 300 pages on bw-cream
  // give 300 × 0.0025 = 0.75 in. A small change in a thickness therefore grows with the length of
  // the book.
  EXPECT_EQ(kdp.spine.papers,
            (std::vector<Paper>{{"bw-white", "Black and white, white paper", 0.002252},
                                {"bw-cream", "Black and white, cream paper", 0.0025},
                                {"color-premium", "Colour, premium colour paper", 0.002347},
                                {"color-standard", "Colour, standard colour paper", 0.002252}}));
  EXPECT_EQ(kdp.spine.default_paper, "bw-cream");
  EXPECT_EQ(kdp.spine.min_pages_for_text, 79u);
  EXPECT_EQ(kdp.spine.text_clearance_in, 0.0625);
  // No spine is narrower than 0, and the narrow clearance equals the normal one, so this profile
  // has no special case for thin spines.
  EXPECT_EQ(kdp.spine.narrow_below_in, 0);
  EXPECT_EQ(kdp.spine.text_clearance_narrow_in, 0.0625);
  EXPECT_EQ(kdp.safe_in, 0.125);
  EXPECT_EQ(kdp.barcode, (BarcodeRules{2.0, 1.2, 0.25, "back-lower-right", false}));
  EXPECT_TRUE(kdp.source.verified);
  EXPECT_EQ(kdp.source.checked_on, "2026-10-19");
  // Only checked for being present, so the address can change without touching this test.
  EXPECT_FALSE(kdp.source.url.empty());
  EXPECT_EQ(kdp.source.notes,
            "Spine width (pages x thickness per paper type), 0.125 in bleed, the cover size "
            "formulas, the 79-page "
            "minimum for spine text and 0.0625 in text clearance were read from KDP's own page. "
            "KDP does not give a "
            "barcode size there: KDP places the barcode itself if you leave it out, and the 2 x "
            "1.2 in area here "
            "comes from third-party guides, so the app marks it as unverified. The 0.125 in safety "
            "is a cautious "
            "choice, not KDP's number.");

  PrintCoverRules ingram = get("ingramspark-paperback").print_cover.value();
  EXPECT_EQ(ingram.bleed_in, 0.125);
  // The width comes from the printer's own template and not from a calculation, so there are no
  // papers and no default paper to choose.
  EXPECT_EQ(ingram.spine.mode, "fromTemplate");
  EXPECT_TRUE(ingram.spine.papers.empty());
  EXPECT_FALSE(ingram.spine.default_paper.has_value());
  EXPECT_EQ(ingram.spine.min_pages_for_text, 48u);
  EXPECT_EQ(ingram.spine.text_clearance_in, 0.0625);
  // Here the thin-spine case is real: under 0.35 in the clearance is halved from 0.0625 to 0.03125
  // in.
  EXPECT_EQ(ingram.spine.narrow_below_in, 0.35);
  EXPECT_EQ(ingram.spine.text_clearance_narrow_in, 0.03125);
  EXPECT_EQ(ingram.safe_in, 0.25);
  EXPECT_EQ(ingram.barcode, (BarcodeRules{1.75, 1.0, 0.125, "back-center", true}));
  EXPECT_TRUE(ingram.source.verified);
  EXPECT_EQ(ingram.source.checked_on, "2026-10-19");
  EXPECT_TRUE(ingram.source.url.ends_with(".pdf"));
  EXPECT_EQ(ingram.source.notes,
            "File Creation Guide (8.24.26), cover pages: 0.125 in bleed on all four sides, 0.25 in "
            "recommended "
            "safety (0.125 in allowed), spine text safety 0.0625 in (0.03125 in for spines under "
            "0.35 in), no spine "
            "text under 48 pages, a barcode area of at least 1.75 x 1 in, CMYK at 300 ppi, "
            "PDF/X-1a or PDF/X-3, "
            "even page count. The guide does not publish paper thickness: IngramSpark's own Cover "
            "Template "
            "Generator works out the spine, so you type in the number it gives you.");
}

TEST(BuiltinProfiles, EbookCoverRulesMatchTheTable) {
  // The record is compared as a whole and filled by position, so a field added to CoverRules or
  // moved within it means changing this list as well.
  EXPECT_EQ(get("ebook-epub3").ebook.value().cover,
            (CoverRules{1600, 2560, 625, 1000, 10000, 1.6, 5000000}));
}

TEST(BuiltinProfiles, SourcesMatchTheTable) {
  Profile kdp = get("kdp-paperback");
  EXPECT_TRUE(kdp.source.verified);
  EXPECT_EQ(kdp.source.checked_on, "2026-10-08");
  const std::string kdp_notes = kdp.source.notes.value();
  // The expected text stops at the start of the link. The beginning and the end of the note are
  // fixed, but the address between them is not.
  const std::string kdp_head =
      "Inside margin table and the 0.25 in outside, top and bottom minimum (no bleed) read from "
      "KDP's own page. "
      "Interior bleed (0.125 in on the top, bottom and outside edges; a 6 x 9 in book becomes "
      "6.125 x 9.25 in; if "
      "one page needs bleed the whole file does) read from KDP's Set Trim Size, Bleed, and Margins "
      "page on "
      "2026-10-19. The page counts each trim size allows depend on paper and ink; see https://";
  EXPECT_TRUE(kdp_notes.starts_with(kdp_head)) << kdp_notes;
  EXPECT_TRUE(kdp_notes.ends_with(".")) << kdp_notes;

  Profile ingram = get("ingramspark-paperback");
  // The interior and the cover each have a source record of their own, with its own check date,
  // even where both point to the same address.
  EXPECT_EQ(ingram.source.url, ingram.print_cover->source.url);
  EXPECT_EQ(ingram.source.checked_on, "2026-10-08");
  EXPECT_EQ(ingram.source.notes,
            "Interior bleed 0.125 in on the top, bottom and outside edges only, from IngramSpark "
            "Print Book File "
            "Guidelines and the File Creation Guide (search result read 2026-10-20). File Creation "
            "Guide (8.24.26): "
            "at least 0.5 in recommended on all sides, plus a 0.125 in white strip on the binding "
            "side, so the "
            "inside margin here is 0.625 in. IngramSpark asks for an even page count and adds a "
            "blank page itself.");

  Profile manuscript = get("manuscript-vellor");
  EXPECT_EQ(manuscript.source.checked_on, "2026-10-11");
  EXPECT_TRUE(manuscript.source.notes.value().starts_with(
      "Proper Manuscript Format, Modern Edition (Tamsin Vellor): one-inch margins, 12 point Times "
      "New Roman or "
      "Courier, double-spaced,"));
  EXPECT_TRUE(manuscript.source.notes.value().ends_with(
      "for longer works this app rounds to 500 from 17,500 words and to 1,000 from 40,000 words, "
      "which is common "
      "practice but not from that guide."));

  Profile ebook = get("ebook-epub3");
  EXPECT_EQ(ebook.source.checked_on, "2026-10-12");
  const std::string ebook_notes = ebook.source.notes.value();
  EXPECT_TRUE(ebook_notes.starts_with(
      "Cover numbers from KDP's own help pages (eBook cover criteria and cover image "
      "guidelines): ideal 2,560 by 1,600 pixels,"));
  EXPECT_NE(ebook_notes.find("The package follows EPUB 3.3 (https://"), std::string::npos);
  EXPECT_TRUE(ebook_notes.ends_with("). The Kindle Previewer check is still to be done by hand."));

  Profile custom = get("custom");
  // The only source with an empty address; it still counts as verified because it makes no claim
  // about a printer.
  EXPECT_EQ(custom.source, (Source{"", true, "2026-10-08",
                                   "Not tied to any printer. Only the generic checks run."}));

  // Runs over the whole list, so a new profile must be verified and must have an https address
  // unless its id is "custom".
  for (const Profile& p : builtin_profiles()) {
    EXPECT_TRUE(p.source.verified) << p.id;
    if (p.id != "custom") {
      EXPECT_TRUE(p.source.url.starts_with("https://")) << p.id;
    }
  }
}

// These rules hold for any profile, so a new one is covered without a new table row. Code that
// uses the records can rely on them.
TEST(BuiltinProfiles, HoldTheirInvariants) {
  std::set<std::string> ids;
  for (const Profile& p : builtin_profiles()) {
    EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id " << p.id;
    // The default trim depends on the kind: a fixed word for custom sizes, nothing for ebooks, and
    // otherwise the id of an entry in the profile's own trim list.
    if (p.kind == "custom") {
      EXPECT_EQ(p.default_trim, "custom");
    } else if (p.kind == "ebook") {
      EXPECT_EQ(p.default_trim, "");
    } else {
      EXPECT_TRUE(std::any_of(p.trim_sizes.begin(), p.trim_sizes.end(), [&](const TrimSize& t) {
        return t.id == p.default_trim;
      })) << p.id;
    }
    const auto& bands = p.margins.gutter_by_pages;
    // Stops the test at an empty list, because front() and back() below need at least one band.
    ASSERT_FALSE(bands.empty()) << p.id;
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_LE(bands[i].from, bands[i].to) << p.id;
      // Each band starts one page after the previous one ends, such as 151 after 150, so there is
      // neither a gap nor an overlap. The inside margin must also grow from band to band, as
      // thicker books need more.
      if (i > 0) {
        EXPECT_EQ(bands[i].from, bands[i - 1].to + 1) << p.id;
        EXPECT_GT(bands[i].inside, bands[i - 1].inside) << p.id;
      }
    }
    // With a page range, the bands must cover exactly that range: 24 to 828 for kdp-paperback,
    // from the first band's start to the last one's end.
    if (p.page_count) {
      EXPECT_LT(p.page_count->min, p.page_count->max) << p.id;
      EXPECT_EQ(bands.front().from, p.page_count->min) << p.id;
      EXPECT_EQ(bands.back().to, p.page_count->max) << p.id;
    }
    if (p.print_cover) {
      const SpineRules& spine = p.print_cover->spine;
      // A calculated spine needs papers and a default that is one of them. Both are asserted
      // first, since the lambda below reads the optional.
      if (spine.mode == "perPage") {
        ASSERT_FALSE(spine.papers.empty()) << p.id;
        ASSERT_TRUE(spine.default_paper.has_value()) << p.id;
        EXPECT_TRUE(std::any_of(spine.papers.begin(), spine.papers.end(), [&](const Paper& paper) {
          return paper.id == *spine.default_paper;
        }));
      } else {
        // Any other mode fails here, so a third spine mode needs a branch of its own.
        EXPECT_EQ(spine.mode, "fromTemplate") << p.id;
        EXPECT_TRUE(spine.papers.empty()) << p.id;
      }
    }
  }
}

TEST(FindProfile, MatchesIdsByteForByte) {
  EXPECT_EQ(find_profile("kdp-paperback").value().name, "Amazon KDP paperback");
  // Case is not folded and spaces are not trimmed, so callers must pass an id exactly as it is
  // stored. An empty id finds nothing.
  for (const char* id : {"KDP-PAPERBACK", " kdp-paperback", "kdp-paperback ", "", "unknown"}) {
    EXPECT_FALSE(find_profile(id).has_value()) << '"' << id << '"';
  }
  Profile ms = get("manuscript-vellor");
  EXPECT_EQ(ms.kind, "submission");
  EXPECT_FALSE(ms.margins.mirrored);
}

TEST(GutterBandFor, ReadsTheBandTable) {
  const std::vector<GutterBand> kdp = get("kdp-paperback").margins.gutter_by_pages;
  // Covers both ends of several bands and counts outside the table. Below the first band the first
  // margin is used, so 0 and 10 give 0.375; above the last one the last is used, so 900 and the
  // largest 32-bit value give 0.875.
  const std::pair<std::uint32_t, double> cases[] = {
      {24, 0.375},  {150, 0.375}, {151, 0.5}, {300, 0.5},   {301, 0.625},         {700, 0.75},
      {828, 0.875}, {10, 0.375},  {0, 0.375}, {900, 0.875}, {4294967295u, 0.875},
  };
  for (auto [pages, inside] : cases) EXPECT_EQ(gutter_band_for(pages, kdp), inside) << pages;

  const std::vector<GutterBand> one = {{1, 9999, 0.625}};
  // A single band answers for each count, also for 0 and 20000, which lie outside its range.
  for (std::uint32_t pages : {0u, 1u, 500u, 9999u, 20000u})
    EXPECT_EQ(gutter_band_for(pages, one), 0.625);

  // A gap between bands falls to the last band for counts above the first.
  const std::vector<GutterBand> gap = {{1, 10, 0.1}, {20, 30, 0.2}, {40, 50, 0.3}};
  // 15 is past the first band and before the second, yet the result is 0.3 from the last band and
  // not 0.2 from the nearest one.
  EXPECT_EQ(gutter_band_for(15, gap), 0.3);
}

// A minimal document; each case replaces one piece of it.
std::string minimal(const std::string& extra_top = "",
                    const std::string& trim = R"({"id":"a","w":5,"h":8})",
                    const std::string& band = R"({"from":1,"to":9999,"inside":0.5})") {
  // The extra text goes in after the source object, so it must start with a comma. The trim and
  // the band are each placed inside array brackets. Keys that may be absent, such as summary,
  // label and pdf, are left out, which the test of the defaults depends on.
  return R"({"id":"x","name":"X","kind":"print","trimSizes":[)" + trim +
         R"(],"defaultTrim":"a","margins":{"mirrored":true,"minOutside":0.25,"minTop":0.25,"minBottom":0.25,)"
         R"("gutterByPages":[)" +
         band +
         R"(],"comfortable":{"outside":1,"top":1,"bottom":1,"insideExtra":0}},)"
         R"("source":{"url":"","verified":false})" +
         extra_top + "}";
}

TEST(ReadProfile, FillsAbsentKeysWithTheirDefaults) {
  // White space around the object is accepted, while other text after it is refused in the next
  // test.
  auto p = read_profile(" \t\r\n" + minimal() + "\n ");
  ASSERT_TRUE(p.ok()) << p.error();
  EXPECT_EQ(p->summary, "");
  EXPECT_EQ(p->trim_sizes[0].label, "");
  EXPECT_EQ(p->trim_sizes[0].w, 5.0);
  EXPECT_EQ(p->pdf, PdfNote{});
  EXPECT_FALSE(p->page_count.has_value());
  EXPECT_FALSE(p->print_cover.has_value());
  EXPECT_FALSE(p->source.checked_on.has_value());

  // For these two keys null means the same as leaving them out. That does not hold for every key:
  // null for pdf or summary is refused below.
  auto null_range = read_profile(minimal(R"(,"pageCount":null,"interiorBleedIn":null)"));
  ASSERT_TRUE(null_range.ok()) << null_range.error();
  EXPECT_FALSE(null_range->page_count.has_value());
  EXPECT_FALSE(null_range->interior_bleed_in.has_value());

  // Unknown keys are skipped with whatever they hold, both at the top level and inside a known
  // record, and the known values next to them are still read.
  auto unknown = read_profile(
      minimal(R"(,"future":{"deep":[1,{"x":null}]},"pageCount":{"min":1,"max":2,"z":true})"));
  ASSERT_TRUE(unknown.ok()) << unknown.error();
  EXPECT_EQ(unknown->page_count, (PageRange{1, 2}));
}

TEST(ReadProfile, RefusesWhatBreaksTheShape) {
  // The document with its defaults is accepted in the test above, so each refusal comes from the
  // piece replaced here. A count must be written as an integer: 24.0 is refused although it is
  // whole, and 4294967296 is one more than 32 bits can hold.
  const std::string cases[] = {
      minimal(R"(,"id":"again")"),                     // key twice
      minimal("", R"({"id":"a","w":5,"h":8,"w":6})"),  // key twice, nested
      minimal("", R"({"id":"a","w":5})"),              // missing required
      minimal("", R"({"id":"a","w":"5","h":8})"),      // number as string
      minimal("", R"({"id":"a","w":5,"h":8})",
              R"({"from":24.0,"to":30,"inside":1})"),  // count with fraction
      minimal("", R"({"id":"a","w":5,"h":8})",
              R"({"from":-1,"to":30,"inside":1})"),  // negative count
      minimal("", R"({"id":"a","w":5,"h":8})",
              R"({"from":1,"to":4294967296,"inside":1})"),  // beyond 32 bits
      minimal(R"(,"pdf":null)"),                            // pdf may not be null
      minimal(R"(,"summary":null)"),                        // null where not allowed
      minimal(R"(,"printCover":{"bleedIn":0.125})"),        // incomplete record
      minimal() + " x",                                     // text after the object
      "[" + minimal() + "]",                                // not an object
  };
  for (const std::string& doc : cases) EXPECT_FALSE(read_profile(doc).ok()) << doc;
}

TEST(ProfileJson, WritesDeclaredOrderAndReadsBackEqual) {
  // Writes each profile, reads it back and compares the whole record, so a field that the writer
  // or the reader forgets is noticed as soon as a profile gives it a value other than its default.
  for (const Profile& p : builtin_profiles()) {
    const std::string text = json::write_compact(profile_to_json(p));
    auto back = read_profile(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, p);
  }
  const std::string custom = json::write_compact(profile_to_json(get("custom")));
  // Equality after reading says nothing about key order, so the text itself is compared here.
  // Empty optional parts are written as null and not left out.
  EXPECT_TRUE(custom.starts_with(
      R"({"id":"custom","name":"Custom size and margins","kind":"custom","summary":"Your own page size and margins, with no printer rules checked.","trimSizes":[],"defaultTrim":"custom","margins":{"mirrored":true,"minOutside":0.25,"minTop":0.25,"minBottom":0.25,"gutterByPages":[{"from":1,"to":9999,"inside":0.375}],"comfortable":{"outside":0.6,"top":0.8,"bottom":0.8,"insideExtra":0.25}},"pageCount":null,"pdf":{"preferredStandard":null,"note":null},"ebook":null,"interiorBleedIn":null,"printCover":null,"source":{"url":"","verified":true,"checkedOn":"2026-10-08","notes":)"))
      << custom;
  const std::string kdp = json::write_compact(profile_to_json(get("kdp-paperback")));
  // Measures keep a decimal point even when whole, as in 5.0, while page counts are written as
  // plain integers. The reader refuses a count with a fraction, so this difference has to stay.
  EXPECT_NE(kdp.find(R"("trimSizes":[{"id":"5x8","label":"5 × 8 in","w":5.0,"h":8.0},)"),
            std::string::npos)
      << kdp;
  EXPECT_NE(kdp.find(R"("pageCount":{"min":24,"max":828})"), std::string::npos);
  EXPECT_NE(kdp.find(R"("narrowBelowIn":0.0,)"), std::string::npos);
}

}  // namespace
}  // namespace lw::layout
