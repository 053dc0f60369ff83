/*
 * Keeps a path below a root as one normalized string: "/" for the root itself, otherwise "/a/b"
 * with no slash at the end. Text comes in through join, which cuts it at slashes and feeds the
 * pieces to push; parse is a join onto the root. The accessors count on that form when they search
 * for the last slash.
 */
#include "orvel-syntax/path.h"

#include "fatal.h"

namespace orvel::syntax {

// Reports just the first bad spot: "a\b/c" gives offset 1, length 1.
std::optional<InvalidPart> find_invalid_in_component(std::string_view c) {
  if (c == "." || c == "..") return InvalidPart{0, c.size()};
  auto pos = c.find_first_of("/\\");
  if (pos == std::string_view::npos) return std::nullopt;
  return InvalidPart{pos, 1};
}

bool RootRelativePath::push(PathComponent component) {
  switch (component.kind) {
    case PathComponent::Kind::Root:
      text_.resize(1);
      return true;
    case PathComponent::Kind::Current:
      return true;
    case PathComponent::Kind::Parent: {
      // Nothing lies above the root, so the path stays as it is and the caller gets false.
      if (text_ == "/") return false;
      auto pos = text_.rfind('/');
      check(pos != std::string::npos, "to contain a slash");
      // The slash goes with the name, "/a/b" to "/a", unless it is the leading one: "/a" becomes
      // "/".
      text_.resize(pos == 0 ? 1 : pos);
      return true;
    }
    case PathComponent::Kind::Normal:
      // The root already ends in a slash; a second one would give components() an empty part.
      if (text_ != "/") text_ += '/';
      text_ += component.name;
      return true;
  }
  return true;
}

support::Result<RootRelativePath, PathError> RootRelativePath::join(std::string_view text) const {
  RootRelativePath out;
  for (auto c : components()) out.push({PathComponent::Kind::Normal, c});
  std::size_t i = 0;
  bool first = true;
  while (true) {
    std::size_t j = text.find('/', i);
    std::string_view piece =
        text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
    PathComponent comp;
    if (piece.empty()) {
      // An empty first piece with a slash after it means a leading slash, which restarts at the
      // root: "/x" joined to "/a" gives "/x". Other empty pieces, from "a//b", "a/" or "", change
      // nothing.
      comp.kind = first && j != std::string_view::npos ? PathComponent::Kind::Root
                                                       : PathComponent::Kind::Current;
    } else if (piece == ".") {
      comp.kind = PathComponent::Kind::Current;
    } else if (piece == "..") {
      comp.kind = PathComponent::Kind::Parent;
    } else {
      if (piece.find('\\') != std::string_view::npos) return support::err(PathError::Backslash);
      comp = {PathComponent::Kind::Normal, piece};
    }
    // Fails as soon as a ".." meets the root, even if later pieces would lead back down.
    if (!out.push(comp)) return support::err(PathError::EscapesRoot);
    first = false;
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return out;
}

support::Result<RootRelativePath, PathError> RootRelativePath::parse(std::string_view text) {
  return RootRelativePath().join(text);
}

std::optional<RootRelativePath> RootRelativePath::parent() const {
  if (is_root()) return std::nullopt;
  RootRelativePath out;
  auto pos = text_.rfind('/');
  out.text_.assign(text_, 0, pos == 0 ? 1 : pos);
  return out;
}

// The parts are views into text_, good until it changes.
std::vector<std::string_view> RootRelativePath::components() const {
  std::vector<std::string_view> out;
  std::string_view s(text_);
  if (s.size() <= 1) return out;
  s.remove_prefix(1);
  while (true) {
    auto j = s.find('/');
    out.push_back(s.substr(0, j));
    if (j == std::string_view::npos) break;
    s.remove_prefix(j + 1);
  }
  return out;
}

namespace {
std::optional<std::pair<std::string_view, std::optional<std::string_view>>> split_name(
    const RootRelativePath& p) {
  if (p.is_root()) return std::nullopt;
  std::string_view name(p.text());
  name.remove_prefix(name.rfind('/') + 1);
  auto dot = name.rfind('.');
  // A dot at the front belongs to the stem: ".rc" has no extension, "a.tar.gz" splits into "a.tar"
  // and "gz", and "a." has an empty one.
  if (dot == std::string_view::npos || dot == 0)
    return std::make_pair(name, std::optional<std::string_view>());
  return std::make_pair(name.substr(0, dot), std::optional<std::string_view>(name.substr(dot + 1)));
}
}  // namespace

std::optional<std::string_view> RootRelativePath::file_stem() const {
  auto s = split_name(*this);
  if (!s) return std::nullopt;
  return s->first;
}

std::optional<std::string_view> RootRelativePath::extension() const {
  auto s = split_name(*this);
  if (!s) return std::nullopt;
  return s->second;
}

}  // namespace orvel::syntax
