// Drawing items straight onto the pages of a tagged export, without the
// export entry: the options, a tagged writer, the tag state and the context
// that ties them; and the start and end markers of located elements.
#pragma once

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/export_context.h"
#include "orvel-pdf/tags/tag_drawing.h"

namespace orvel::pdf::testing {

struct TaggedScene {
  explicit TaggedScene(bool ua1) : options(tagged_options(ua1)), doc(tagged_writer()), tags(TagTreeBuilder(options)) {
    ctx.options = &options;
    ctx.writer = &doc;
    ctx.tags = &tags;
  }
  TaggedScene(const TaggedScene&) = delete;
  TaggedScene& operator=(const TaggedScene&) = delete;

  static PdfExportOptions tagged_options(bool ua1) {
    PdfExportOptions o;
    o.tagged = true;
    o.standards.ua1 = ua1;
    return o;
  }
  static WriterSettings tagged_writer() {
    WriterSettings s;
    s.tagged = true;
    return s;
  }

  PdfExportOptions options;
  PdfDocument doc;
  TagState tags;
  ExportContext ctx;
};

// The start marker of a located element, or its end marker by its location.
inline library::FrameItem element_tag(const library::Value& elem, library::Tag::Kind kind) {
  library::Tag t;
  t.kind = kind;
  t.tagged = true;
  if (kind == library::Tag::Kind::Start)
    t.content = elem;
  else
    t.location = *elem.as_content().header->location;
  return library::FrameItem::tag(utils::make_rc<library::TagItem>(std::move(t)));
}

}  // namespace orvel::pdf::testing
