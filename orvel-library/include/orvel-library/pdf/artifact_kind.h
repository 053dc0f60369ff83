// The kinds of artifact content, shared by the `artifact` element and the
// PDF writer's artifact marks, so that neither translates the other's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvel::library {

// The ordinals are stable: hashing and the writer's table of artifact
// types and subtypes read them.
enum class ArtifactKind : std::uint8_t {
  Header,
  Footer,
  Watermark,
  PageNumber,
  LineNumber,
  Redaction,
  Bates,
  Page,
  PaginationOther,
  Layout,
  Background,
  Other,
};
inline constexpr std::size_t kArtifactKindCount = 12;

}  // namespace orvel::library
