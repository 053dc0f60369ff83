/*
 * Stores pictures in a book's assets folder and reads them back by name. Adding a picture checks
 * its size and leading bytes before the disk is touched, and returns the generated name that
 * reading later expects.
 */
#include "lw-store/pictures.h"

#include "file_io.h"
#include "lw-store/ids.h"
#include "lw-store/write_atomic.h"

namespace lw::store {

using support::Result;

Result<std::string, StoreError> add_picture(const std::filesystem::path& book_folder,
                                            std::string_view bytes) {
  if (bytes.empty()) return support::err(invalid_input("That picture file is empty."));
  if (bytes.size() > kMaxPictureBytes) {
    return support::err(invalid_input(
        "That picture is bigger than 25 MB. Try a smaller or more compressed version."));
  }
  const auto ext = sniff_picture_type(bytes);
  if (!ext) {
    return support::err(
        invalid_input("Larkwell Studio can use PNG, JPEG, GIF and WebP pictures. That file is "
                      "none of those."));
  }
  const std::filesystem::path assets = book_folder / "assets";
  std::error_code ec;
  // A folder that is already there is not an error.
  std::filesystem::create_directories(assets, ec);
  if (ec) return support::err(store_io_error("creating the pictures folder", ec));
  // The extension comes from the bytes found, and the whole name has to fit is_picture_name, or
  // read_picture_file would refuse it.
  std::string name = "img-" + random_id(16) + "." + std::string(*ext);
  if (auto w = write_atomic(assets / name, bytes); !w.ok()) {
    return support::err(store_io_error("saving the picture", w.error()));
  }
  return name;
}

Result<std::string, StoreError> read_picture_file(const std::filesystem::path& book_folder,
                                                  std::string_view name) {
  // The accepted pattern has no room for a slash or "..", so the joined path names an entry
  // directly in assets.
  if (!is_picture_name(name)) {
    return support::err(invalid_input("That isn't one of this book's pictures."));
  }
  auto bytes = detail::read_file(book_folder / "assets" / std::string(name));
  if (!bytes.ok()) return support::err(store_io_error("reading a picture", bytes.error()));
  return std::move(bytes).value();
}

}  // namespace lw::store
