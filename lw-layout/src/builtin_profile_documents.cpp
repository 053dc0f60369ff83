// The built-in print profiles as JSON text. These documents are the single
// source of the profiles' numbers: the program reads them on every lookup,
// and the tests hold them to the published tables.

#include <string_view>
#include <vector>

#include "lw-layout/profile.h"

namespace lw::layout {
namespace {

// cover_geometry_core takes its KDP numbers from here. The gutter bands join without gaps from 24
// to 828 pages, the same limits as pageCount, so the two must change together. The spine mode
// perPage multiplies the even page count by inchPerPage: 300 pages on bw-cream give 300 × 0.0025 =
// 0.75 in. defaultPaper has to be the id of an entry in papers, or a cover asked for without a
// paper is refused. A narrowBelowIn of 0 switches the narrow clearance off, so textClearanceIn
// holds whatever the spine width.
constexpr std::string_view kKdpPaperback = R"json({
  "id": "kdp-paperback",
  "name": "Amazon KDP paperback",
  "kind": "print",
  "summary": "A print-ready interior PDF for Amazon KDP paperbacks.",
  "trimSizes": [
    {"id": "5x8", "label": "5 × 8 in", "w": 5, "h": 8},
    {"id": "5.25x8", "label": "5.25 × 8 in", "w": 5.25, "h": 8},
    {"id": "5.5x8.5", "label": "5.5 × 8.5 in", "w": 5.5, "h": 8.5},
    {"id": "6x9", "label": "6 × 9 in", "w": 6, "h": 9},
    {"id": "6.14x9.21", "label": "6.14 × 9.21 in", "w": 6.14, "h": 9.21},
    {"id": "7x10", "label": "7 × 10 in", "w": 7, "h": 10},
    {"id": "8.5x11", "label": "8.5 × 11 in", "w": 8.5, "h": 11}
  ],
  "defaultTrim": "6x9",
  "margins": {
    "mirrored": true, "minOutside": 0.25, "minTop": 0.25, "minBottom": 0.25,
    "gutterByPages": [
      {"from": 24, "to": 150, "inside": 0.375},
      {"from": 151, "to": 300, "inside": 0.5},
      {"from": 301, "to": 500, "inside": 0.625},
      {"from": 501, "to": 700, "inside": 0.75},
      {"from": 701, "to": 828, "inside": 0.875}
    ],
    "comfortable": {"outside": 0.6, "top": 0.8, "bottom": 0.8, "insideExtra": 0.25}
  },
  "pageCount": {"min": 24, "max": 828},
  "pdf": {"preferredStandard": null, "note": null},
  "interiorBleedIn": 0.125,
  "printCover": {
    "bleedIn": 0.125,
    "spine": {
      "mode": "perPage",
      "papers": [
        {"id": "bw-white", "name": "Black and white, white paper", "inchPerPage": 0.002252},
        {"id": "bw-cream", "name": "Black and white, cream paper", "inchPerPage": 0.0025},
        {"id": "color-premium", "name": "Colour, premium colour paper", "inchPerPage": 0.002347},
        {"id": "color-standard", "name": "Colour, standard colour paper", "inchPerPage": 0.002252}
      ],
      "defaultPaper": "bw-cream",
      "minPagesForText": 79,
      "textClearanceIn": 0.0625,
      "narrowBelowIn": 0,
      "textClearanceNarrowIn": 0.0625
    },
    "safeIn": 0.125,
    "barcode": {"widthIn": 2.0, "heightIn": 1.2, "marginIn": 0.25, "placement": "back-lower-right", "verified": false},
    "source": {
      "url": "https://kdp.amazon.com/en_US/help/topic/G201953020",
      "verified": true,
      "checkedOn": "2026-10-19",
      "notes": "Spine width (pages x thickness per paper type), 0.125 in bleed, the cover size formulas, the 79-page minimum for spine text and 0.0625 in text clearance were read from KDP's own page. KDP does not give a barcode size there: KDP places the barcode itself if you leave it out, and the 2 x 1.2 in area here comes from third-party guides, so the app marks it as unverified. The 0.125 in safety is a cautious choice, not KDP's number."
    }
  },
  "source": {
    "url": "https://kdp.amazon.com/en_US/help/topic/GVBQ3CMEQW3W2VL6",
    "verified": true,
    "checkedOn": "2026-10-08",
    "notes": "Inside margin table and the 0.25 in outside, top and bottom minimum (no bleed) read from KDP's own page. Interior bleed (0.125 in on the top, bottom and outside edges; a 6 x 9 in book becomes 6.125 x 9.25 in; if one page needs bleed the whole file does) read from KDP's Set Trim Size, Bleed, and Margins page on 2026-10-19. The page counts each trim size allows depend on paper and ink; see https://kdp.amazon.com/en_US/help/topic/G201834180."
  }
})json";

// With the mode fromTemplate and no papers, a spine can't be worked out from the page count, so
// cover_geometry_core refuses until a width above zero is typed. A 0.3 in spine is under
// narrowBelowIn and gets 0.03125 in of text clearance; 0.35 in exactly gets 0.0625 in. The
// back-center placement centres the barcode: on a 6 × 9 in trim its corner lies (6 - 1.75) / 2 +
// 0.125 = 2.25 in across and (9 - 1) / 2 + 0.125 = 4.125 in down. With pageCount null, no printer
// limit is applied to the page count there.
constexpr std::string_view kIngramSparkPaperback = R"json({
  "id": "ingramspark-paperback",
  "name": "IngramSpark paperback",
  "kind": "print",
  "summary": "A print-ready interior PDF for IngramSpark paperbacks.",
  "trimSizes": [
    {"id": "5x8", "label": "5 × 8 in", "w": 5, "h": 8},
    {"id": "5.25x8", "label": "5.25 × 8 in", "w": 5.25, "h": 8},
    {"id": "5.5x8.5", "label": "5.5 × 8.5 in", "w": 5.5, "h": 8.5},
    {"id": "6x9", "label": "6 × 9 in", "w": 6, "h": 9},
    {"id": "6.14x9.21", "label": "6.14 × 9.21 in", "w": 6.14, "h": 9.21},
    {"id": "7x10", "label": "7 × 10 in", "w": 7, "h": 10}
  ],
  "defaultTrim": "6x9",
  "margins": {
    "mirrored": true, "minOutside": 0.5, "minTop": 0.5, "minBottom": 0.5,
    "gutterByPages": [{"from": 1, "to": 9999, "inside": 0.625}],
    "comfortable": {"outside": 0.6, "top": 0.8, "bottom": 0.8, "insideExtra": 0.125}
  },
  "pageCount": null,
  "pdf": {
    "preferredStandard": "PDF/X-1a:2001 or PDF/X-3:2002",
    "note": "IngramSpark prefers PDF/X-1a or PDF/X-3. Larkwell Studio makes a standard PDF with every font embedded, which is not PDF/X."
  },
  "interiorBleedIn": 0.125,
  "printCover": {
    "bleedIn": 0.125,
    "spine": {
      "mode": "fromTemplate",
      "papers": [],
      "minPagesForText": 48,
      "textClearanceIn": 0.0625,
      "narrowBelowIn": 0.35,
      "textClearanceNarrowIn": 0.03125
    },
    "safeIn": 0.25,
    "barcode": {"widthIn": 1.75, "heightIn": 1.0, "marginIn": 0.125, "placement": "back-center", "verified": true},
    "source": {
      "url": "https://www.ingramspark.com/hubfs/downloads/file-creation-guide.pdf",
      "verified": true,
      "checkedOn": "2026-10-19",
      "notes": "File Creation Guide (8.24.26), cover pages: 0.125 in bleed on all four sides, 0.25 in recommended safety (0.125 in allowed), spine text safety 0.0625 in (0.03125 in for spines under 0.35 in), no spine text under 48 pages, a barcode area of at least 1.75 x 1 in, CMYK at 300 ppi, PDF/X-1a or PDF/X-3, even page count. The guide does not publish paper thickness: IngramSpark's own Cover Template Generator works out the spine, so you type in the number it gives you."
    }
  },
  "source": {
    "url": "https://www.ingramspark.com/hubfs/downloads/file-creation-guide.pdf",
    "verified": true,
    "checkedOn": "2026-10-08",
    "notes": "Interior bleed 0.125 in on the top, bottom and outside edges only, from IngramSpark Print Book File Guidelines and the File Creation Guide (search result read 2026-10-20). File Creation Guide (8.24.26): at least 0.5 in recommended on all sides, plus a 0.125 in white strip on the binding side, so the inside margin here is 0.625 in. IngramSpark asks for an even page count and adds a blank page itself."
  }
})json";

// There is no printCover object, so cover_geometry_core turns this profile down before it looks at
// any size. The margins are not mirrored and the one gutter band gives the same 1 in as the
// outside, which leaves a text area 8.5 - 2 = 6.5 in wide and 11 - 2 = 9 in high. The comfortable
// margins repeat the minimums, so a change to the one-inch rule has to be made in both places and
// in the gutter band. defaultTrim must stay the id of the single trim size.
constexpr std::string_view kManuscriptVellor = R"json({
  "id": "manuscript-vellor",
  "name": "Manuscript for agents and magazines",
  "kind": "submission",
  "summary": "The standard manuscript format: double-spaced, 12-point, ready to send.",
  "trimSizes": [{"id": "letter", "label": "US Letter, 8.5 × 11 in", "w": 8.5, "h": 11}],
  "defaultTrim": "letter",
  "margins": {
    "mirrored": false, "minOutside": 1, "minTop": 1, "minBottom": 1,
    "gutterByPages": [{"from": 1, "to": 9999, "inside": 1}],
    "comfortable": {"outside": 1, "top": 1, "bottom": 1, "insideExtra": 0}
  },
  "pageCount": null,
  "pdf": {"preferredStandard": null, "note": null},
  "source": {
    "url": "https://www.shunn.net/format/",
    "verified": true,
    "checkedOn": "2026-10-11",
    "notes": "Proper Manuscript Format, Modern Edition (Tamsin Vellor): one-inch margins, 12 point Times New Roman or Courier, double-spaced, half-inch paragraph indent with no extra space between paragraphs, contact details upper left and the word count upper right of the first page, the title a third to halfway down, the byline below it, a running header at the top right (surname, title keywords, page number) from page two, # between scenes, END optional, italics for emphasis. The novel format adds a separate title page, page numbers that start on the first page of text, and each chapter on its own page. A publication's own guidelines always come first. The word count is rounded to the nearest 100 (Vellor); for longer works this app rounds to 500 from 17,500 words and to 1,000 from 40,000 words, which is common practice but not from that guide."
  }
})json";

// The raw string needs its json delimiter: the name ends in a closing parenthesis followed by a
// quote, which would end a plain raw string right there. Reflowable text has no fixed page, hence
// the zero margins and the empty trim list. The cover numbers agree with each other: 2560 / 1600
// and 1000 / 625 both come to the minRatio of 1.6, so a new ideal or minimum size has to keep that
// ratio. At the maxSide of 10000 in height, the ratio still allows a width of 6250.
constexpr std::string_view kEbookEpub3 = R"json({
  "id": "ebook-epub3",
  "name": "Ebook (EPUB)",
  "kind": "ebook",
  "summary": "A reflowable EPUB for Kindle, Apple Books, Kobo and other readers.",
  "trimSizes": [],
  "defaultTrim": "",
  "margins": {
    "mirrored": false, "minOutside": 0, "minTop": 0, "minBottom": 0,
    "gutterByPages": [{"from": 1, "to": 9999, "inside": 0}],
    "comfortable": {"outside": 0, "top": 0, "bottom": 0, "insideExtra": 0}
  },
  "pageCount": null,
  "pdf": {"preferredStandard": null, "note": null},
  "ebook": {
    "cover": {"idealW": 1600, "idealH": 2560, "minW": 625, "minH": 1000, "maxSide": 10000, "minRatio": 1.6, "softMaxBytes": 5000000}
  },
  "source": {
    "url": "https://kdp.amazon.com/en_US/help/topic/G6GTK3T3NUHKLEFX",
    "verified": true,
    "checkedOn": "2026-10-12",
    "notes": "Cover numbers from KDP's own help pages (eBook cover criteria and cover image guidelines): ideal 2,560 by 1,600 pixels, at least 1,000 by 625, no side over 10,000, height at least 1.6 times the width, JPEG or TIFF, RGB; one page asks for 5 MB or less for the separate cover upload. KDP also says: define the cover in the package file (properties=cover-image), do not add a cover page to the text, give every image alt text, and check the file in Kindle Previewer. The package follows EPUB 3.3 (https://www.w3.org/TR/epub-33/). The Kindle Previewer check is still to be done by hand."
  }
})json";

// defaultTrim names no entry of trimSizes, which is empty, so a search of that list by this id
// finds nothing. The minimum margins, the comfortable set and the 0.375 in gutter equal those KDP
// gives its shortest books, but they are a separate copy: a change to the KDP document does not
// reach this one. The gutter stays the same from 1 to 9999 pages instead of growing with the book.
// Without a printCover object, cover_geometry_core refuses this profile too.
constexpr std::string_view kCustom = R"json({
  "id": "custom",
  "name": "Custom size and margins",
  "kind": "custom",
  "summary": "Your own page size and margins, with no printer rules checked.",
  "trimSizes": [],
  "defaultTrim": "custom",
  "margins": {
    "mirrored": true, "minOutside": 0.25, "minTop": 0.25, "minBottom": 0.25,
    "gutterByPages": [{"from": 1, "to": 9999, "inside": 0.375}],
    "comfortable": {"outside": 0.6, "top": 0.8, "bottom": 0.8, "insideExtra": 0.25}
  },
  "pageCount": null,
  "pdf": {"preferredStandard": null, "note": null},
  "source": {
    "url": "",
    "verified": true,
    "checkedOn": "2026-10-08",
    "notes": "Not tied to any printer. Only the generic checks run."
  }
})json";

}  // namespace

// Hands out the same list on each call. The views point at string literals, which last as long as
// the program, so a caller may keep a view without copying the text. A document defined above is
// not handed out until it is also named in this list.
const std::vector<std::string_view>& builtin_profile_documents() {
  // Static because the function returns a reference, which would dangle if the vector were an
  // ordinary local. It is built on the first call, and the language lets one thread do that while
  // others wait.
  static const std::vector<std::string_view> documents = {kKdpPaperback, kIngramSparkPaperback,
                                                          kManuscriptVellor, kEbookEpub3, kCustom};
  return documents;
}

}  // namespace lw::layout
