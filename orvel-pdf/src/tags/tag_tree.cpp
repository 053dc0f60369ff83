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

ArtifactType writer_artifact_type(TagArtifactType type) {
  switch (type) {
    case TagArtifactType::Header: return ArtifactType::Header;
    case TagArtifactType::Footer: return ArtifactType::Footer;
    case TagArtifactType::Watermark: return ArtifactType::Watermark;
    case TagArtifactType::PageNumber: return ArtifactType::PageNumber;
    case TagArtifactType::LineNumber: return ArtifactType::LineNumber;
    case TagArtifactType::Redaction: return ArtifactType::Redaction;
    case TagArtifactType::Bates: return ArtifactType::Bates;
    case TagArtifactType::PaginationOther: return ArtifactType::PaginationOther;
    case TagArtifactType::Layout: return ArtifactType::Layout;
    case TagArtifactType::Page: return ArtifactType::Page;
    case TagArtifactType::Background: return ArtifactType::Background;
    case TagArtifactType::Other: return ArtifactType::Other;
  }
  return ArtifactType::Other;
}

const PreparedTag& TagTable::get(std::uint32_t id) const {
  const auto& slot = tags_.get(id);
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
