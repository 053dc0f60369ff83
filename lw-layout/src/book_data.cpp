// The interior form of book.json: generated front matter, the binder units in
// three passes (front, body, back) with the chapter counter, the contents
// entries and the copyright lines.
#include <string>

#include "lw-layout/book_data.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"

namespace lw::layout {
namespace {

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

struct UnitPass {
  const BookInput& book;
  const FormatSettings& settings;
  const LocalizedWords& words;
  InteriorData& out;
  json::Value& units;
  json::Value& entries;
  BlockContext context;
  std::uint64_t chapter = 0;

  void add(const store::FlatUnit& unit, const UnitOptions& options) {
    if (options.numbered) ++chapter;
    json::Value blocks = json::Value::array();
    doc_to_blocks(unit.doc, blocks, context);
    out.words += blocks_word_count(blocks);
    if (blocks.empty()) out.empty_units.push_back(unit.title);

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
    u["blocks"] = std::move(blocks);
    units.push_back(std::move(u));
  }
};

// Before the first unit that is not front matter or is one of the author's
// own pages: after the generated pages, before a foreword and the body.
std::size_t contents_position(const json::Value& units) {
  std::size_t i = 0;
  for (const json::Value& u : units) {
    if (u["section"] != "front" || u["kind"] == "page") return i;
    ++i;
  }
  return i;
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
  o.recto = flag(unit.flags, "recto", true);
  o.header = flag(unit.flags, "header", body);
  o.number = flag(unit.flags, "number", true);
  o.show_title = flag(unit.flags, "showTitle", true);
  o.numbered = body && flag(unit.flags, "numbered", true);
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
  InteriorData out;
  const LocalizedWords words = localized_words(settings.language);
  json::Value units = json::Value::array();
  json::Value entries = json::Value::array();

  if (settings.half_title) units.push_back(front_unit("halftitle", "halftitle", "recto"));
  if (settings.title_page) units.push_back(front_unit("title", "title", "recto"));
  if (settings.copyright_page) {
    // On the back of the title page when there is one.
    units.push_back(front_unit("copyright", "copyright", settings.title_page ? "next" : "recto"));
  }
  const std::string dedication = trimmed(settings.dedication);
  if (!dedication.empty()) units.push_back(front_unit("dedication", "dedication", "recto"));

  UnitPass pass{book, settings, words, out, units, entries, {&book.pictures, &out.pictures}};
  for (Section section : {Section::Front, Section::Body, Section::Back}) {
    for (const store::FlatUnit& unit : book.units) {
      const UnitOptions options = unit_options(unit);
      if (options.section == section) pass.add(unit, options);
    }
  }

  json::Value toc = json::Value::array();
  if (settings.print_contents && !entries.empty()) {
    json::Value contents = {{"id", "contents"},      {"kind", "contents"}, {"section", "front"},
                            {"starts", "recto"},     {"header", false},    {"number", true},
                            {"title", std::string(words.contents)}, {"running", ""}};
    units.insert(units.begin() + static_cast<std::ptrdiff_t>(contents_position(units)),
                 std::move(contents));
    out.contents_entries = entries.size();
    toc = std::move(entries);
  }

  json::Value meta = json::Value::object();
  meta["title"] = trimmed(book.title);
  meta["author"] = trimmed(book.author);
  meta["year"] = book.year;
  meta["copyright"] = copyright_lines(book, settings, words);
  meta["dedication"] = dedication;
  meta["words"] = {{"chapter", std::string(words.chapter)}, {"by", std::string(words.by)}};

  out.book = json::Value::object();
  out.book["meta"] = std::move(meta);
  out.book["toc"] = std::move(toc);
  out.book["units"] = std::move(units);
  return out;
}

}  // namespace lw::layout
