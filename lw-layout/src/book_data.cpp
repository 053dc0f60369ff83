// The interior form of book.json: generated front matter, the binder units in
// three passes (front, body, back) with the chapter counter, the contents
// entries and the copyright lines.
#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lw-json/json.h"
#include "lw-layout/book_data.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/reader.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"
#include "orvel-utils/quick_key.h"

namespace lw::layout {
namespace {

namespace utils = orvel::utils;
namespace lib = orvel::library;

// How deep each part of book.json stands: inside the book's object, its
// "units" array, a unit's object.
constexpr int kTopDepth = 1;
constexpr int kUnitDepth = 2;
constexpr int kBlocksDepth = 3;

// A part of book.json as the engine's reader reads it inside the whole;
// none when it would not read there.
std::optional<lib::Value> read_part(std::string_view text, int depth) {
  auto read = lib::read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, depth);
  if (!read) return std::nullopt;
  return std::move(*read);
}

std::string trimmed(std::string_view s) { return std::string(text::trim_white_space(s)); }

const char* section_name(Section s) {
  switch (s) {
    case Section::Front: return "front";
    case Section::Body: return "body";
    case Section::Back: return "back";
  }
  return "body";
}

// The option `key` of a flags object when it holds a boolean, else `fallback`.
bool flag(const json::Value& flags, const char* key, bool fallback) {
  if (!flags.is_object()) return fallback;
  auto it = flags.find(key);
  return it != flags.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

json::Value copyright_lines(const BookInput& book, const FormatSettings& settings,
                            const LocalizedWords& words) {
  std::string name = trimmed(book.author);
  if (name.empty()) name = trimmed(book.title);
  json::Value lines = json::Value::array();
  lines.push_back("Copyright \u00A9 " + std::to_string(book.year) + " " + name);
  lines.push_back(std::string(words.rights));
  TextLines extra(settings.copyright_text);
  while (auto line = extra.next()) lines.push_back(std::string(*line));
  return lines;
}

// A unit of book.json with every member but "blocks", and its blocks apart
// in the form the book is made in; generated units have no blocks.
template <class Blocks>
struct UnitEntry {
  json::Value shell;
  std::optional<Blocks> blocks;
};

// The blocks as a tree, converted afresh.
struct TreeForm {
  using Blocks = json::Value;
  // Nothing is kept, so no unit needs a key.
  static std::vector<utils::Hash128> unit_keys(const BookInput& book) {
    return std::vector<utils::Hash128>(book.units.size());
  }
  static Blocks convert(const BookInput& book, const store::FlatUnit& unit, InteriorData& out,
                        utils::Hash128) {
    json::Value blocks = json::Value::array();
    doc_to_blocks(*unit.doc, blocks, {&book.pictures, &out.pictures});
    out.words += blocks_word_count(blocks);
    return blocks;
  }
  static bool empty(const Blocks& blocks) { return blocks.empty(); }
};

// A unit's blocks written out, with what the run reads from them.
struct WrittenBlocks {
  std::string text;
  std::optional<lib::Value> read;  // `text` read where it stands in book.json
  std::uint64_t words = 0;
  bool empty = true;
  std::vector<PictureUse> uses;
};
using SharedBlocks = std::shared_ptr<const WrittenBlocks>;

// The unit key lives in this process only, so it takes the fast hash: a
// whole book's text is walked for it on every run.
class JsonFeed {
 public:
  void value(const json::Value& v) {
    using Type = json::Value::value_t;
    word(static_cast<std::uint64_t>(v.type()));
    switch (v.type()) {
      case Type::null:
      case Type::discarded: return;
      case Type::boolean: word(v.get<bool>() ? 1 : 0); return;
      case Type::number_integer: word(static_cast<std::uint64_t>(v.get<std::int64_t>())); return;
      case Type::number_unsigned: word(v.get<std::uint64_t>()); return;
      case Type::number_float: word(std::bit_cast<std::uint64_t>(v.get<double>())); return;
      case Type::string: text(v.get_ref<const std::string&>()); return;
      case Type::binary: {
        const auto& bytes = v.get_binary();
        word(bytes.size());
        write(bytes.data(), bytes.size());
        return;
      }
      case Type::array:
        word(v.size());
        for (const json::Value& item : v) value(item);
        return;
      case Type::object:
        word(v.size());
        for (auto it = v.begin(); it != v.end(); ++it) {
          text(it.key());
          value(it.value());
        }
        return;
    }
  }
  void hash(utils::Hash128 x) {
    word(x.lo);
    word(x.hi);
  }
  utils::Hash128 finish() { return h_.finish(); }

 private:
  void word(std::uint64_t w) { h_.write_u64(w); }
  void text(std::string_view s) {
    word(s.size());
    write(s.data(), s.size());
  }
  // The feed is words and short texts: the key gathers them and hashes
  // them in a few long writes instead of one call per word.
  void write(const void* data, std::size_t n) { h_.write(data, n); }
  utils::QuickKey h_;
};

// Converted once per distinct document and set of picture names (what a
// picture's "missing" depends on), for as long as the engine's caches keep
// their entries: after an edit only the changed units are converted again.
struct TextForm {
  using Blocks = SharedBlocks;
  // Each unit's key, in the book's order. Finding them walks the whole
  // book's text on every run, so the units are hashed on the pool.
  static std::vector<utils::Hash128> unit_keys(const BookInput& book);
  static Blocks convert(const BookInput& book, const store::FlatUnit& unit, InteriorData& out,
                        utils::Hash128 key) {
    static utils::MemoCache<SharedBlocks> cache("lw_layout_unit_blocks");
    SharedBlocks written = utils::memoized(cache, key, [&] {
      auto made = std::make_shared<WrittenBlocks>();
      json::Value blocks = json::Value::array();
      doc_to_blocks(*unit.doc, blocks, {&book.pictures, &made->uses});
      made->text = json::write_compact(blocks);
      made->read = read_part(made->text, kBlocksDepth);
      made->words = blocks_word_count(blocks);
      made->empty = blocks.empty();
      return SharedBlocks(std::move(made));
    });
    out.words += written->words;
    out.pictures.insert(out.pictures.end(), written->uses.begin(), written->uses.end());
    return written;
  }
  static bool empty(const Blocks& blocks) { return blocks->empty; }
};

utils::Hash128 picture_names_hash(const BookInput& book) {
  utils::Hasher h;
  h.write_len(book.pictures.size());
  for (const auto& [name, bytes] : book.pictures) h.write_str(name);
  return h.finish();
}

std::vector<utils::Hash128> TextForm::unit_keys(const BookInput& book) {
  const utils::Hash128 pictures = picture_names_hash(book);
  return utils::parallel_map(book.units.size(), [&](std::size_t i) {
    JsonFeed feed;
    feed.hash(pictures);
    feed.value(*book.units[i].doc);
    return feed.finish();
  });
}

template <class Form>
struct UnitPass {
  const BookInput& book;
  const FormatSettings& settings;
  const LocalizedWords& words;
  InteriorData& out;
  std::vector<UnitEntry<typename Form::Blocks>>& units;
  json::Value& entries;
  std::vector<utils::Hash128> keys;  // by the unit's place in the book
  std::uint64_t chapter = 0;

  void add(std::size_t at, const UnitOptions& options) {
    const store::FlatUnit& unit = book.units[at];
    if (options.numbered) ++chapter;
    typename Form::Blocks blocks = Form::convert(book, unit, out, keys[at]);
    if (Form::empty(blocks)) out.empty_units.push_back(unit.title);

    const bool body = options.section == Section::Body;
    const bool show_num = body && settings.chapter_numbers && options.numbered;
    const std::string label =
        show_num ? std::string(words.chapter) + " " + std::to_string(chapter) : std::string();
    const std::string title = trimmed(unit.title);
    if (options.show_title) {
      entries.push_back(
          {{"id", unit.id}, {"title", title}, {"label", label}, {"section", section_name(options.section)}});
    }
    json::Value u = json::Value::object();
    u["id"] = unit.id;
    u["kind"] = body ? "chapter" : "page";
    u["section"] = section_name(options.section);
    u["starts"] = options.recto ? "recto" : "next";
    u["header"] = options.header;
    u["number"] = options.number;
    u["num"] = chapter;
    u["show-num"] = show_num;
    u["title"] = options.show_title ? title : std::string();
    u["running"] = title.empty() ? trimmed(book.title) : title;
    units.push_back({std::move(u), std::move(blocks)});
  }
};

// Before the first unit that is not front matter or is one of the author's
// own pages: after the generated pages, before a foreword and the body.
template <class Blocks>
std::size_t contents_position(const std::vector<UnitEntry<Blocks>>& units) {
  std::size_t i = 0;
  for (const UnitEntry<Blocks>& u : units) {
    if (u.shell["section"] != "front" || u.shell["kind"] == "page") return i;
    ++i;
  }
  return i;
}

// The book's parts before they are put together in one form or the other.
template <class Form>
struct InteriorParts {
  InteriorData out;
  json::Value meta;
  json::Value toc;
  std::vector<UnitEntry<typename Form::Blocks>> units;
};

template <class Form>
InteriorParts<Form> interior_parts(const BookInput& book, const FormatSettings& settings) {
  InteriorParts<Form> parts;
  InteriorData& out = parts.out;
  auto& units = parts.units;
  const LocalizedWords words = localized_words(settings.language);
  json::Value entries = json::Value::array();

  if (settings.half_title) units.push_back({front_unit("halftitle", "halftitle", "recto"), {}});
  if (settings.title_page) units.push_back({front_unit("title", "title", "recto"), {}});
  if (settings.copyright_page) {
    // On the back of the title page when there is one.
    units.push_back({front_unit("copyright", "copyright", settings.title_page ? "next" : "recto"), {}});
  }
  const std::string dedication = trimmed(settings.dedication);
  if (!dedication.empty()) units.push_back({front_unit("dedication", "dedication", "recto"), {}});

  UnitPass<Form> pass{book, settings, words, out, units, entries, Form::unit_keys(book)};
  for (Section section : {Section::Front, Section::Body, Section::Back}) {
    for (std::size_t at = 0; at < book.units.size(); ++at) {
      const UnitOptions options = unit_options(book.units[at]);
      if (options.section == section) pass.add(at, options);
    }
  }

  parts.toc = json::Value::array();
  if (settings.print_contents && !entries.empty()) {
    json::Value contents = {{"id", "contents"},      {"kind", "contents"}, {"section", "front"},
                            {"starts", "recto"},     {"header", false},    {"number", true},
                            {"title", std::string(words.contents)}, {"running", ""}};
    units.insert(units.begin() + static_cast<std::ptrdiff_t>(contents_position(units)),
                 UnitEntry<typename Form::Blocks>{std::move(contents), {}});
    out.contents_entries = entries.size();
    parts.toc = std::move(entries);
  }

  json::Value& meta = parts.meta;
  meta = json::Value::object();
  meta["title"] = trimmed(book.title);
  meta["author"] = trimmed(book.author);
  meta["year"] = book.year;
  meta["copyright"] = copyright_lines(book, settings, words);
  meta["dedication"] = dedication;
  meta["words"] = {{"chapter", std::string(words.chapter)}, {"by", std::string(words.by)}};
  return parts;
}

}  // namespace

LocalizedWords localized_words(std::string_view language) {
  if (text::ascii_lower(language.substr(0, 2)) == "es") {
    return {"Cap\u00EDtulo", "Contenido", "Todos los derechos reservados.", "por"};
  }
  return {"Chapter", "Contents", "All rights reserved.", "by"};
}

UnitOptions unit_options(const store::FlatUnit& unit) {
  UnitOptions o;
  o.section = unit.kind == "front" ? Section::Front : unit.kind == "back" ? Section::Back : Section::Body;
  const bool body = o.section == Section::Body;
  o.recto = flag(*unit.flags, "recto", true);
  o.header = flag(*unit.flags, "header", body);
  o.number = flag(*unit.flags, "number", true);
  o.show_title = flag(*unit.flags, "showTitle", true);
  o.numbered = body && flag(*unit.flags, "numbered", true);
  return o;
}

json::Value front_unit(std::string_view id, std::string_view kind, std::string_view starts) {
  return {{"id", std::string(id)},     {"kind", std::string(kind)}, {"section", "front"},
          {"starts", std::string(starts)}, {"header", false},       {"number", false},
          {"title", ""}};
}

std::optional<std::string_view> TextLines::next() {
  while (!done_) {
    std::string_view line;
    const std::size_t feed = rest_.find('\n');
    if (feed == std::string_view::npos) {
      line = rest_;
      done_ = true;
    } else {
      line = rest_.substr(0, feed);
      rest_.remove_prefix(feed + 1);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = text::trim_white_space(line);
    if (!line.empty()) return line;
  }
  return std::nullopt;
}

InteriorData front_matter_units(const BookInput& book, const FormatSettings& settings) {
  InteriorParts<TreeForm> parts = interior_parts<TreeForm>(book, settings);
  json::Value units = json::Value::array();
  for (UnitEntry<json::Value>& u : parts.units) {
    if (u.blocks) u.shell["blocks"] = std::move(*u.blocks);
    units.push_back(std::move(u.shell));
  }
  InteriorData out = std::move(parts.out);
  *out.book = json::Value::object();
  (*out.book)["meta"] = std::move(parts.meta);
  (*out.book)["toc"] = std::move(parts.toc);
  (*out.book)["units"] = std::move(units);
  return out;
}

// The reader's value of book.json put together from the parts it is written
// from, each read where it stands, the units' blocks taken as kept. The
// reader gives an object its members in the order written, a repeated key
// its first place and last value: inserting the parts' members in the
// written order does the same.
class BookRead {
 public:
  void member(std::string_view key, std::string_view text) {
    if (!ok_) return;
    std::optional<lib::Value> value = read_part(text, kTopDepth);
    if (!value) return fail();
    top_.insert(lib::Str(key), std::move(*value));
  }
  // A unit written as "blocks" first, then the members of `shell`.
  void unit(std::string_view shell, const WrittenBlocks* blocks) {
    if (!ok_) return;
    std::optional<lib::Value> read = read_part(shell, kUnitDepth);
    if (!read) return fail();
    if (!blocks) {
      units_.push_back(std::move(*read));
      return;
    }
    if (!blocks->read || !read->is(lib::ValueKind::Dict)) return fail();
    const lib::OrderedMap<lib::Value>& members = read->as_dict()->map;
    lib::OrderedMap<lib::Value> entries;
    entries.reserve(members.size() + 1);
    entries.insert(lib::Str("blocks"), *blocks->read);
    for (const auto& e : members) entries.insert(e.key, e.value);
    units_.push_back(lib::ValueVisitor::map(std::move(entries)));
  }
  std::shared_ptr<const lib::Value> finish() {
    if (!ok_) return nullptr;
    top_.insert(lib::Str("units"), lib::ValueVisitor::seq(std::move(units_)));
    return std::make_shared<const lib::Value>(lib::ValueVisitor::map(std::move(top_)));
  }

 private:
  void fail() { ok_ = false; }
  bool ok_ = true;
  lib::OrderedMap<lib::Value> top_;
  lib::EcoVec<lib::Value> units_;
};

InteriorData written_interior_data(const BookInput& book, const FormatSettings& settings) {
  InteriorParts<TextForm> parts = interior_parts<TextForm>(book, settings);
  InteriorData out = std::move(parts.out);
  std::string& text = out.text;
  std::size_t size = 64;
  for (const UnitEntry<SharedBlocks>& u : parts.units) size += 256 + (u.blocks ? (*u.blocks)->text.size() : 0);
  text.reserve(size);
  // The members in ascending byte order, as the tree would write them:
  // "blocks" sorts before every other member of a unit.
  BookRead read;
  const std::string meta = json::write_compact(parts.meta);
  read.member("meta", meta);
  text += "{\"meta\":";
  text += meta;
  const std::string toc = json::write_compact(parts.toc);
  read.member("toc", toc);
  text += ",\"toc\":";
  text += toc;
  text += ",\"units\":[";
  for (std::size_t i = 0; i < parts.units.size(); ++i) {
    const UnitEntry<SharedBlocks>& u = parts.units[i];
    if (i > 0) text += ',';
    const std::string shell = json::write_compact(u.shell);
    read.unit(shell, u.blocks ? u.blocks->get() : nullptr);
    if (!u.blocks) {
      text += shell;
      continue;
    }
    text += "{\"blocks\":";
    text += (*u.blocks)->text;
    text += ',';
    text.append(shell, 1);
  }
  text += "]}";
  out.read = read.finish();
  return out;
}

}  // namespace lw::layout
