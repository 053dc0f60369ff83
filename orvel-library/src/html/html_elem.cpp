#include "orvel-library/html/html_elem.h"

#include <atomic>

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<HtmlElem>();

namespace {

const HtmlTagRules kNoHtmlModel{
    [](std::string_view) { return false; },
    [](std::string_view) -> uint8_t { return 21; },
    [](std::string_view) { return false; },
};
std::atomic<const HtmlTagRules*> installed{&kNoHtmlModel};

}  // namespace

void install_html_tag_rules(const HtmlTagRules* rules) {
  installed.store(rules ? rules : &kNoHtmlModel, std::memory_order_release);
}

const HtmlTagRules& html_tag_rules() { return *installed.load(std::memory_order_acquire); }

}  // namespace orvel::library
