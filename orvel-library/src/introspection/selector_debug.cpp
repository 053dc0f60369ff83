/*
 * Writes a selector as structured debug text, with kind names and named parts, where repr_selector
 * writes the form used in the language. debug_selector switches on the kind and recurses into
 * compound selectors, through debug_members for or/and. Unlike the language form, it shows
 * locations and capabilities.
 */
#include "orvel-library/introspection/selector_debug.h"

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/regex.h"

namespace orvel::library {

namespace {

std::string filter_field_name(const ElementRecord& e, uint8_t id) {
  if (id == kLabelFieldId) return "label";
  if (id < e.fields.size()) return std::string(e.fields[id].name);
  return std::to_string(id);
}

// Gives, for example, "Or([Elem(heading, None), Elem(figure, None)])"; with no members it gives
// "Or([])".
std::string debug_members(std::string_view word, const std::vector<Selector>& members) {
  std::string out = std::string(word) + "([";
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) out += ", ";
    out += debug_selector(members[i]);
  }
  return out + "])";
}

}  // namespace

std::string debug_selector(const Selector& s) {
  switch (s.kind()) {
    case SelectorKind::Elem: {
      std::string out = "Elem(" + std::string(s.element()->name) + ", ";
      // "None" means no filter list at all, while an empty list is written as "Some([])"; equality
      // treats the two as different as well.
      if (!s.filters()) return out + "None)";
      out += "Some([";
      for (size_t i = 0; i < s.filters()->size(); ++i) {
        const FieldFilter& f = (*s.filters())[i];
        if (i) out += ", ";
        out += filter_field_name(*s.element(), f.field) + ": " + repr_string(f.value);
      }
      return out + "]))";
    }
    case SelectorKind::Location:
      return "Location(" + debug_location(s.location_value()) + ")";
    case SelectorKind::Label:
      return "Label(" + repr_label(s.label_value()) + ")";
    case SelectorKind::Regex:
      return "Regex(" + s.regex_value()->repr() + ")";
    case SelectorKind::Can:
      // A capability is shown as its number, since no name for it is at hand here.
      return "Can(" + std::to_string(static_cast<unsigned>(s.capability())) + ")";
    case SelectorKind::Or:
      return debug_members("Or", s.members());
    case SelectorKind::And:
      return debug_members("And", s.members());
    case SelectorKind::Before:
    case SelectorKind::After: {
      const bool before = s.kind() == SelectorKind::Before;
      // The second selector is called "end" for before and "start" for after, although both are
      // read through other().
      return std::string(before ? "Before { selector: " : "After { selector: ") +
             debug_selector(s.inner()) + (before ? ", end: " : ", start: ") +
             debug_selector(s.other()) + ", inclusive: " + (s.inclusive() ? "true" : "false") + " }";
    }
    case SelectorKind::Within:
      return "Within { selector: " + debug_selector(s.inner()) +
             ", ancestor: " + debug_selector(s.other()) + " }";
  }
  // Reached only if the kind is none of those listed above.
  return {};
}

}  // namespace orvel::library
