/*
 * Converts an Entry to CSL-JSON: the key and type first, then texts, name lists and dates, each
 * under its variable's CSL name. Texts pass through tagged(), which walks the chunks byte by byte
 * and writes spans as inline tags, except for identifiers and number variables. Names and dates
 * become objects, and one with a literal form carries that literal and nothing else.
 */
#include "csl_json.h"

#include <string>
#include <string_view>

namespace lw::csl::oracle {
namespace {

std::string_view open_tag(SpanStyle style) {
  switch (style) {
    case SpanStyle::NoCase: return "<span class=\"nocase\">";
    case SpanStyle::Italic: return "<i>";
    case SpanStyle::Bold: return "<b>";
    case SpanStyle::SmallCaps: return "<span style=\"font-variant:small-caps;\">";
    case SpanStyle::Superscript: return "<sup>";
    case SpanStyle::Subscript: return "<sub>";
  }
  return "";
}

// Must agree with open_tag style by style. Protected case and small caps both open a span element
// and so share a closing tag. A new style needs a case in both functions, or its text goes out
// untagged.
std::string_view close_tag(SpanStyle style) {
  switch (style) {
    case SpanStyle::NoCase:
    case SpanStyle::SmallCaps: return "</span>";
    case SpanStyle::Italic: return "</i>";
    case SpanStyle::Bold: return "</b>";
    case SpanStyle::Superscript: return "</sup>";
    case SpanStyle::Subscript: return "</sub>";
  }
  return "";
}

// Spans nest (a child starts inside its parent and ends no later), so tags
// open at starts and close, innermost first, at ends. Math goes in a
// protected span between "$" signs, since it keeps its case in our output.
std::string tagged(const RichText& text) {
  std::string out;
  std::vector<const TextSpan*> open;
  // The innermost span is on top and ends no later than those below it, so the loop can stop at
  // the first one that is still open.
  auto close_until = [&](std::uint32_t at) {
    while (!open.empty() && open.back()->end <= at) {
      out += close_tag(open.back()->style);
      open.pop_back();
    }
  };
  std::size_t next = 0;
  for (const TextChunk& chunk : text.chunks) {
    for (std::uint32_t i = chunk.start; i < chunk.end; ++i) {
      // Closing comes before opening so that touching spans stay apart: with spans 0 to 3 and 3 to
      // 5, byte 3 gets the first one's closing tag and then the second one's opening tag.
      close_until(i);
      // The index moves forward across all chunks and is not reset, so the spans must be sorted by
      // start.
      for (; next < text.spans.size() && text.spans[next].start <= i; ++next) {
        // An empty span would open after this byte's closing step and so wrap a byte that it does
        // not cover.
        if (text.spans[next].start == text.spans[next].end) continue;
        out += open_tag(text.spans[next].style);
        open.push_back(&text.spans[next]);
      }
      // Written after the tags of spans that start at this byte, so the math lies inside them. Its
      // own end is written with its last byte, before those spans can close.
      if (chunk.kind == ChunkKind::Math && i == chunk.start) out += "<span class=\"nocase\">$";
      out += text.text[i];
      if (chunk.kind == ChunkKind::Math && i + 1 == chunk.end) out += "$</span>";
    }
  }
  // Spans that reach the end of the text have no later byte at which the loop could close them.
  close_until(static_cast<std::uint32_t>(text.text.size()));
  return out;
}

nlohmann::json name_json(const Name& name) {
  nlohmann::json j = nlohmann::json::object();
  if (name.is_literal()) {
    j["literal"] = name.literal;
    return j;
  }
  // An empty part is left out, not written as an empty string.
  auto put = [&](const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
  };
  put("family", name.family);
  put("given", name.given);
  put("non-dropping-particle", name.non_dropping_particle);
  put("dropping-particle", name.dropping_particle);
  put("suffix", name.suffix);
  return j;
}

// Our years count 0 as 1 BC; CSL-JSON writes that year as -1. Seasons are
// months 13 to 16 in both.
nlohmann::json date_parts(const DatePoint& point) {
  nlohmann::json parts = nlohmann::json::array();
  // A year of -44 therefore goes out as -45, while 2020 stays 2020.
  parts.push_back(point.year > 0 ? point.year : point.year - 1);
  // The parts are positional, so without a valid month the list ends after the year. A season, 13
  // or above, gets no day.
  if (point.month >= 1 && point.month <= 16) {
    parts.push_back(point.month);
    if (point.day && point.month <= 12) parts.push_back(point.day);
  }
  return parts;
}

nlohmann::json date_json(const Date& date) {
  nlohmann::json j = nlohmann::json::object();
  if (!date.literal.empty()) {
    j["literal"] = date.literal;
    return j;
  }
  nlohmann::json parts = nlohmann::json::array();
  parts.push_back(date_parts(date.start));
  // Even a single date is a list within a list, such as [[2020,3,5]]; a range adds a second inner
  // list.
  if (date.end) parts.push_back(date_parts(*date.end));
  j["date-parts"] = parts;
  if (date.approximate) j["circa"] = true;
  return j;
}

}  // namespace

nlohmann::json entry_to_csl_json(const Entry& entry) {
  nlohmann::json j = nlohmann::json::object();
  j["id"] = entry.key();
  j["type"] = entry.type();
  for (const auto& [v, text] : entry.texts()) {
    const VariableInfo& info = variable_info(v);
    // Identifiers are values, not text with markup.
    bool plain = info.name == "DOI" || info.name == "URL" || info.kind == VariableKind::Number;
    // The plain form drops the spans but keeps the "$" signs around math.
    j[std::string(info.name)] = plain ? text.with_math_marks() : tagged(text);
  }
  for (const auto& [v, list] : entry.name_lists()) {
    nlohmann::json names = nlohmann::json::array();
    for (const Name& name : list.names) names.push_back(name_json(name));
    j[std::string(variable_info(v).name)] = names;
  }
  for (const auto& [v, date] : entry.dates()) j[std::string(variable_info(v).name)] = date_json(date);
  return j;
}

}  // namespace lw::csl::oracle
