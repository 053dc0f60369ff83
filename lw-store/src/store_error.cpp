/*
 * Builds the store's error values and turns them into text. The factory functions fill in a kind
 * and just the fields that kind uses, and two functions then word the error: user_message as a
 * sentence for the person writing the book, technical_text as a terse line with the details. Both
 * switch on the kind, so a new kind needs a case in each.
 */
#include "lw-store/store_error.h"

#include <cerrno>

namespace lw::store {

namespace {

using K = StoreErrorKind;

// What subject holds depends on the kind: a folder, a path, a file, a unit id, the action under
// way for I/O errors, or a complete sentence for invalid input.
StoreError error_of(StoreErrorKind kind, std::string_view subject, std::string_view detail = {}) {
  StoreError e;
  e.kind = kind;
  e.subject = subject;
  e.detail = detail;
  return e;
}

}  // namespace

// The context is shown in brackets in both texts, so it should read as an action, such as "saving
// the picture".
StoreError store_io_error(std::string_view context, std::error_code io) {
  StoreError e = error_of(StoreErrorKind::Io, context);
  e.io = io;
  return e;
}

StoreError not_a_project(std::string_view folder) { return error_of(K::NotAProject, folder); }
StoreError already_exists(std::string_view path) { return error_of(K::AlreadyExists, path); }
StoreError locked(std::string_view folder) { return error_of(K::Locked, folder); }
// user_message shows this text unchanged, so it must be a full sentence fit for the user.
StoreError invalid_input(std::string_view message) { return error_of(K::InvalidInput, message); }
StoreError no_such_unit(std::string_view unit_id) { return error_of(K::NoSuchUnit, unit_id); }

StoreError corrupt(std::string_view file, std::string_view detail) {
  return error_of(StoreErrorKind::Corrupt, file, detail);
}

// The subject stays empty, and the two numbers appear only in technical_text.
StoreError format_too_new(std::uint32_t found, std::uint32_t supported) {
  StoreError e = error_of(StoreErrorKind::FormatTooNew, {});
  e.found = found;
  e.supported = supported;
  return e;
}

namespace {

// The sentence of an I/O error follows what the system said went wrong. A
// read-only file system is as much "not allowed" as a denied permission.
std::string io_sentence(const StoreError& e) {
  const std::error_code& io = e.io;
  // Comparing with std::errc goes through the error category's mapping, so native system codes
  // match as well as generic ones.
  if (io == std::errc::no_such_file_or_directory)
    return "A file your book needs is missing (" + e.subject +
           "). If you moved or renamed the book's folder, open it from its new place.";
  if (io == std::errc::permission_denied || io == std::errc::operation_not_permitted ||
      io == std::errc::read_only_file_system)
    return "Larkwell Studio isn't allowed to change files here (" + e.subject +
           "). Try saving your book in your Documents folder.";
  // An exceeded quota is treated like a full disk. std::errc has no member for it, so the raw
  // number is compared, and the category is checked because the same number can mean something
  // else in another category.
  if (io == std::errc::no_space_on_device ||
      (io.value() == EDQUOT &&
       (io.category() == std::system_category() || io.category() == std::generic_category())))
    return "Your disk is full, so the book couldn't be saved. Free up some space and try again; "
           "your last saved version is safe.";
  return "Something went wrong while saving or opening your book (" + e.subject +
         "). Your last saved version is safe. Try again, and if it keeps happening, copy the "
         "book's folder somewhere else as a precaution.";
}

}  // namespace

std::string user_message(const StoreError& e) {
  switch (e.kind) {
    case StoreErrorKind::Io:
      return io_sentence(e);
    case StoreErrorKind::NotAProject:
      return "\"" + e.subject +
             "\" doesn't look like a Larkwell Studio book. Choose the folder that ends in "
             ".lwstudio.";
    case StoreErrorKind::AlreadyExists:
      return "There is already something at \"" + e.subject +
             "\". Pick a different name for your new book.";
    case StoreErrorKind::Locked:
      return "This book is already open in another window. Close it there first, then open it "
             "here.";
    case StoreErrorKind::Corrupt:
      // The parse detail is left out here; technical_text carries it.
      return "The file \"" + e.subject +
             "\" is damaged. Larkwell Studio keeps automatic backups: open the book's backup "
             "list to restore an earlier version.";
    case StoreErrorKind::FormatTooNew:
      return "This book was saved by a newer version of Larkwell Studio. Update the app to open "
             "it. Nothing has been changed.";
    case StoreErrorKind::InvalidInput:
      return e.subject;
    case StoreErrorKind::NoSuchUnit:
      return "The chapter \"" + e.subject + "\" couldn't be found in this book.";
  }
  // Reached only if kind holds a value outside the cases above. With no default label, compilers
  // that check enum switches can warn about a forgotten case.
  return e.subject;
}

std::string technical_text(const StoreError& e) {
  switch (e.kind) {
    case StoreErrorKind::Io:
      return "I/O error (" + e.subject + "): " + e.io.message();
    case StoreErrorKind::NotAProject:
      return "not a project: " + e.subject;
    case StoreErrorKind::AlreadyExists:
      return "already exists: " + e.subject;
    case StoreErrorKind::Locked:
      return "project is locked: " + e.subject;
    case StoreErrorKind::Corrupt:
      return "corrupt file " + e.subject + ": " + e.detail;
    case StoreErrorKind::FormatTooNew:
      // Side files use this wording too: one with version 2 gives "project format 2 is newer than
      // supported 1".
      return "project format " + std::to_string(e.found) + " is newer than supported " +
             std::to_string(e.supported);
    case StoreErrorKind::InvalidInput:
      return "invalid input: " + e.subject;
    case StoreErrorKind::NoSuchUnit:
      return "no such unit: " + e.subject;
  }
  return "store error";
}

}  // namespace lw::store
