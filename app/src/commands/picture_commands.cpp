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
    if (!c.request.body) return reply_error(Failure("That picture couldn't be read."));
    LW_TRY(auto name, from_store(store::add_picture(book.folder, *c.request.body)));
    return json_string(name);
  });
}

Reply read_picture(CommandContext& c) {
  LW_TRY(auto name, c.args.text("name"));
  return with_open_book(c.state, [&](store::OpenBook& book) -> Reply {
    LW_TRY(auto bytes, from_store(store::read_picture_file(book.folder, name)));
    return json_string(base64_encode(bytes));
  });
}

}  // namespace

void register_picture_commands(Dispatcher& d) {
  d.add("add_picture", add_picture);
  d.add("read_picture", read_picture);
}

}  // namespace lw::app
