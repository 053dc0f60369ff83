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

// Only the members of the error's kind are set.
struct StoreError {
  StoreErrorKind kind = StoreErrorKind::Io;
  std::string context;                     // Io: the step, e.g. "reading project.json"
  std::error_code io;                      // Io: the operating system's error
  std::string path;                        // NotAProject, AlreadyExists, Locked: the folder or path
  std::string file;                        // Corrupt: which file, as the author sees it
  std::string detail;                      // Corrupt: the reader's description of the fault
  std::uint32_t found = 0, supported = 0;  // FormatTooNew
  std::string message;                     // InvalidInput: already a user sentence
  std::string unit_id;                     // NoSuchUnit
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
