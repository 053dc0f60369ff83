// format_profiles and cover_printers: the built-in print profiles as the
// format dialog and the cover designer list them. No book, no disk.
#include "app/commands.h"
#include "app/dispatcher.h"
#include "lw-json/json.h"
#include "lw-layout/profile.h"
#include "lw-layout/profile_json.h"

namespace lw::app {
namespace {

// A missing text becomes JSON null, so the key is still there for the reader of the reply.
json::Ordered optional_text(const std::optional<std::string>& text) {
  return text ? json::Ordered(*text) : json::Ordered(nullptr);
}

// Takes no arguments, so the context is left unnamed; the profiles keep the order of
// builtin_profiles.
Reply format_profiles(CommandContext&) {
  json::Ordered out = json::Ordered::array();
  for (const auto& profile : layout::builtin_profiles())
    out.push_back(layout::profile_to_json(profile));
  return json::write_compact(out);
}

// Lists the profiles that can print a cover, each cut down to the fields set below.
Reply cover_printers(CommandContext&) {
  json::Ordered out = json::Ordered::array();
  for (const auto& profile : layout::builtin_profiles()) {
    // This check must come first, because the spine is read through print_cover on the next line.
    if (!profile.print_cover) continue;
    const auto& spine = profile.print_cover->spine;
    json::Ordered printer = json::Ordered::object();
    printer["id"] = profile.id;
    printer["name"] = profile.name;
    // The mode is reduced to a yes or no: "fromTemplate" gives true, any other mode false.
    printer["needsSpineFromPrinter"] = spine.mode == "fromTemplate";
    printer["papers"] = layout::papers_to_json(spine.papers);
    printer["defaultPaper"] = optional_text(spine.default_paper);
    printer["trimSizes"] = layout::trim_sizes_to_json(profile.trim_sizes);
    printer["defaultTrim"] = profile.default_trim;
    out.push_back(std::move(printer));
  }
  return json::write_compact(out);
}

}  // namespace

// Both handlers are synchronous, so dispatch answers them before it returns.
void register_profile_commands(Dispatcher& dispatcher) {
  dispatcher.add("format_profiles", format_profiles);
  dispatcher.add("cover_printers", cover_printers);
}

}  // namespace lw::app
