// get_format and set_format: the open book's format settings, always resolved
// against their print profile before they are answered or stored.
#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/format_store.h"
#include "lw-json/json.h"
#include "lw-layout/format_settings_json.h"
#include "lw-store/binder.h"

namespace lw::app {

// Reads, resolves and stores the format settings kept under "format" in the book's project
// settings. Reading never fails: missing, null or unreadable settings come back as the defaults.
// The two commands resolve settings before using them, while the two shared functions at the top
// leave that to their caller. Both of those expect the book to be held already, as the commands do
// through with_open_book.
layout::FormatSettings stored_format_settings(const store::OpenBook& book) {
  const json::Value& settings = *book.project.settings;
  if (!settings.is_object()) return layout::default_settings();
  auto it = settings.find("format");
  if (it == settings.end() || it->is_null()) return layout::default_settings();
  // An unreadable stored copy is not the author's problem: the defaults
  // stand in until settings are stored again.
  auto read = layout::format_settings_from_json(*it);
  return read.ok() ? std::move(read).value() : layout::default_settings();
}

support::Result<void, Failure> store_format_settings(store::OpenBook& book,
                                                     const layout::FormatSettings& settings) {
  // Compared in JSON form, the same form that is stored.
  json::Value value = layout::format_settings_to_value(settings);
  const json::Value& current = *book.project.settings;
  if (current.is_object()) {
    auto it = current.find("format");
    // Equal settings skip the write, so saving an unchanged form leaves the project alone. A null
    // entry counts as absent and is replaced.
    if (it != current.end() && !it->is_null() && *it == value) return {};
  }
  LW_TRY_VOID(from_store(store::set_project_setting(book, "format", std::move(value))));
  return {};
}

namespace {

Reply get_format(CommandContext& c) {
  LW_TRY(
      layout::FormatSettings settings,
      with_open_book(c.state,
                     [](store::OpenBook& book) -> support::Result<layout::FormatSettings, Failure> {
                       layout::FormatSettings s = stored_format_settings(book);
                       // Works on a local copy, so asking for the format never changes what is
                       // stored.
                       layout::resolve_settings(s);
                       return s;
                     }));
  return layout::format_settings_json(settings);
}

Reply set_format(CommandContext& c) {
  LW_TRY(json::Value raw, c.args.value("settings"));
  auto read = layout::format_settings_from_json(raw);
  if (!read.ok()) return reply_error(c.args.error("settings", read.error()));
  layout::FormatSettings settings = std::move(read).value();
  // Resolved before storing, so the stored copy and the reply agree; the reply may therefore
  // differ from what was sent, and the front end should take it over.
  layout::resolve_settings(settings);
  LW_TRY_VOID(with_open_book(
      c.state, [&](store::OpenBook& book) { return store_format_settings(book, settings); }));
  return layout::format_settings_json(settings);
}

}  // namespace

void register_format_commands(Dispatcher& dispatcher) {
  dispatcher.add("get_format", get_format);
  dispatcher.add("set_format", set_format);
}

}  // namespace lw::app
