/*
 * Gathers entry points of evaluation, realization, layout, plugins and HTML in one table of
 * function pointers. The table is filled on the first request and shared by reference after that.
 */
#include "orvel/routines.h"

#include <mutex>

#include "orvel-eval/eval.h"
#include "orvel-html/html_model.h"
#include "orvel-library/foundations/plugin.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-layout/flow/region.h"
#include "orvel-realize/realize.h"

namespace orvel {

library::Routines& fill_routine_table(library::Routines& table) {
  const library::Routines& eval = eval::eval_routines();
  table.eval_string = eval.eval_string;
  table.call_closure = eval.call_closure;
  table.realize = &realize::realize;
  // Layout writes its own entries straight into the table.
  layout::install_layout_routines(table);
  table.call_plugin = &library::call_plugin_func;
  table.html_module = &html::build_html_scope;
  table.html_tag_check = &library::html_tag_check;
  table.html_span_color = &html::html_span_color;
  return table;
}

const library::Routines& engine_routines() {
  static library::Routines table;
  // Threads that arrive during the first call wait until the table is full.
  static std::once_flag once;
  std::call_once(once, [] { fill_routine_table(table); });
  return table;
}

}  // namespace orvel
