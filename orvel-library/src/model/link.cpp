#include "orvel-library/model/link.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<LinkElem>();

Value link_url_kind(std::string_view url) {
  for (std::string_view prefix : {std::string_view("mailto:"), std::string_view("tel:")})
    if (url.starts_with(prefix)) return text_element_content(Str(url.substr(prefix.size())));
  return text_element_content(Str(url));
}

}  // namespace orvel::library
