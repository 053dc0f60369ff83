// Paths inside a root (the project or a package): always absolute from that
// root, '/'-separated, with no empty, "." or ".." components.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orvel::syntax {

enum class PathError { EscapesRoot, Backslash };

struct PathComponent {
  enum class Kind { Root, Current, Parent, Normal } kind = Kind::Normal;
  std::string_view name;  // for Normal
};

class RootRelativePath {
 public:
  RootRelativePath() : text_("/") {}
  // Parses a path text taken from the root ("/a/b", "a/b"); fails when it
  // leaves the root or holds a backslash.
  static support::Result<RootRelativePath, PathError> parse(std::string_view text);

  const std::string& text() const { return text_; }
  bool is_root() const { return text_ == "/"; }

  // `text` relative to this path (a directory), or from the root
  // when it starts with '/'.
  support::Result<RootRelativePath, PathError> join(std::string_view text) const;
  std::optional<RootRelativePath> parent() const;
  // Appends one component; false when a parent step is taken at the root.
  bool push(PathComponent component);
  std::vector<std::string_view> components() const;
  std::optional<std::string_view> file_stem() const;
  std::optional<std::string_view> extension() const;

  friend bool operator==(const RootRelativePath&, const RootRelativePath&) = default;

 private:
  std::string text_;
};

// The part that makes one component text invalid: the whole text for "." and
// "..", else the first '/' or '\'; nothing for a plain name.
struct InvalidPart {
  std::size_t pos;
  std::size_t len;
};
std::optional<InvalidPart> find_invalid_in_component(std::string_view component);

}  // namespace orvel::syntax
