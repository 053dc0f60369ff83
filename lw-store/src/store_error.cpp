#include "lw-store/store_error.h"

#include <cerrno>

namespace lw::store {

StoreError store_io_error(std::string_view context, std::error_code io) {
  StoreError e;
  e.kind = StoreErrorKind::Io;
  e.context = context;
  e.io = io;
  return e;
}

StoreError not_a_project(std::string_view folder) {
  StoreError e;
  e.kind = StoreErrorKind::NotAProject;
  e.path = folder;
  return e;
}

StoreError already_exists(std::string_view path) {
  StoreError e;
  e.kind = StoreErrorKind::AlreadyExists;
  e.path = path;
  return e;
}

StoreError locked(std::string_view folder) {
  StoreError e;
  e.kind = StoreErrorKind::Locked;
  e.path = folder;
  return e;
}

StoreError corrupt(std::string_view file, std::string_view detail) {
  StoreError e;
  e.kind = StoreErrorKind::Corrupt;
  e.file = file;
  e.detail = detail;
  return e;
}

StoreError format_too_new(std::uint32_t found, std::uint32_t supported) {
  StoreError e;
  e.kind = StoreErrorKind::FormatTooNew;
  e.found = found;
  e.supported = supported;
  return e;
}

StoreError invalid_input(std::string_view message) {
  StoreError e;
  e.kind = StoreErrorKind::InvalidInput;
  e.message = message;
  return e;
}

StoreError no_such_unit(std::string_view unit_id) {
  StoreError e;
  e.kind = StoreErrorKind::NoSuchUnit;
  e.unit_id = unit_id;
  return e;
}

namespace {

// The sentence of an I/O error follows what the system said went wrong. A
// read-only file system is as much "not allowed" as a denied permission.
std::string io_sentence(const StoreError& e) {
  const std::error_code& io = e.io;
  if (io == std::errc::no_such_file_or_directory)
    return "A file your book needs is missing (" + e.context +
           "). If you moved or renamed the book's folder, open it from its new place.";
  if (io == std::errc::permission_denied || io == std::errc::operation_not_permitted ||
      io == std::errc::read_only_file_system)
    return "Larkwell Studio isn't allowed to change files here (" + e.context +
           "). Try saving your book in your Documents folder.";
  if (io == std::errc::no_space_on_device ||
      (io.value() == EDQUOT &&
       (io.category() == std::system_category() || io.category() == std::generic_category())))
    return "Your disk is full, so the book couldn't be saved. Free up some space and try again; "
           "your last saved version is safe.";
  return "Something went wrong while saving or opening your book (" + e.context +
         "). Your last saved version is safe. Try again, and if it keeps happening, copy the "
         "book's folder somewhere else as a precaution.";
}

}  // namespace

std::string user_message(const StoreError& e) {
  switch (e.kind) {
    case StoreErrorKind::Io:
      return io_sentence(e);
    case StoreErrorKind::NotAProject:
      return "\"" + e.path +
             "\" doesn't look like a Larkwell Studio book. Choose the folder that ends in "
             ".lwstudio.";
    case StoreErrorKind::AlreadyExists:
      return "There is already something at \"" + e.path +
             "\". Pick a different name for your new book.";
    case StoreErrorKind::Locked:
      return "This book is already open in another window. Close it there first, then open it "
             "here.";
    case StoreErrorKind::Corrupt:
      return "The file \"" + e.file +
             "\" is damaged. Larkwell Studio keeps automatic backups: open the book's backup "
             "list to restore an earlier version.";
    case StoreErrorKind::FormatTooNew:
      return "This book was saved by a newer version of Larkwell Studio. Update the app to open "
             "it. Nothing has been changed.";
    case StoreErrorKind::InvalidInput:
      return e.message;
    case StoreErrorKind::NoSuchUnit:
      return "The chapter \"" + e.unit_id + "\" couldn't be found in this book.";
  }
  return e.message;
}

std::string technical_text(const StoreError& e) {
  switch (e.kind) {
    case StoreErrorKind::Io:
      return "I/O error (" + e.context + "): " + e.io.message();
    case StoreErrorKind::NotAProject:
      return "not a project: " + e.path;
    case StoreErrorKind::AlreadyExists:
      return "already exists: " + e.path;
    case StoreErrorKind::Locked:
      return "project is locked: " + e.path;
    case StoreErrorKind::Corrupt:
      return "corrupt file " + e.file + ": " + e.detail;
    case StoreErrorKind::FormatTooNew:
      return "project format " + std::to_string(e.found) + " is newer than supported " +
             std::to_string(e.supported);
    case StoreErrorKind::InvalidInput:
      return "invalid input: " + e.message;
    case StoreErrorKind::NoSuchUnit:
      return "no such unit: " + e.unit_id;
  }
  return "store error";
}

}  // namespace lw::store
