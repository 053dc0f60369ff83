// The exports writer and the reply of every command that writes an export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/reply.h"

namespace lw::app {

struct ExportResult {
  std::string file_name;  // e.g. "my-book-word.docx"
  std::string folder;     // the exports folder's full path
  std::uint64_t bytes = 0;
  std::uint32_t pages = 0;  // a PDF's page count; 0 for every other export
};

// {"fileName":...,"folder":...,"bytes":N,"pages":N}, compact.
std::string export_result_json(const ExportResult& result);
// The reply of an export command: the JSON above, or the error untouched.
Reply export_reply(support::Result<ExportResult, Failure> result);

// Writes `bytes` atomically into the open book's "exports" folder (made when
// missing) as <slug of the title>-<file_name>, remembers the path as the last
// export and gives the result. The open book's lock is held only to copy the
// folder and title. `label` names the export in messages ("Word file").
support::Result<ExportResult, Failure> write_export_file(AppState& state, std::string_view bytes,
                                                         std::string_view label,
                                                         std::string_view file_name);

// The current UTC calendar year (2026 should the clock text not parse).
std::int32_t current_year();
// The year from the first four characters of a UTC timestamp text: an
// optional sign and digits; none when they do not parse.
std::optional<std::int32_t> year_of_timestamp(std::string_view timestamp);

}  // namespace lw::app
