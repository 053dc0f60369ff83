/*
 * Turns package versions, version bounds and specifications of the form `@namespace/name:1.2.3`
 * into structs and back into text, and checks a manifest against the specification that was asked
 * for and an engine version. The parsers cut the text into views, and both version parsers share
 * one splitter and one number reader. A specification hands what follows its colon to the version
 * parser. Failures come back as messages naming the offending part, and the manifest check returns
 * a message only on a mismatch.
 */
#include "orvel-syntax/package.h"

#include <vector>

#include "orvel-syntax/chars.h"
#include "orvel-utils/version.h"

namespace orvel::syntax {

namespace {

// An unsigned 32-bit decimal: an optional '+', then at least one digit.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  // Only one sign is dropped, so `+7` reads as 7, while `+`, `++7` and `-7` are refused.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after every digit keeps `value` within 32 bits before the next multiplication, so
    // the 64-bit sum cannot wrap however long the input is. 4294967295 passes and 4294967296 does
    // not; leading zeros do no harm.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The parts of `text` split at '.', plus the rest after the third dot.
struct Split {
  // These are views into the text given to `split3`, which must outlive them.
  std::vector<std::string_view> parts;  // at most three
  std::optional<std::string_view> rest;
};

// `1.2.3.4.5` gives the parts 1, 2, 3 and the rest `4.5`. There is always at least one part, an
// empty one for empty text. After a third dot `rest` is set even if nothing follows it.
Split split3(std::string_view text) {
  Split out;
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = text.find('.', pos);
    if (dot == std::string_view::npos) {
      out.parts.push_back(text.substr(pos));
      return out;
    }
    out.parts.push_back(text.substr(pos, dot - pos));
    pos = dot + 1;
  }
  out.rest = text.substr(pos);
  return out;
}

constexpr std::string_view kPartNames[] = {"major", "minor", "patch"};

}  // namespace

std::string version_text(const PackageVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

std::string package_spec_text(const PackageSpecification& spec) {
  return "@" + spec.namespace_ + "/" + spec.name + ":" + version_text(spec.version);
}

std::string version_bound_text(const VersionBound& bound) {
  std::string out = std::to_string(bound.major);
  if (bound.minor) {
    out += "." + std::to_string(*bound.minor);
    if (bound.patch) out += "." + std::to_string(*bound.patch);
  }
  return out;
}

// All three parts are required: `1.2` and `1.2.` both report a missing patch version. The parts
// are checked from left to right, so the first bad one is reported.
support::Result<PackageVersion, std::string> parse_package_version(std::string_view text) {
  Split split = split3(text);
  std::uint32_t values[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    std::string_view name = kPartNames[i];
    if (i >= split.parts.size() || split.parts[i].empty())
      return support::err("version number is missing " + std::string(name) + " version");
    auto v = parse_u32(split.parts[i]);
    if (!v)
      return support::err("`" + std::string(split.parts[i]) + "` is not a valid " +
                          std::string(name) + " version");
    values[i] = *v;
  }
  // Presence is tested, not content, so the trailing dot in `1.2.3.` is an error too.
  if (split.rest)
    return support::err("version number has unexpected fourth component: `" +
                        std::string(*split.rest) + "`");
  return PackageVersion{values[0], values[1], values[2]};
}

support::Result<PackageSpecification, std::string> parse_package_spec(std::string_view text) {
  if (!text.starts_with('@'))
    return support::err(std::string("package specification must start with '@'"));
  std::string_view rest = text.substr(1);
  std::size_t slash = rest.find('/');
  // Without a slash the count is `npos` and the whole rest is the namespace: `@ns` passes here and
  // then fails for its missing name.
  std::string_view ns = rest.substr(0, slash);
  if (ns.empty()) return support::err(std::string("package specification is missing namespace"));
  if (!is_identifier(ns))
    return support::err("`" + std::string(ns) + "` is not a valid package namespace");
  std::string_view after =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  std::size_t colon = after.find(':');
  std::string_view name = after.substr(0, colon);
  if (name.empty()) return support::err(std::string("package specification is missing name"));
  if (!is_identifier(name))
    return support::err("`" + std::string(name) + "` is not a valid package name");
  if (colon == std::string_view::npos || colon + 1 >= after.size())
    return support::err(std::string("package specification is missing version"));
  LW_TRY(auto version, parse_package_version(after.substr(colon + 1)));
  return PackageSpecification{std::string(ns), std::string(name), version};
}

// An absent part succeeds with an empty optional, meaning no limit at that level. A part that is
// present but empty, as the minor in `1.`, is an error.
support::Result<std::optional<std::uint32_t>, std::string> parse_version_bound(
    std::optional<std::string_view> part, std::string_view name) {
  if (!part) return std::optional<std::uint32_t>();
  auto v = parse_u32(*part);
  if (!v)
    return support::err("`" + std::string(*part) + "` is not a valid " + std::string(name) +
                        " version bound");
  return std::optional<std::uint32_t>(*v);
}

support::Result<VersionBound, std::string> read_version_bound(std::string_view text) {
  Split split = split3(text);
  auto part = [&](std::size_t i) {
    return i < split.parts.size() ? std::optional<std::string_view>(split.parts[i]) : std::nullopt;
  };
  LW_TRY(auto major, parse_version_bound(part(0), "major"));
  if (!major) return support::err(std::string("version bound is missing major version"));
  LW_TRY(auto minor, parse_version_bound(part(1), "minor"));
  LW_TRY(auto patch, parse_version_bound(part(2), "patch"));
  if (split.rest)
    return support::err("version bound has unexpected fourth component: `" +
                        std::string(*split.rest) + "`");
  return VersionBound{*major, minor, patch};
}

std::optional<std::string> validate_package_manifest(const PackageManifest& manifest,
                                                     const PackageSpecification& spec,
                                                     const PackageVersion& engine) {
  if (manifest.name != spec.name)
    return "package manifest contains mismatched name `" + manifest.name + "`";
  if (manifest.version != spec.version)
    return "package manifest contains mismatched version " + version_text(manifest.version);
  if (const auto& bound = manifest.compiler) {
    int order = 0;  // engine compared with the bound
    auto cmp = [](std::uint32_t a, std::uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; };
    order = cmp(engine.major, bound->major);
    // A lower part counts only while the higher ones are equal, and a part the bound leaves out
    // accepts anything. Engine 1.3.0 meets the bound 1.2.5 because the minor already decides;
    // engine 1.2.4 does not; the bound 1.2 accepts 1.2.0.
    if (order == 0 && bound->minor) order = cmp(engine.minor, *bound->minor);
    if (order == 0 && bound->minor && bound->patch) order = cmp(engine.patch, *bound->patch);
    if (order < 0)
      return "package requires Orvel " + version_bound_text(*bound) +
             " or newer (current version is " + version_text(engine) + ")";
  }
  return std::nullopt;
}

// Checks against the version of the running engine; the overload above lets the caller choose one.
std::optional<std::string> validate_package_manifest(const PackageManifest& manifest,
                                                     const PackageSpecification& spec) {
  auto v = orvel::utils::engine_version();
  return validate_package_manifest(manifest, spec, PackageVersion{v.major, v.minor, v.patch});
}

}  // namespace orvel::syntax
