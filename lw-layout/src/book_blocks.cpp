// A chapter document (the editor's rich-text tree) as the blocks and runs of
// book.json. Nodes of types the converter does not know are transparent:
// their children are converted in their place, so new editor nodes degrade
// to their text rather than vanishing.
#include <algorithm>
#include <cstdint>
#include <string>

#include "lw-json/json.h"
#include "lw-layout/book_data.h"
#include "lw-text/unicode.h"

namespace lw::layout {
namespace {

// Turns a node tree into a flat array of typed blocks and counts the words of the result. Control
// starts in doc_to_blocks, which passes each child to convert_block; that appends a block or
// recurses for containers, while inline_runs gathers the styled text inside a paragraph. Node
// fields are looked up through member, which answers kNull for a wrong shape, so a malformed node
// gives less output instead of an exception. Results are appended to the caller's array, and
// picture uses go to the list in the context. Word counts are taken from finished blocks, not from
// the editor's tree.
const json::Value kNull;

// The member `key` of an object, or null for anything else.
const json::Value& member(const json::Value& node, const char* key) {
  // Null is not an object either, so chained lookups such as attrs then level need no checks
  // between steps. The returned reference points into `node` or at kNull, so it must not outlive
  // the node.
  if (!node.is_object()) return kNull;
  auto it = node.find(key);
  return it == node.end() ? kNull : *it;
}

const json::Value& content_of(const json::Value& node) { return member(node, "content"); }

// An absent or non-string type gives an empty view, which matches no known type and so takes the
// transparent branch of the callers.
std::string_view type_of(const json::Value& node) {
  const json::Value& t = member(node, "type");
  return t.is_string() ? std::string_view(t.get_ref<const std::string&>()) : std::string_view();
}

std::string_view text_or_empty(const json::Value& v) {
  return v.is_string() ? std::string_view(v.get_ref<const std::string&>()) : std::string_view();
}

// A JSON integer that is not negative: the reader keeps integers apart from
// floats, so 1200.5 or 3.0 is no integer here.
std::optional<std::uint64_t> non_negative_integer(const json::Value& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A value built from a signed integer may hold 75 as signed, so that kind counts too; the sign
  // test must precede the conversion, which would turn -1 into a huge count.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::uint64_t>();
  return std::nullopt;
}

// Only ASCII letters, digits, '-' and '.' pass, up to 64 bytes. A name with a slash, space or
// underscore is reported as missing even when a picture of that name exists.
bool is_plain_picture_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

json::Value image_block(const json::Value& node, const BlockContext& context) {
  const json::Value& attrs = member(node, "attrs");
  const std::string src(text_or_empty(member(attrs, "src")));
  std::uint32_t width = 75;
  if (auto w = non_negative_integer(member(attrs, "width"))) {
    // Clamped while still 64 bits wide: 5 becomes 10 and 250 becomes 100. Narrowing first would
    // let 4294967346 wrap to 50 instead of giving 100. An absent, negative or fractional width
    // keeps 75.
    width = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*w, 10, 100));
  }
  // A pixel size of 0 means the attribute gave no usable integer; larger values stop at 100000,
  // which also keeps the narrowing exact.
  auto pixels = [&](const char* key) {
    auto v = non_negative_integer(member(attrs, key));
    return v ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*v, 100000)) : 0u;
  };
  const std::uint32_t px_w = pixels("pxW");
  const std::uint32_t px_h = pixels("pxH");
  const json::Value& fill_attr = member(attrs, "fill");
  const bool fill = fill_attr.is_boolean() && fill_attr.get<bool>();
  const bool missing = !(is_plain_picture_name(src) && context.pictures != nullptr &&
                         context.pictures->count(src) != 0);
  // One entry per occurrence, in document order and with missing pictures included, so a picture
  // used twice is listed twice.
  if (context.uses != nullptr) context.uses->push_back({src, px_w, px_h, width, missing, fill});

  json::Value block = json::Value::object();
  block["t"] = "image";
  block["src"] = src;
  block["width"] = width;
  block["w"] = px_w;
  block["h"] = px_h;
  block["alt"] = std::string(text_or_empty(member(attrs, "alt")));
  block["caption"] = std::string(text::trim_white_space(text_or_empty(member(attrs, "caption"))));
  block["fill"] = fill;
  block["missing"] = missing;
  return block;
}

bool is_break(const json::Value& run) {
  const json::Value& br = member(run, "br");
  return br.is_boolean() && br.get<bool>();
}

// Whether the runs' text (`runs_text`) holds a character that is not white
// space; read run by run, stopping at the first such character.
bool has_visible_text(const json::Value& runs) {
  for (const json::Value& run : runs) {
    if (is_break(run)) continue;
    const std::string_view x = text_or_empty(member(run, "x"));
    // The loop has no increment because next_scalar moves `pos` past the character it reads.
    for (std::size_t pos = 0; pos < x.size();)
      if (!text::is_white_space(text::next_scalar(x, pos))) return true;
  }
  return false;
}

// Runs of a paragraph-like node, or nothing when they hold no visible text.
std::optional<json::Value> visible_runs(const json::Value& node) {
  json::Value runs = json::Value::array();
  inline_runs(node, runs);
  if (!has_visible_text(runs)) return std::nullopt;
  return runs;
}

// The words of `runs_text`, counted run by run without joining them: a line
// break ends a word as its newline would.
std::uint64_t runs_word_count(const json::Value& runs) {
  text::WordCounter counter;
  if (!runs.is_array()) return 0;
  for (const json::Value& run : runs) {
    if (is_break(run)) {
      counter.separate();
    } else {
      // The counter carries its state from run to run, so a word split by styling, "Hel" in bold
      // then "lo", counts once.
      counter.feed(text_or_empty(member(run, "x")));
    }
  }
  return counter.words();
}

// The same context is passed down, so pictures inside quotes and lists land in the same list of
// uses as top-level ones.
json::Value nested_blocks(const json::Value& node, const BlockContext& context) {
  json::Value blocks = json::Value::array();
  doc_to_blocks(node, blocks, context);
  return blocks;
}

// Containers and paragraphs that convert to nothing add no block. Callers rely on this: a unit
// holding only blank paragraphs ends with an empty array and is listed among the empty units.
void convert_block(const json::Value& child, json::Value& blocks, const BlockContext& context) {
  const std::string_view type = type_of(child);
  if (type == "paragraph" || type == "codeBlock") {
    if (auto runs = visible_runs(child)) blocks.push_back({{"t", "p"}, {"runs", std::move(*runs)}});
  } else if (type == "heading") {
    if (auto runs = visible_runs(child)) {
      auto level = non_negative_integer(member(member(child, "attrs"), "level"));
      // Two heading levels come out: 3 and above become 3, while 1, 2 and an absent or invalid
      // level become 2.
      blocks.push_back({{"t", "h"}, {"level", level && *level > 2 ? 3 : 2}, {"runs", std::move(*runs)}});
    }
  } else if (type == "blockquote" || type == "epigraph") {
    json::Value inner = nested_blocks(child, context);
    if (!inner.empty()) {
      blocks.push_back({{"t", type == "blockquote" ? "quote" : "epigraph"}, {"blocks", std::move(inner)}});
    }
  } else if (type == "bulletList" || type == "orderedList") {
    json::Value items = json::Value::array();
    const json::Value& list = content_of(child);
    if (list.is_array()) {
      for (const json::Value& item : list) {
        // Each item becomes its own array of blocks, so one item can hold several paragraphs or a
        // nested list.
        json::Value inner = nested_blocks(item, context);
        if (!inner.empty()) items.push_back(std::move(inner));
      }
    }
    if (!items.empty()) {
      blocks.push_back({{"t", "list"}, {"ordered", type == "orderedList"}, {"items", std::move(items)}});
    }
  } else if (type == "sceneBreak" || type == "horizontalRule") {
    blocks.push_back({{"t", "scene"}});
  } else if (type == "image") {
    blocks.push_back(image_block(child, context));
  } else {
    // The same `blocks` array is passed on, so a wrapper's children keep their place among its
    // siblings.
    doc_to_blocks(child, blocks, context);
  }
}

// A style that is off has no key at all, rather than false; marks of other types are ignored.
void set_mark_styles(const json::Value& marks, json::Value& run) {
  if (!marks.is_array()) return;
  for (const json::Value& mark : marks) {
    const std::string_view type = type_of(mark);
    if (type == "bold") run["b"] = true;
    else if (type == "italic") run["i"] = true;
    else if (type == "underline") run["u"] = true;
    else if (type == "strike") run["s"] = true;
  }
}

}  // namespace

void doc_to_blocks(const json::Value& node, json::Value& blocks, const BlockContext& context) {
  const json::Value& children = content_of(node);
  // Ends the recursion at leaves, and leaves `blocks` untouched when there is no content array.
  if (!children.is_array()) return;
  for (const json::Value& child : children) convert_block(child, blocks, context);
}

void inline_runs(const json::Value& node, json::Value& runs) {
  const json::Value& children = content_of(node);
  if (!children.is_array()) return;
  for (const json::Value& child : children) {
    const std::string_view type = type_of(child);
    if (type == "text") {
      const std::string_view text = text_or_empty(member(child, "text"));
      if (text.empty()) continue;
      json::Value run = {{"x", std::string(text)}};
      set_mark_styles(member(child, "marks"), run);
      runs.push_back(std::move(run));
    } else if (type == "hardBreak") {
      // Break and footnote runs carry an empty "x", so each run made here has that member.
      runs.push_back({{"br", true}, {"x", ""}});
    } else if (type == "footnote") {
      const std::string_view note =
          text::trim_white_space(text_or_empty(member(member(child, "attrs"), "text")));
      // The note's text sits under "fn", outside "x", so runs_text and the word counts leave
      // footnotes out.
      if (!note.empty()) runs.push_back({{"fn", std::string(note)}, {"x", ""}});
    } else {
      inline_runs(child, runs);
    }
  }
}

std::string runs_text(const json::Value& runs) {
  std::string out;
  if (!runs.is_array()) return out;
  for (const json::Value& run : runs) {
    if (is_break(run)) {
      out += '\n';
    } else {
      out += text_or_empty(member(run, "x"));
    }
  }
  return out;
}

// Each paragraph or heading is counted separately, so words never join across blocks. Images,
// captions included, and scene breaks add nothing; quotes and list items are counted by recursion.
std::uint64_t blocks_word_count(const json::Value& blocks) {
  std::uint64_t words = 0;
  if (!blocks.is_array()) return words;
  for (const json::Value& block : blocks) {
    const std::string_view t = text_or_empty(member(block, "t"));
    if (t == "p" || t == "h") {
      words += runs_word_count(member(block, "runs"));
    } else if (t == "quote" || t == "epigraph") {
      words += blocks_word_count(member(block, "blocks"));
    } else if (t == "list") {
      const json::Value& items = member(block, "items");
      if (items.is_array()) {
        for (const json::Value& item : items) words += blocks_word_count(item);
      }
    }
  }
  return words;
}

}  // namespace lw::layout
