// Request lines as the bridge reads them: any bytes must give exactly one
// reply line of valid JSON, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/bridge.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "support/expect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lw::app::KnownFolders folders;
  static lw::app::AppState state;
  static lw::app::JobPool jobs(1);
  // Built on the first input and reused for later ones. It keeps references to the state, folders
  // and jobs, so those are static too.
  static lw::app::Dispatcher* dispatcher = [] {
    auto* d = new lw::app::Dispatcher(state, folders, jobs);
    // A synchronous command, so its reply is counted before handle_request_line returns. With n 5
    // and a 3-byte body it answers 8, a bare number that is already valid JSON.
    d->add("echo", [](lw::app::CommandContext& c) -> lw::app::Reply {
      LW_TRY(auto n, c.args.u32("n"));
      return std::to_string(n + (c.request.body ? c.request.body->size() : 0));
    });
    return d;
  }();
  std::string line(reinterpret_cast<const char*>(data), size);
  int replies = 0;
  lw::app::handle_request_line(*dispatcher, line, [&](std::string reply) {
    ++replies;
    support::expect(lw::json::is_valid(reply), "a reply line is valid JSON");
  });
  // Checked after the call, so both a missing reply and a second one are caught.
  support::expect(replies == 1, "every request line gets one reply");
  return 0;
}
