/*
 * Turns user text into a normalized path inside the bundle and works out how one document refers
 * to a location in another. Text is split at slashes, each piece is classified and pushed onto a
 * root-relative path, and the first failing step ends the parse with a hinted error.
 * parse_bundle_path wraps this for call arguments and attaches the argument's span to errors.
 */
#include "orvel-library/model/bundle_path.h"

#include <algorithm>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-syntax/path.h"

namespace orvel::library {

namespace {

using syntax::PathComponent;

// For "/a" the pieces are "" and "a", giving Root then Normal. The empty middle piece of "a//b" is
// not first, so it counts as Current and changes nothing about the root.
PathComponent classify(std::string_view piece, bool first, bool text_empty) {
  if (piece == "..") return {PathComponent::Kind::Parent, {}};
  if (piece == ".") return {PathComponent::Kind::Current, {}};
  if (piece.empty()) {
    // Only a leading "/" roots the path; "" itself is one current step.
    return {first && !text_empty ? PathComponent::Kind::Root : PathComponent::Kind::Current, {}};
  }
  return {PathComponent::Kind::Normal, piece};
}

HintedMessage backslash_error(std::string_view text) {
  std::string forward(text);
  std::replace(forward.begin(), forward.end(), '\\', '/');
  return hinted(Str("path must not contain a backslash"),
                Str("use forward slashes instead: `" + forward + "`"));
}

}  // namespace

std::string debug_bundle_path(const BundlePath& path) {
  return "BundlePath(" + repr_string(Value::str(path.text)) + ")";
}

// For "a/../b" the steps are Normal a, Parent, Normal b. A step that push refuses is reported as
// escaping the root.
HintedResult<BundlePath> bundle_path_from_text(std::string_view text) {
  syntax::RootRelativePath result;
  size_t start = 0;
  bool first = true;
  // Each component is checked and applied before the next is looked at, so
  // whichever fault comes first from the left is the one reported.
  while (true) {
    size_t slash = text.find('/', start);
    std::string_view piece = text.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    PathComponent step = classify(piece, first, text.empty());
    if (step.kind == PathComponent::Kind::Normal && syntax::find_invalid_in_component(piece))
      return support::err(backslash_error(text));
    if (!result.push(step))
      return support::err(
          hinted(Str("path `" + std::string(text) + "` would escape the bundle root")));
    if (slash == std::string_view::npos) break;
    // After a trailing slash, start equals the text's length; substr still accepts that and yields
    // an empty piece, handled as Current.
    start = slash + 1;
    first = false;
  }
  // Text such as "" or "/" adds no component and is refused, as it names no file.
  if (result.is_root()) return support::err(hinted(Str("path must have at least one component")));
  return BundlePath{Str(result.text())};
}

SourceResult<BundlePath> parse_bundle_path(Args& args) {
  std::optional<ValueWithSpan> taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("path"));
  auto text = cast_value_to_str(std::move(taken->value));
  if (!text) return support::err(hinted_error_at(taken->span, std::move(text).error()));
  auto path = bundle_path_from_text(text->view());
  if (!path) return support::err(hinted_error_at(taken->span, std::move(path).error()));
  return std::move(*path);
}

// A default place comes back when the location has no anchor, or when just one of the two sides
// has a document path.
DocumentPlace location_in_other_document(const Introspector& introspector,
                                         const std::optional<Str>& current_path,
                                         Location location) {
  std::optional<Str> location_path = introspector.document_of_location(location);
  std::optional<Str> anchor = introspector.location_anchor(location);
  DocumentPlace place;
  if (!anchor) return place;
  if (current_path.has_value() != location_path.has_value()) return place;
  // Past the check above, either both paths exist or neither does, so testing one is enough before
  // dereferencing both. Two absent paths count as the same document.
  if (!current_path || *current_path == *location_path) {
    place.kind = DocumentPlace::Kind::Same;
  } else {
    place.kind = DocumentPlace::Kind::Other;
    place.current_path = *current_path;
    place.location_path = std::move(*location_path);
  }
  place.anchor = std::move(*anchor);
  return place;
}

}  // namespace orvel::library
