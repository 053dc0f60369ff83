// Pictures: adding one from the raw bytes of the request, reading one back
// (as Base64 text, since a reply is JSON).
#include "app/base64.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/json_text.h"
#include "command_helpers.h"
#include "lw-store/pictures.h"

namespace lw::app {
namespace {

Reply add_picture(CommandContext& c) {
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    if (!c.request.body) return fail(Failure("That picture couldn't be read."));
    auto name = store::add_picture(book.folder, *c.request.body);
    if (!name.ok()) return fail(store_failure(name.error()));
    return json_string(name.value());
  });
}

Reply read_picture(CommandContext& c) {
  LW_TRY(auto name, c.args.text("name"));
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    auto bytes = store::read_picture_file(book.folder, name);
    if (!bytes.ok()) return fail(store_failure(bytes.error()));
    return json_string(base64_encode(bytes.value()));
  });
}

}  // namespace

void register_picture_commands(Dispatcher& d) {
  d.add("add_picture", add_picture);
  d.add("read_picture", read_picture);
}

}  // namespace lw::app
