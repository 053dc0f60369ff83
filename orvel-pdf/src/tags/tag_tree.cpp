#include "orvel-pdf/tags/tag_tree.h"

#include "orvel-library/pdf/artifact.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-utils/source_position.h"

namespace orvel::pdf {

TagArtifactType tag_artifact_type_of(std::optional<library::ArtifactKind> kind) {
  using library::ArtifactKind;
  if (!kind) return TagArtifactType::Other;
  switch (*kind) {
    case ArtifactKind::Header: return TagArtifactType::Header;
    case ArtifactKind::Footer: return TagArtifactType::Footer;
    case ArtifactKind::Watermark: return TagArtifactType::Watermark;
    case ArtifactKind::PageNumber: return TagArtifactType::PageNumber;
    case ArtifactKind::LineNumber: return TagArtifactType::LineNumber;
    case ArtifactKind::Redaction: return TagArtifactType::Redaction;
    case ArtifactKind::Bates: return TagArtifactType::Bates;
    case ArtifactKind::Page: return TagArtifactType::Page;
    case ArtifactKind::PaginationOther: return TagArtifactType::PaginationOther;
    case ArtifactKind::Layout: return TagArtifactType::Layout;
    case ArtifactKind::Background: return TagArtifactType::Background;
    case ArtifactKind::Other: return TagArtifactType::Other;
  }
  return TagArtifactType::Other;
}

library::ArtifactKind writer_artifact_type(TagArtifactType type) {
  switch (type) {
    case TagArtifactType::Header: return library::ArtifactKind::Header;
    case TagArtifactType::Footer: return library::ArtifactKind::Footer;
    case TagArtifactType::Watermark: return library::ArtifactKind::Watermark;
    case TagArtifactType::PageNumber: return library::ArtifactKind::PageNumber;
    case TagArtifactType::LineNumber: return library::ArtifactKind::LineNumber;
    case TagArtifactType::Redaction: return library::ArtifactKind::Redaction;
    case TagArtifactType::Bates: return library::ArtifactKind::Bates;
    case TagArtifactType::PaginationOther: return library::ArtifactKind::PaginationOther;
    case TagArtifactType::Layout: return library::ArtifactKind::Layout;
    case TagArtifactType::Page: return library::ArtifactKind::Page;
    case TagArtifactType::Background: return library::ArtifactKind::Background;
    case TagArtifactType::Other: return library::ArtifactKind::Other;
  }
  return library::ArtifactKind::Other;
}

const PreparedTag& TagTable::get(std::uint32_t id) const {
  const auto& slot = tags_.get(id);
  support::expect(slot.has_value(), "a prepared tag not yet taken");
  return *slot;
}

PreparedTag& TagTable::get_mut(std::uint32_t id) {
  auto& slot = tags_.get(id);
  support::expect(slot.has_value(), "a prepared tag not yet taken");
  return *slot;
}

library::SourceResult<PreparedTag> TagTable::take(std::uint32_t id) {
  auto& slot = tags_.get(id);
  if (!slot) return support::err(internal_error("tag", utils::source_position("orvel-pdf/")));
  PreparedTag out = std::move(*slot);
  slot.reset();
  return out;
}

TagTreeBuilder::TagTreeBuilder(const PdfExportOptions& opts, std::optional<TagLang> document_lang)
    : options(&opts) {
  TagGroup root;
  root.lang = document_lang;
  groups.push(std::move(root));
  sequence.push_back(kRootGroup);
}

}  // namespace orvel::pdf
