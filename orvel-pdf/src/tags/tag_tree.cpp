/*
 * Maps artifact kinds between the library's enum and the tag enum, guards access to prepared tags,
 * and decides which element each figure becomes. A builder starts with one root group, and the
 * group table it holds is linked both ways, by child lists and by parent ids. settle_figures runs
 * over a tree whose groups are already filled, because it judges a figure by its children and
 * moves captions between groups. TagTable hands a tag out by reference until take moves it out for
 * good.
 */
#include "orvel-pdf/tags/tag_tree.h"

#include <algorithm>

#include "orvel-library/pdf/artifact.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-utils/source_position.h"

namespace orvel::pdf {

// A missing kind and an explicit Other both give Other, so the two cannot be told apart
// afterwards.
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

// Undoes tag_artifact_type_of for each named kind; a kind that was missing comes back as Other.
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

// Slots are optionals that take empties, so reading an id after its tag was taken fails the
// expectation.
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

// A second take of the same id returns an internal error, where get and get_mut would fail an
// expectation.
library::SourceResult<PreparedTag> TagTable::take(std::uint32_t id) {
  auto& slot = tags_.get(id);
  if (!slot) return support::err(internal_error("tag", utils::source_position("orvel-pdf/")));
  PreparedTag out = std::move(*slot);
  // A moved-from optional still holds a value, so without the reset get would hand out the emptied
  // tag.
  slot.reset();
  return out;
}

// Only the address of the options is kept, so they must outlive the builder.
TagTreeBuilder::TagTreeBuilder(const PdfExportOptions& opts, std::optional<TagLang> document_lang)
    : options(&opts) {
  // Set in place: GCC 12 at -O1 takes the move of a local group's empty
  // alternative text for a read of uninitialised memory.
  groups.get(groups.push(TagGroup{})).lang = document_lang;
  sequence.push_back(kRootGroup);
}

}  // namespace orvel::pdf

namespace orvel::pdf {

namespace {

bool transparent_kind(TagGroupKind k) {
  return k == TagGroupKind::LogicalParent || k == TagGroupKind::LogicalChild || k == TagGroupKind::Paragraph ||
         k == TagGroupKind::TextAttribute || k == TagGroupKind::LooseGridCell;
}

// Answers only for exactly one child that is a group; a lone content leaf or two groups give
// nothing.
std::optional<TagGroupId> only_group_child(const TagGroup& g) {
  if (g.children.size() != 1 || g.children[0].kind != TagChild::Kind::Group) return std::nullopt;
  return g.children[0].group;
}

// Sets the parent of each group as well as the child list, since both directions must agree. The
// order of ids is kept: [a, b] put before [x] gives [a, b, x].
void prepend_group_children(TagTreeBuilder& t, TagGroupId group, const std::vector<TagGroupId>& ids) {
  std::vector<TagChild>& kids = t.groups.get(group).children;
  std::vector<TagChild> front;
  for (TagGroupId id : ids) {
    t.groups.get(id).parent = group;
    front.push_back(TagChild::of_group(id));
  }
  kids.insert(kids.begin(), front.begin(), front.end());
}

}  // namespace

void settle_figures(TagTreeBuilder& t) {
  using Outcome = FigureContext::Outcome;
  for (std::uint32_t i = 0; i < t.figures.size(); ++i) {
    FigureContext& f = t.figures.get(i);
    const TagGroup& figure = t.groups.get(f.group);
    bool decided = false;
    // Alternative text settles the matter first: the figure stays a figure whatever it contains.
    if (f.alt) {
      f.outcome = Outcome::Figure;
      decided = true;
    } else if (std::optional<TagGroupId> at = only_group_child(figure)) {
      // Down through transparent groups with a single group child: the
      // element met there stands for the figure.
      while (transparent_kind(t.groups.get(*at).kind)) {
        std::optional<TagGroupId> next = only_group_child(t.groups.get(*at));
        // A transparent group with no child, several children or a leaf ends the descent, and the
        // figure is left to the rule below.
        if (!next) break;
        at = next;
      }
      if (!transparent_kind(t.groups.get(*at).kind)) {
        f.outcome = Outcome::None;
        decided = true;
        // A table takes the captions as its first children; the list is then cleared so the last
        // step does not place them a second time.
        if (t.groups.get(*at).kind == TagGroupKind::Table) {
          prepend_group_children(t, *at, f.captions);
          f.captions.clear();
        }
      }
    }
    if (!decided) {
      const bool any_group = std::any_of(figure.children.begin(), figure.children.end(),
                                         [](const TagChild& c) { return c.kind == TagChild::Kind::Group; });
      // Two group children give Div, while leaves alone or no children at all give Figure.
      f.outcome = any_group ? Outcome::Div : Outcome::Figure;
    }
    if (!f.captions.empty() && figure.parent) prepend_group_children(t, *figure.parent, f.captions);
  }
}

}  // namespace orvel::pdf
