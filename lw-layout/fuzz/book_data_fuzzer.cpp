// Feeds arbitrary JSON to the book data builders as a unit's document and as
// its page options, in every section, through the interior and manuscript
// forms. The builders never fail; what they write must keep the file's
// shape (every block typed, no empty text run, no empty quote, epigraph or
// list) and their word total must match a fresh count of the output. The
// written form's read, put together from its parts, must be the engine
// reader's own of its text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lw-json/json.h"
#include "lw-layout/book_data.h"
#include "lw-text/unicode.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-utils/memo.h"

namespace {

namespace layout = lw::layout;
using lw::json::Value;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_runs(const Value& runs) {
  check(runs.is_array());
  for (const Value& run : runs) {
    check(run.is_object() && run.contains("x") && run["x"].is_string());
    if (!run.contains("br") && !run.contains("fn")) check(!run["x"].get<std::string>().empty());
  }
}

// The words of the blocks, counted afresh from their runs.
std::uint64_t check_blocks(const Value& blocks) {
  check(blocks.is_array());
  std::uint64_t words = 0;
  for (const Value& block : blocks) {
    check(block.is_object() && block.contains("t") && block["t"].is_string());
    const std::string& t = block["t"].get_ref<const std::string&>();
    if (t == "p" || t == "h") {
      check_runs(block["runs"]);
      words += lw::text::count_words(layout::runs_text(block["runs"]));
    } else if (t == "quote" || t == "epigraph") {
      check(!block["blocks"].empty());
      words += check_blocks(block["blocks"]);
    } else if (t == "list") {
      check(!block["items"].empty());
      for (const Value& item : block["items"]) {
        check(!item.empty());
        words += check_blocks(item);
      }
    }
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = lw::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value.ok()) return 0;

  layout::BookInput book;
  book.title = "T";
  book.pictures = {{"img-1.png", "x"}};
  for (const char* kind : {"front", "chapter", "back"}) {
    book.units.push_back(
        {std::string("u") + kind, kind, "U", lw::json::Held(*value), lw::json::Held(*value)});
  }
  layout::FormatSettings settings = layout::default_settings();
  settings.print_contents = true;
  settings.chapter_numbers = true;

  const layout::InteriorData interior = layout::front_matter_units(book, settings);
  std::uint64_t words = 0;
  for (const Value& unit : interior.book->at("units")) {
    if (unit.contains("blocks")) words += check_blocks(unit["blocks"]);
  }
  check(words == interior.words);

  const layout::InteriorData written = layout::written_interior_data(book, settings);
  const std::string& text = written.text;
  auto whole = orvel::library::read_json({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  check((written.read != nullptr) == whole.ok());
  if (written.read) check(orvel::library::repr_string(*written.read) == orvel::library::repr_string(*whole));
  orvel::utils::memo_evict(0);  // the kept units of one input are no use to the next

  const layout::ManuscriptData manuscript = layout::manuscript_book_data(book, settings);
  words = 0;
  for (const Value& unit : manuscript.book->at("units")) words += check_blocks(unit["blocks"]);
  check(words == manuscript.words);
  return 0;
}
