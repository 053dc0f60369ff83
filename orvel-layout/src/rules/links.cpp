// Links: a link becomes a link marker around its body, styled with the
// destination it resolves to, so that layout attaches a link to every frame
// made inside it; the marker carries a text that reads the link aloud.
#include "orvel-layout/inline/modifiers.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/counter_records.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/page_word.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/text/translations.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

std::string plain(const Value& content) {
  std::string out;
  lib::content_plain_text(content, out);
  return out;
}

std::string translated(const StyleChain& styles, std::string_view key) {
  lib::Locale locale = lib::text_lang_region_in(styles);
  return std::string(lib::translate_cached(locale.lang, locale.region, key));
}

// What a reader hears for a link to an element: its supplement and number,
// or its supplement and page, or the page alone.
SourceResult<std::string> location_alt(const lib::Location& location, lib::SpanBits span,
                                       EngineContext& engine, const StyleChain& styles) {
  std::optional<Value> found =
      lib::query_first_recorded(engine, lib::Selector::location(location), span);
  if (found) {
    const lib::ContentRef ref = found->as_content();
    if (const lib::ReferenceableOps* ops = ref.elem->capability<lib::ReferenceableOps>()) {
      std::string supplement = plain(ops->supplement(ref));
      if (std::optional<lib::Numbering> numbering = ops->numbering(ref)) {
        lib::Numbering shown = *numbering;
        if (shown.is_pattern()) {
          lib::NumberingPattern trimmed = shown.as_pattern();
          trimmed.trimmed = true;
          shown = lib::Numbering::pattern(std::move(trimmed));
        }
        LW_TRY(Value number,
               lib::counter_display_at(ops->counter(ref), engine, location, styles, shown, span));
        return supplement + " " + plain(number);
      }
      LW_TRY(lib::Str page, lib::location_page_number_text(location, span, engine, styles));
      return supplement + ", " + page.str();
    }
  }
  LW_TRY(lib::Str page, lib::location_page_number_text(location, span, engine, styles));
  return page.str();
}

// A plain address is its own text: the destination's string is shared, not
// copied.
SourceResult<lib::Str> link_alt(const lib::Destination& dest, lib::SpanBits span,
                                EngineContext& engine, const StyleChain& styles) {
  switch (dest.kind) {
    case lib::Destination::Kind::Url: {
      std::string_view url = dest.url.view();
      if (url.starts_with("mailto:"))
        return lib::Str(translated(styles, "email") + " " + std::string(url.substr(7)));
      if (url.starts_with("tel:"))
        return lib::Str(translated(styles, "telephone") + " " + std::string(url.substr(4)));
      return dest.url;
    }
    case lib::Destination::Kind::Position:
      return lib::Str(std::string(lib::localized_page_word(styles)) + " " +
                      std::to_string(dest.page));
    case lib::Destination::Kind::Location: {
      LW_TRY(std::string alt, location_alt(dest.location, span, engine, styles));
      return lib::Str(alt);
    }
  }
  return lib::Str();
}

}  // namespace

SourceResult<Value> paged_show_rule_link_marker(const Value& elem, EngineContext&, StyleChain) {
  return as<lib::LinkMarker>(elem).body.v;
}

SourceResult<Value> paged_show_rule_link(const Value& elem, EngineContext& engine,
                                         StyleChain styles) {
  const auto& link = as<lib::LinkElem>(elem);
  // Only a label needs resolving; a given destination is copied once, not
  // through a result.
  lib::Destination dest;
  if (link.dest.is_label()) {
    LW_TRY(dest, lib::resolve_link_destination(link.dest, engine, elem.span()));
  } else {
    dest = *link.dest.dest;
  }
  LW_TRY(lib::Str alt, link_alt(dest, elem.span(), engine, styles));
  // The marker is made where it is kept, and the destination's property
  // is moved, not copied, into the style. Default-initialized: every member
  // has its own initializer, and `make_rc` would first zero the marker.
  utils::RcPtr<lib::LinkMarker> marker(new lib::LinkMarker);
  marker->body = link.body;
  marker->alt = std::move(alt);
  Value out = Value::content(lib::Rc<lib::ContentHeader>(std::move(marker)),
                             &lib::element_record<lib::LinkMarker>(), elem.span());
  lib::Style current = lib::link_current_property(std::move(dest));
  return lib::content_styled(std::move(out), std::move(*current.property_mut()));
}

SourceResult<Value> paged_show_rule_direct_link(const Value& elem, EngineContext&, StyleChain) {
  const auto& link = as<lib::DirectLinkElem>(elem);
  lib::Destination dest;
  dest.kind = lib::Destination::Kind::Location;
  dest.location = link.loc;
  return link_marker_content(link.body.v, std::move(dest), link.alt);
}

}  // namespace orvel::layout
