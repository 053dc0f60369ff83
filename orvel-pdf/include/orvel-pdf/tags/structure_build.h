// The structure tree of a tagged export, made from the tag tree after the
// last page is drawn: every group becomes the structure element its kind
// stands for (or joins its parent), text attribute runs become spans with
// their attributes inside Strong and Em, languages are written only where
// they differ from the parent's, and heading levels are checked.
//
// Contract: call once, after figures, tables and grids are settled. Every
// prepared tag and every annotation slot is taken exactly once. When the
// tree's error list is not empty at the end (errors of the build pass,
// of drawing, of this step), the result is that whole list in collection
// order and no tree. The walk keeps its own stack, so a tree nested
// thousands of levels deep converts without deep recursion.
#pragma once

#include <optional>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-pdf/tags/structure.h"
#include "orvel-pdf/tags/tag_drawing.h"

namespace orvel::pdf {

struct StructureTree {
  std::vector<StructureChild> top;
  // The root's language once its children are converted: the document's.
  std::optional<TagLang> lang;
};

library::SourceResult<StructureTree> build_structure_tree(TagState& state);

}  // namespace orvel::pdf
