// A work of a bibliography as the readers give it: its citation key, its
// CSL item type and its variables (texts, names and dates).
//
// Contract: an entry is made once by a reader and never changed; it is
// shared by `EntryRef`. Texts keep what the source marked up: a text is its
// characters with chunks (plain, verbatim, math) and spans (protected case,
// italic, bold, small capitals, super- and subscript) as byte ranges into
// those characters. A reader has already flattened an entry's parents into
// its container variables, so an entry stands alone. `to_item` gives the
// processor's form, where math chunks are written between "$" signs and
// case-protected runs of standard variables between the keep-case marks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lw-csl/item.h"

namespace lw::csl {

enum class ChunkKind : std::uint8_t { Plain, Verbatim, Math };
struct TextChunk {
  ChunkKind kind = ChunkKind::Plain;
  std::uint32_t start = 0, end = 0;  // bytes of `RichText::text`
};

enum class SpanStyle : std::uint8_t { NoCase, Italic, Bold, SmallCaps, Superscript, Subscript };
struct TextSpan {
  SpanStyle style = SpanStyle::NoCase;
  std::uint32_t start = 0, end = 0;
};

struct RichText {
  std::string text;
  std::vector<TextChunk> chunks;  // in order, covering `text` without gaps
  std::vector<TextSpan> spans;    // in order of their start; nested spans follow their parent

  static RichText plain(std::string text);
  bool empty() const { return text.empty(); }
  // The text with math chunks between "$" signs.
  std::string with_math_marks() const;
  // The same, with each case-protected run between `kKeepCaseOpen` and
  // `kKeepCaseClose` (outside math, which keeps its case anyway).
  std::string with_marks() const;
  bool operator==(const RichText&) const = default;
};

// A list of names; `and_others` marks a list that the source cut short.
struct NameList {
  std::vector<Name> names;
  bool and_others = false;
};

class Entry {
 public:
  Entry(std::string key, std::string type) : key_(std::move(key)), type_(std::move(type)) {}

  const std::string& key() const { return key_; }
  const std::string& type() const { return type_; }

  // Standard and number variables; null when the entry lacks it.
  const RichText* text(VariableId v) const;
  const NameList* names(VariableId v) const;
  const Date* date(VariableId v) const;

  const std::vector<std::pair<VariableId, RichText>>& texts() const { return texts_; }
  const std::vector<std::pair<VariableId, NameList>>& name_lists() const { return names_; }
  const std::vector<std::pair<VariableId, Date>>& dates() const { return dates_; }

  // Builders for the readers: a variable set twice keeps its first value.
  void set_text(VariableId v, RichText value);
  void set_names(VariableId v, NameList value);
  void set_date(VariableId v, Date value);

  // The processor's form of the entry, its key as `citation-key`.
  ItemData to_item() const;

 private:
  std::string key_, type_;
  std::vector<std::pair<VariableId, RichText>> texts_;
  std::vector<std::pair<VariableId, NameList>> names_;
  std::vector<std::pair<VariableId, Date>> dates_;
};

using EntryRef = std::shared_ptr<const Entry>;

// The entries of one source, in the source's order.
struct Library {
  std::vector<EntryRef> entries;
};

// The known CSL item type names.
bool is_item_type(std::string_view name);

}  // namespace lw::csl
