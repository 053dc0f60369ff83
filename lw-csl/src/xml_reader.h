// Attribute reading shared by the style and locale readers. The first
// refusal is kept and every later read is a no-op check of `failed()`, so
// that a reader can go on structurally and report once at the end.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "lw-csl/formatting.h"
#include "lw-csl/strings.h"

namespace lw::csl {

inline constexpr std::string_view kCslNamespace = "http://purl.org/net/xbiblio/csl";

template <class E>
struct Choice {
  std::string_view name;
  E value;
};

inline constexpr Choice<TermForm> kTermForms[] = {{"long", TermForm::Long},
                                                  {"short", TermForm::Short},
                                                  {"verb", TermForm::Verb},
                                                  {"verb-short", TermForm::VerbShort},
                                                  {"symbol", TermForm::Symbol}};

// Each space-separated word of an attribute's value.
template <class F>
void for_each_word(std::string_view text, F&& f) {
  while (!text.empty()) {
    std::size_t end = std::min(text.find(' '), text.size());
    std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!word.empty()) f(word);
  }
}

class XmlReader {
 public:
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  static std::optional<std::string_view> attr(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    return std::string_view(a.value());
  }

  template <class E, std::size_t N>
  std::optional<E> choice(const pugi::xml_node& node, const char* name, const Choice<E> (&table)[N]) {
    auto text = attr(node, name);
    if (!text) return std::nullopt;
    for (const auto& c : table)
      if (c.name == *text) return c.value;
    bad_value(node, name, *text);
    return std::nullopt;
  }

  std::optional<bool> flag(const pugi::xml_node& node, const char* name);
  std::optional<std::uint32_t> count(const pugi::xml_node& node, const char* name);
  void bad_value(const pugi::xml_node& node, const char* name, std::string_view value);
  void unknown_element(const pugi::xml_node& node);

  Formatting formatting(const pugi::xml_node& node);
  TextCase text_case(const pugi::xml_node& node);
  DatePartSpec date_part(const pugi::xml_node& node, StringPool& pool);

 private:
  std::string error_;
};

// Element children only (comments and text between elements are not part
// of a style's structure).
template <class F>
void for_each_element(const pugi::xml_node& node, F&& f) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) f(child);
}

inline std::string_view name_of(const pugi::xml_node& node) { return node.name(); }

}  // namespace lw::csl
