// What the export reads of a laid-out document, for now given directly:
// the pages (size, bleed, numbering), the headings with their positions and
// the document's metadata. The compile pipeline's document will fill these
// from its pages and its introspector; until then they are the export's own
// inputs. Lengths are engine lengths (127 units per point).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/pdf/attach_relationship.h"
#include "orvel-library/visualize/paint.h"
#include "orvel-utils/hash.h"

namespace orvel::pdf {

inline constexpr double kUnitsPerPoint = 127.0;

// A page number's pattern: pieces of a prefix and a counting symbol ("1",
// "a", "A", "i", "I"), then a suffix; or a numbering function.
struct NumberingPiece {
  std::string prefix;
  char32_t counting = U'1';
};
struct PageNumbering {
  bool is_function = false;
  std::vector<NumberingPiece> pieces;
  std::string suffix;
};

// The pattern applied to one number; none when a counting symbol cannot
// show it (roman and letters start at 1, others are unknown here).
std::optional<std::string> apply_page_numbering(const PageNumbering& n, std::uint64_t number);

struct ExportPage {
  double width = 0, height = 0;  // the frame
  library::Frame frame;          // its size is the page's; empty: a blank page
  std::optional<library::Paint> fill;
  double bleed_left = 0, bleed_top = 0, bleed_right = 0, bleed_bottom = 0;
  std::optional<PageNumbering> numbering;
  std::uint64_t number = 1;
};

// A position on a page: page number from 1, point from the top-left corner.
struct PagedPosition {
  std::uint64_t page = 1;
  double x = 0, y = 0;
};

struct ExportHeading {
  utils::Hash128 location;
  std::uint64_t level = 1;            // resolved, positive
  std::optional<bool> bookmarked;     // none: unset or auto
  std::optional<bool> outlined;       // none: unset
  std::string body_text;              // plain text of the body
  std::optional<std::string> number_text;
  std::optional<std::string> label;
  std::optional<PagedPosition> position;
};

struct DocumentInfo {
  enum DateKind : std::uint8_t { NoDate, AutoDate, GivenDate };
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::vector<std::string> authors;
  std::vector<std::string> keywords;
  DateKind date_kind = AutoDate;
  library::Datetime date;  // GivenDate
  std::optional<std::string> lang;    // two or three letters
  std::optional<std::string> region;  // two letters
};

// A placed `attach` element: the file's name (its root-relative path
// without the leading "/"), its bytes and its settable fields.
struct ExportAttachment {
  std::string name;
  library::Rc<library::ByteSource> data;
  std::optional<library::AttachRelationship> relationship;
  std::optional<std::string> mime_type;
  std::optional<std::string> description;
  std::uint64_t span = 0;
};

struct ExportDocument {
  std::vector<ExportPage> pages;
  std::vector<ExportHeading> headings;  // in document order
  std::vector<ExportAttachment> attachments;  // in document order
  DocumentInfo info;
};

}  // namespace orvel::pdf
