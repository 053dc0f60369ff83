// The book data handed to the templates (book.json): the author's units turned
// into blocks and runs, the generated front matter, the contents entries and
// the words the book prints in its language, in an interior and a manuscript
// form.
//
// Contract: the builders only read the book and never fail. A document node
// of an unexpected shape is passed through (its children converted in place)
// or skipped, an attribute of the wrong JSON type takes its default, unknown
// marks are ignored. Values are lw::json::Value, whose objects keep their keys
// in ascending byte order, so `lw::json::write_compact` gives the file's
// bytes. Recursion follows the document, whose depth the store's reader
// already limits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "lw-layout/format_settings.h"
#include "lw-store/book_order.h"

namespace orvel::library {
class Value;
}  // namespace orvel::library

namespace lw::layout {

// The book as the layout gets it.
struct BookInput {
  std::string title;
  std::string author;
  std::vector<store::FlatUnit> units;           // binder order
  std::map<std::string, std::string> pictures;  // name → bytes, those that could be read
  std::int32_t year = 0;
};

enum class Section : std::uint8_t { Front = 0, Body = 1, Back = 2 };

struct UnitOptions {
  Section section = Section::Body;
  bool recto = true;
  bool header = true;
  bool number = true;
  bool show_title = true;
  bool numbered = true;
};

// One picture met while converting text, shown or not.
struct PictureUse {
  std::string name;
  std::uint32_t px_w = 0;
  std::uint32_t px_h = 0;
  std::uint32_t width = 75;  // percent of the text width, 10 to 100
  bool missing = true;
  bool fill = false;
  bool operator==(const PictureUse&) const = default;
};

struct LocalizedWords {
  std::string_view chapter;
  std::string_view contents;
  std::string_view rights;
  std::string_view by;
};

// What the block conversion reads and records besides the blocks.
struct BlockContext {
  const std::map<std::string, std::string>* pictures = nullptr;
  std::vector<PictureUse>* uses = nullptr;
};

struct InteriorData {
  json::Held book;   // from `front_matter_units`
  std::string text;  // from `written_interior_data`: the same book as compact JSON
  // What the engine's JSON reader makes of `text`, put together from the
  // units' reads kept beside their written blocks; none when a part would
  // not read alone as it does inside the whole.
  std::shared_ptr<const orvel::library::Value> read;
  std::vector<PictureUse> pictures;
  std::vector<std::string> empty_units;  // stored titles, unit-list order
  std::uint64_t words = 0;
  std::uint64_t contents_entries = 0;
};

struct ManuscriptData {
  json::Held book;
  std::uint64_t picture_uses = 0;
  std::vector<std::string> empty_units;
  std::uint64_t words = 0;
};

// Spanish when the code, ASCII-lowered, begins with "es"; English otherwise.
LocalizedWords localized_words(std::string_view language);

UnitOptions unit_options(const store::FlatUnit& unit);

// Appends the blocks of `node`'s children to `blocks` (a JSON array).
void doc_to_blocks(const json::Value& node, json::Value& blocks, const BlockContext& context);
// Appends the runs of `node`'s inline children to `runs` (a JSON array).
void inline_runs(const json::Value& node, json::Value& runs);
// A line feed for each break run, each run's `x` otherwise, joined as they are.
std::string runs_text(const json::Value& runs);
std::uint64_t blocks_word_count(const json::Value& blocks);

// One generated front-matter unit.
json::Value front_unit(std::string_view id, std::string_view kind, std::string_view starts);

// The lines of a multi-line text one by one: cut at line feeds, a carriage
// return before the feed dropped, trimmed, blank lines skipped.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next();

 private:
  std::string_view rest_;
  bool done_ = false;
};

// The interior form, built once per layout before the margin loop.
InteriorData front_matter_units(const BookInput& book, const FormatSettings& settings);

// The same book written out: `text` holds the bytes
// `json::write_compact(*front_matter_units(book, settings).book)` gives, `book`
// stays null, and the rest is as that gives. The tree is never built whole:
// each unit's blocks are written as they are converted, and a unit whose
// document (with the same picture names) was converted while the engine's
// caches still hold the entry is taken as it was, so a layout after an edit
// converts only the units that changed. The entries age with the engine's.
// Each unit's blocks are read once too, so `read` costs the edited units'
// reads and the small remainder.
InteriorData written_interior_data(const BookInput& book, const FormatSettings& settings);

// "about 85,000 words" for 84,512: rounded half up to a step that grows with
// the count, English in every language.
std::string word_count_text(std::uint64_t words);

// The manuscript form: body units only, with the running-head short title,
// byline, contact lines and the rounded word count.
ManuscriptData manuscript_book_data(const BookInput& book, const FormatSettings& settings);

}  // namespace lw::layout
