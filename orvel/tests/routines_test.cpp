/*
 * Checks the table of function pointers through which library code calls evaluation, realization,
 * layout and the HTML model. The tests fill a local table, call the HTML slots for real, and
 * compare addresses to show that threads and standard libraries share the one engine table.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/layout/frame.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"

namespace lib = orvel::library;

TEST(Routines, EverySlotIsFilled) {
  lib::Routines table;
  lib::Routines& filled = orvel::fill_routine_table(table);
  // The table is filled in place and handed back, so the result is the caller's own object and not
  // a copy.
  EXPECT_EQ(&filled, &table);
  EXPECT_NE(table.eval_string, nullptr);
  EXPECT_NE(table.call_closure, nullptr);
  EXPECT_NE(table.realize, nullptr);
  EXPECT_NE(table.layout_frame, nullptr);
  EXPECT_NE(table.html_module, nullptr);
  EXPECT_NE(table.html_tag_check, nullptr);
  EXPECT_NE(table.html_span_color, nullptr);
}

// The library below the HTML model reaches it only through these three.
TEST(Routines, TheHtmlSlotsReachTheHtmlModel) {
  const lib::Routines& r = orvel::engine_routines();
  lib::Value module = r.html_module();
  EXPECT_EQ(module.module_name(), "html");
  const auto& names = module.as_module()->scope.bindings.entries();
  // Stops before the indexing below; further bindings may follow, but these two must come first
  // and in this order.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0].key, "elem");
  EXPECT_EQ(names[1].key, "frame");

  lib::Value text = lib::text_element_content("x");
  // The result is an optional inside an optional. Plain text leaves the outer one empty, while the
  // element packed without a body sets the outer and leaves the inner empty.
  EXPECT_EQ(r.html_tag_check(text, lib::StyleChain()), std::nullopt);
  lib::Value mi = lib::pack_html_elem(orvel::utils::pico_constant("mi"), std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt);
  auto body = r.html_tag_check(mi, lib::StyleChain());
  ASSERT_TRUE(body);
  EXPECT_FALSE(body->has_value());

  lib::Color red;
  red.process = lib::ProcessColor{lib::ColorSpace::Rgb, {1, 0, 0, 1}};
  // A recognizable span on the body, so the last check can tell that the wrapper takes its span
  // from the content it wraps.
  text.set_span(9);
  lib::Value span = r.html_span_color(text, red);
  const lib::HtmlElem& e = lib::html_elem_of(span);
  EXPECT_EQ(e.tag, orvel::utils::pico_constant("span"));
  ASSERT_TRUE(e.css && e.css->list.size() == 1);
  // Each channel becomes two hex digits, 1 giving ff and 0 giving 00; the fourth component, 1
  // here, adds no digits.
  EXPECT_EQ(e.css->list[0].value, "#ff0000");
  ASSERT_TRUE(e.body && e.body->has_value());
  EXPECT_TRUE(lib::value_equal((*e.body)->v, text));
  EXPECT_EQ(span.span(), 9u);
}

TEST(Routines, ThreadsAskingAtOnceShareOneFilledTable) {
  std::vector<const lib::Routines*> seen(4);
  std::vector<std::thread> threads;
  // The vector has its full size beforehand and each thread writes only its own slot, so the
  // writes need no lock. Joining before the reads makes them visible here.
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &orvel::engine_routines(); });
  for (auto& t : threads) t.join();
  for (const lib::Routines* r : seen) {
    EXPECT_EQ(r, seen[0]);
    EXPECT_NE(r->realize, nullptr);
    EXPECT_NE(r->layout_frame, nullptr);
  }
}

// Evaluation runs with the table the library carries, so library code
// called while a file is evaluated (a tiling laying out its body) reaches
// layout; the evaluator's own table has no layout slot.
TEST(Routines, TheStandardLibrariesCarryTheEngineTable) {
  // Addresses are compared, so a library carrying an equal copy of the table would fail, and a
  // freshly built library has to point at the same one.
  EXPECT_EQ(orvel::standard_library().routines, &orvel::engine_routines());
  EXPECT_EQ(orvel::html_standard_library().routines, &orvel::engine_routines());
  EXPECT_EQ(orvel::build_standard_library().routines, &orvel::engine_routines());
}
