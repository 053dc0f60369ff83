// The `pdf` module's accessibility functions for tables: `table-summary`
// gives a table a summary for assistive technology, `header-cell` and
// `data-cell` give a cell its role in the tagged export. Bound only with the
// `a11y-extras` feature.
//
// Contract: each returns a new table or table cell (fresh header, detached
// span) whose data is its input's with one internal property replaced —
// the table's `summary` or the cell's `kind`; they lay nothing out, and the
// table layout and the PDF export read what they wrote.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& pdf_table_summary();
const FunctionRecord& pdf_header_cell();
const FunctionRecord& pdf_data_cell();

}  // namespace orvel::library
