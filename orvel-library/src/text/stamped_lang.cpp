/*
 * Adds an optional language and region to an element's hash and debug text. The region has three
 * states, unset, set to none and set to a code, and both functions keep them apart.
 */
#include "orvel-library/text/stamped_lang.h"

namespace orvel::library {

void hash_stamped_lang(DynHasher& h, const std::optional<Lang>& lang,
                       const std::optional<OptRegion>& region) {
  // Tags precede the texts: no language with a region set to none writes 0, 1, 0.
  h.write_len(lang ? 1 : 0);
  if (lang) h.write_str(lang->text());
  h.write_len(region ? 1 : 0);
  if (region) {
    h.write_len(*region ? 1 : 0);
    if (*region) h.write_str((*region)->text());
  }
}

std::string debug_with_stamped_lang(std::string debug, const std::optional<Lang>& lang,
                                    const std::optional<OptRegion>& region) {
  // The input must end in " }", which is cut off here and put back at the end.
  debug.resize(debug.size() - 2);  // " }"
  debug += ", lang: ";
  debug += lang ? "Some(" + std::string(lang->text()) + ")" : std::string("None");
  debug += ", region: ";
  if (!region)
    debug += "None";
  else
    debug += *region ? "Some(Some(" + std::string((*region)->text()) + "))"
                     : std::string("Some(None)");
  return debug + " }";
}

}  // namespace orvel::library
