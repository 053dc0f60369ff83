// Space collapsing: spaces at the edges of a run, doubled, or next to line
// breaks and other destructive elements do not show. One pass in place with
// at most one pending space.
#include "orvel-library/html/html_elem.h"
#include "orvel-library/html/html_tags.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/space.h"
#include "../state.h"

namespace orvel::realize {

namespace lib = library;

namespace {

bool h_destructs(const ContentStylePair& p) {
  const auto& h = static_cast<const lib::HElem&>(*p.content->as_content().header);
  if (h.amount.kind == lib::Spacing::Kind::Fr) return true;
  return lib::field_get_or_style<&lib::HElem::weak>(h, p.styles).value_or(false);
}

bool html_destructs(const Value& v) {
  return lib::html_tag_destroys_spaces(static_cast<const lib::HtmlElem&>(*v.as_content().header).tag);
}

}  // namespace

void collapse_spaces(Sink& sink, size_t start) {
  enum class At : uint8_t { Destructive, Supportive, Space };
  At at = At::Destructive;
  size_t space_at = 0;
  size_t k = start;
  auto destruct = [&] {
    if (at == At::Space) {
      // The kept items after the pending space move one place back.
      for (size_t i = space_at; i + 1 < k; ++i) sink[i] = sink[i + 1];
      --k;
    }
    at = At::Destructive;
  };
  for (size_t i = start; i < sink.size(); ++i) {
    const Value& v = *sink[i].content;
    if (is_tag(v)) {
    } else if (is<lib::SpaceElem>(v)) {
      if (at != At::Supportive) continue;
      at = At::Space;
      space_at = k;
    } else if (is<lib::LinebreakElem>(v)) {
      destruct();
    } else if (is<lib::HElem>(v)) {
      if (h_destructs(sink[i])) destruct();
    } else if (is<lib::HtmlElem>(v)) {
      if (html_destructs(v))
        destruct();
      else
        at = At::Supportive;
    } else {
      at = At::Supportive;
    }
    // Mostly nothing was dropped yet, and the pair stays where it is.
    if (k != i) sink[k] = sink[i];
    ++k;
  }
  destruct();
  sink.resize(k);
}

}  // namespace orvel::realize
