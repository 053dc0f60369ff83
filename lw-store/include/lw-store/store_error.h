// The store's error record: what went wrong, a technical text for the log and
// a sentence for the author.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "support/result.h"

namespace lw::store {

enum class StoreErrorKind {
  Io,
  NotAProject,
  AlreadyExists,
  Locked,
  Corrupt,
  FormatTooNew,
  InvalidInput,
  NoSuchUnit,
};

// A kind and, for most kinds, the one text it names; the members a kind does
// not use stay empty.
struct StoreError {
  StoreErrorKind kind = StoreErrorKind::Io;
  // Io: the step, e.g. "reading project.json"; NotAProject, AlreadyExists,
  // Locked: the folder or path; Corrupt: the file as the author sees it;
  // InvalidInput: a user sentence already; NoSuchUnit: the unit's id.
  std::string subject;
  std::string detail;                      // Corrupt: the reader's description of the fault
  std::error_code io;                      // Io: the operating system's error
  std::uint32_t found = 0, supported = 0;  // FormatTooNew
};

template <class T>
using StoreResult = support::Result<T, StoreError>;

StoreError store_io_error(std::string_view context, std::error_code io);
StoreError not_a_project(std::string_view folder);
StoreError already_exists(std::string_view path);
StoreError locked(std::string_view folder);
StoreError corrupt(std::string_view file, std::string_view detail);
StoreError format_too_new(std::uint32_t found, std::uint32_t supported);
StoreError invalid_input(std::string_view message);
StoreError no_such_unit(std::string_view unit_id);

// The sentence a command answers with; never the technical text.
std::string user_message(const StoreError& error);
// The text written to the log, e.g. "I/O error (reading project.json): ...".
std::string technical_text(const StoreError& error);

// An errno value as an error code of the system category.
inline std::error_code errno_code(int e) { return std::error_code(e, std::system_category()); }

}  // namespace lw::store
