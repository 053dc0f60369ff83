/*
 * Builds the `html` module. The two general constructors, `elem` and `frame`, go into the scope as
 * values, the typed element records follow under their own names, and the filled scope is then
 * moved into the module that is returned.
 */
#include "orvel-html/html_model.h"

#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/html/frame_elem.h"
#include "orvel-library/html/html_elem.h"
#include "typed/typed_elements.h"

namespace orvel::html {

library::Value build_html_scope() {
  library::Scope scope;
  scope_define_value(scope, "elem",
                     library::Value::func_element(&library::element_record<library::HtmlElem>()));
  scope_define_value(scope, "frame",
                     library::Value::func_element(&library::element_record<library::FrameElem>()));
  for (const library::FunctionRecord* f : typed_element_records())
    library::define_native(scope, f->name, *f);
  return library::new_module("html", std::move(scope));
}

}  // namespace orvel::html
