// The alternate (multi-line) debug forms of the grid and table elements,
// their cells, lines, headers, footers and children: one entry a line,
// nested values indented further, and nothing but the layout changed from
// the one-line form.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "../elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "../../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
// The body prints as Text(a) for the text "a", short enough to write out in full in the expected
// forms.
Value grid_debug_body(const char* text) { return text_element_content(Str(text)); }
using orvel::library::testing::array;

// The text without blanks and line breaks, and without the comma the
// alternate form puts after a group's last entry.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The cast is required: std::isspace has undefined behaviour for a negative char, which a byte
    // outside ASCII can be.
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    // Blanks never reach out, so a comma that ended the previous line is now the last character
    // and can be removed. "Custom(\n    1,\n)" becomes "Custom(1)". The check for an empty string
    // must come before back(), which is undefined on one.
    if ((c == ')' || c == ']' || c == '}') && !out.empty() && out.back() == ',') out.pop_back();
    out += c;
  }
  return out;
}

TEST(GridDebug, AlternateFormsPutOneEntryOnEachIndentedLine) {
  struct Case {
    Value elem;
    const char* pretty;
  };
  // Each bracket with contents opens a level of four more blanks, even around a single value, so
  // Some(Custom(1)) takes five lines. A bare None and an empty list stay on the line of their
  // field. The cell in the header is a wrapped body, hence the None in all its other fields.
  const Case cases[] = {
      {made(element_record<GridHLine>(), {{"y", Value::integer(1)}, {"end", Value::none()}}),
       "GridHLine {\n"
       "    y: Some(\n"
       "        Custom(\n"
       "            1,\n"
       "        ),\n"
       "    ),\n"
       "    start: None,\n"
       "    end: Some(\n"
       "        None,\n"
       "    ),\n"
       "    stroke: None,\n"
       "    position: None,\n"
       "}"},
      {made(element_record<TableHeader>(), {{"repeat", Value::boolean(false)}, {nullptr, grid_debug_body("a")}}),
       "TableHeader {\n"
       "    repeat: Some(\n"
       "        false,\n"
       "    ),\n"
       "    level: None,\n"
       "    children: [\n"
       "        Cell(\n"
       "            TableCell {\n"
       "                body: Text(a),\n"
       "                x: None,\n"
       "                y: None,\n"
       "                colspan: None,\n"
       "                rowspan: None,\n"
       "                inset: None,\n"
       "                align: None,\n"
       "                fill: None,\n"
       "                stroke: None,\n"
       "                breakable: None,\n"
       "                kind: None,\n"
       "                is_repeated: None,\n"
       "            },\n"
       "        ),\n"
       "    ],\n"
       "}"},
      {made(element_record<GridElem>(), {{"columns", array({Value::auto_()})}}),
       "GridElem {\n"
       "    columns: Some(\n"
       "        TrackSizings(\n"
       "            [\n"
       "                Auto,\n"
       "            ],\n"
       "        ),\n"
       "    ),\n"
       "    rows: None,\n"
       "    column_gutter: None,\n"
       "    row_gutter: None,\n"
       "    inset: None,\n"
       "    align: None,\n"
       "    fill: None,\n"
       "    stroke: None,\n"
       "    children: [],\n"
       "    grid: None,\n"
       "}"},
  };
  // The second argument of debug_string selects the alternate form; without it the text comes out
  // on one line.
  for (const Case& c : cases) EXPECT_EQ(debug_string(c.elem, true), c.pretty);
}

TEST(GridDebug, AlternateFormsHoldWhatTheOneLineFormsHold) {
  const Value red = rgb(1, 0, 0);
  const Value cell = made(element_record<TableCell>(),
                          {{"x", Value::integer(2)}, {"colspan", Value::integer(2)},
                           {"inset", pt(3)}, {"fill", red}, {"stroke", red},
                           {"breakable", Value::boolean(true)}, {nullptr, grid_debug_body("cell")}});
  const Value header = made(element_record<GridHeader>(), {{"level", Value::integer(2)}, {nullptr, grid_debug_body("h")}});
  const Value footer = made(element_record<GridFooter>(), {{nullptr, grid_debug_body("f")}});
  const Value vline = made(element_record<TableVLine>(), {{"x", Value::integer(1)}, {"stroke", red}});
  // The samples mix set and unset fields, track lists, strokes, fills and nested children, so that
  // many kinds of nested value pass through both forms.
  const Value values[] = {
      cell,
      made(element_record<GridCell>(), {{"align", Value::auto_()}, {nullptr, grid_debug_body("g")}}),
      vline,
      made(element_record<GridElem>(), {{"columns", array({pt(24), Value::fraction(Fr{1})})},
                                        {"gutter", pt(2)}, {"stroke", red}, {"fill", array({red, Value::none()})},
                                        {nullptr, header}, {nullptr, grid_debug_body("x")}, {nullptr, footer}}),
      made(element_record<TableElem>(), {{"inset", pt(1)}, {nullptr, cell}, {nullptr, vline}}),
  };
  for (const Value& v : values) {
    const std::string plain = debug_string(v);
    const std::string pretty = debug_string(v, true);
    // Ties the general debug_string to the debug function of the element's own record, so the
    // comparison below speaks for both.
    EXPECT_EQ(plain, v.as_content().elem->debug(*v.as_content().header));
    // Both sides are squeezed because the one-line form has blanks too, after its commas and
    // colons. What remains must match character by character, so a field lost or reordered in
    // either form fails here.
    EXPECT_EQ(squeezed(pretty), squeezed(plain)) << pretty;
    // Without this check the test would also pass if the alternate flag were ignored, since two
    // identical texts squeeze to the same result.
    EXPECT_NE(pretty.find("\n    "), std::string::npos) << pretty;
  }
}

}  // namespace
