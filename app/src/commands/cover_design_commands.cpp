// get_cover_design, save_cover_design and save_cover_image: the cover
// designer's stored design (cover.json, cleaned and backed up on every save)
// and the front-cover picture it renders into the exports folder.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/exports.h"
#include "lw-json/json.h"
#include "lw-store/cover_design.h"

namespace lw::app {
namespace {

constexpr std::size_t kMaxCoverImageBytes = 26'214'400;  // 25 MiB
constexpr std::string_view kPictureUnreadable = "The picture couldn't be read.";
constexpr std::string_view kNotACoverPicture =
    "That doesn't look like a cover picture, so it was not saved.";

bool jpeg_cover_acceptable(std::string_view bytes) {
  // Only the start-of-image marker and the next marker byte are checked; the
  // picture is the front end's own rendering.
  return bytes.size() >= 3 && bytes.size() <= kMaxCoverImageBytes &&
         static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 &&
         static_cast<unsigned char>(bytes[2]) == 0xFF;
}

Reply get_cover_design(CommandContext& c) {
  LW_TRY(
      std::optional<store::CoverDesign> design,
      with_open_book(
          c.state,
          [](store::OpenBook& book) -> support::Result<std::optional<store::CoverDesign>, Failure> {
            LW_TRY(auto loaded, from_store(store::load_cover_design(book)));
            return loaded;
          }));
  if (!design) return std::string("null");
  return json::write_compact(store::cover_design_to_json(*design));
}

Reply save_cover_design(CommandContext& c) {
  LW_TRY(json::Value raw, c.args.value("design"));
  if (!raw.is_object())
    return reply_error(
        c.args.error("design", "expected a cover design object, found " +
                                   json::type_name(raw, json::Naming::KindAndScalar)));
  auto design = store::cover_design_from_json(raw);
  if (!design.ok()) return reply_error(c.args.error("design", design.error()));
  // The lock is held through cleaning, backup and write so that two saves of
  // one book follow one another.
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    LW_TRY_VOID(from_store(store::save_cover_design(book, design.value())));
    return std::string("null");
  });
}

Reply save_cover_image(CommandContext& c) {
  if (!c.request.body) return reply_error(Failure(std::string(kPictureUnreadable)));
  if (!jpeg_cover_acceptable(*c.request.body))
    return reply_error(Failure(std::string(kNotACoverPicture)));
  return export_reply(
      write_export_file(c.state, *c.request.body, "front cover picture", "front-cover.jpg"));
}

}  // namespace

void register_cover_design_commands(Dispatcher& dispatcher) {
  dispatcher.add("get_cover_design", get_cover_design);
  dispatcher.add("save_cover_design", save_cover_design);
  dispatcher.add("save_cover_image", save_cover_image);
}

}  // namespace lw::app
