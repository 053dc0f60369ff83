// The logical structure of a tagged document: the StructTreeRoot with its
// elements, the parent tree from marked content and annotations back to
// their elements, the identifier tree and the role map.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orvel-pdf/document.h"
#include "orvel-pdf/objects.h"
#include "orvel-pdf/standards.h"

namespace orvel::pdf {

// What the structure tree needs of the written pages.
struct StructurePage {
  Ref page;
  float height = 0;
  std::uint32_t mcids = 0;  // marked-content ids handed out on the page
  // The page's annotations in order, with their /StructParent key if tagged.
  std::vector<std::pair<Ref, std::optional<std::int64_t>>> annotations;
};

// Page i's /StructParents key is i; tagged annotations take the keys after
// the last page's, in page and annotation order.
Ref write_structure_tree(Objects& objects, const std::vector<StructureChild>& top,
                         const std::vector<StructurePage>& pages, PdfVersion version);

}  // namespace orvel::pdf
