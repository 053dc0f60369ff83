// A YAML document read into nodes for the definition reader. Aliases share
// the node they name, so a document is a graph whose expanded size is
// bounded when it is read.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "highlighter.h"

namespace orvel::library::highlight {

struct YamlNode {
  enum class Kind { Scalar, Sequence, Mapping } kind = Kind::Scalar;
  std::string scalar;
  bool plain = false;  // an unquoted scalar: true, false, null and numbers
  std::vector<const YamlNode*> items;
  std::vector<std::pair<const YamlNode*, const YamlNode*>> entries;

  const YamlNode* get(std::string_view key) const {
    for (auto& [k, v] : entries)
      if (k->kind == Kind::Scalar && k->scalar == key) return v;
    return nullptr;
  }
};

struct YamlDocument {
  std::deque<YamlNode> nodes;
  const YamlNode* root = nullptr;
};

// The most nodes a document may expand to (aliases counted at every use).
inline constexpr std::size_t kMaxYamlNodes = 1'000'000;

// Reads the first document. Failures: "Invalid YAML file syntax: ..."
// (placed when the reader names a position), "The file must contain at least
// one YAML document".
support::Result<YamlDocument, LoadError> read_yaml_document(std::string_view text);

}  // namespace orvel::library::highlight
