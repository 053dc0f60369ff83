// Random start and end tag sequences through the tag tree's build pass:
// nested elements of every kind that opens a group, overlapping and
// unmatched ends, logical children naming located parents (some opened
// twice, some never), tables and grids with their cells (some repeated,
// which are artifacts and take no tag). Whatever the input, the walk
// either fails with one of its documented errors or leaves a tree whose
// group sequence starts and ends at the root, with every prepared tag held
// by exactly one group (a table cell's group holds its cell's tag). An
// invariant stop is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-pdf/tags/build_groups.h"
#include "grid_parts.h"
#include "tag_frames.h"

namespace {

using namespace orvel::pdf;
namespace lib = orvel::library;
using lib::Value;

Value body() { return lib::text_element_content("x"); }

Value element(std::uint8_t which, std::uint8_t grid_bits, std::uint32_t& next_slot) {
  using V = lib::PdfMarkerTagKind::Variant;
  switch (which % 14) {
    case 0: {
      lib::ParElem p;
      p.body.v = body();
      return lib::make_content(std::move(p));
    }
    case 1: {
      lib::StrongElem s;
      s.body.v = body();
      return lib::make_content(std::move(s));
    }
    case 2: {
      lib::EmphElem e;
      e.body.v = body();
      return lib::make_content(std::move(e));
    }
    case 3: return lib::artifact_content(std::nullopt, body());
    case 4: return lib::make_content(lib::ListElem{});
    case 5: return lib::make_content(lib::EnumElem{});
    case 6: return lib::pdf_marker_list_item_label(body());
    case 7: return lib::pdf_marker_list_item_body(body());
    case 8: return lib::pdf_marker_tag(lib::PdfMarkerTagKind::of(static_cast<V>(which / 14 % 8)), body());
    case 9: {
      lib::HeadingElem h;
      h.body.v = which & 0x80 ? lib::empty_content() : body();
      return lib::make_content(std::move(h));
    }
    case 10: {
      lib::PlaceElem p;
      p.float_ = true;
      p.body.v = body();
      return lib::make_content(std::move(p));
    }
    case 11: return lib::make_content(lib::HideElem{});
    case 12: return lib::pdf_marker_label(body());
    default: return fuzz::grid_part(grid_bits, next_slot);
  }
}

bool documented(std::string_view message) {
  constexpr std::string_view kKnown[] = {
      "PDF/UA-1 error: invalid document structure, this element's PDF tag would be split up",
      "invalid document structure, this element's PDF tag would be split up",
      "internal error: tags weren't properly closed",
      "internal error: parent group",
      "PDF/UA-1 error: ambiguous logical parent",
  };
  for (std::string_view k : kKnown)
    if (message.substr(0, k.size()) == k) return true;
  return false;
}

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "tag tree fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  PdfExportOptions options;
  options.standards.ua1 = in.byte() & 1;
  fuzz::TagFrames b(lib::Size{10, 10}, 0x66);
  std::uint32_t next_slot = 0;
  while (in.more() && b.elements.size() < 400) {
    const std::uint8_t op = in.byte(), arg = in.byte(), bits = in.byte();
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {
        // A table part reads one byte more: which part, and whether a cell repeats.
        const std::uint8_t grid_bits = arg % 14 == 13 ? in.byte() : 0;
        b.start(element(arg, grid_bits, next_slot), bits);
        break;
      }
      case 3:
      case 4: b.end(arg, bits); break;
      case 5: b.open_child(arg, bits); break;
      case 6: b.close_group(bits & 1); break;
      case 7: b.break_page(bits & 1); break;
    }
  }
  b.break_page(true);

  TagTreeBuilder builder(options);
  lib::SourceResult<void> result;
  for (const lib::Frame& page : b.done) {
    result = build_groups_in_frame(builder, page);
    if (!result.ok()) break;
  }
  if (result.ok()) result = finish_tag_tree_build(builder);
  if (!result.ok()) {
    if (result.error().empty() || !documented(result.error()[0].message.view())) fault("an undocumented error");
    return 0;
  }
  if (builder.sequence.front() != kRootGroup || builder.sequence.back() != kRootGroup)
    fault("a sequence that leaves the root");
  std::vector<int> held(builder.tags.size(), 0);
  for (const TagGroup& g : builder.groups)
    if (g.kind == TagGroupKind::PreparedTag || g.kind == TagGroupKind::TableCell) {
      if (g.payload.context >= held.size()) fault("a prepared tag outside the table");
      ++held[g.payload.context];
    }
  for (int n : held)
    if (n != 1) fault("a prepared tag not held exactly once");
  return 0;
}
