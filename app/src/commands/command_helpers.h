// Shared pieces of the command handlers.
#pragma once

#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/project_summary.h"

namespace lw::app {

// Runs a store change on the open book under its lock and answers with the
// book's summary built while the lock is still held; a store error becomes
// its sentence (and its technical text the log line). `change` gives a
// Result of nothing, or of the reply's optional `id` / `trashed` text as
// `extra` says.
enum class ReplyExtra { None, Id, Trashed };

template <class F>
Reply change_and_summarize(AppState& state, F&& change, ReplyExtra extra = ReplyExtra::None) {
  return project_summary_response(
      with_open_book(state, [&](store::OpenBook& book) -> support::Result<ProjectReply, Failure> {
        auto r = change(book);
        if (!r.ok()) return support::err(store_failure(r.error()));
        ProjectReply reply{project_summary(book), std::nullopt, std::nullopt};
        if constexpr (!std::is_void_v<typename decltype(r)::value_type>) {
          if (extra == ReplyExtra::Id) reply.id = std::string(r.value());
          if (extra == ReplyExtra::Trashed) reply.trashed = std::string(r.value());
        }
        return reply;
      }));
}

inline Reply json_null() { return std::string("null"); }

}  // namespace lw::app
