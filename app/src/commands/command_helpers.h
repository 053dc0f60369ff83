// Shared pieces of the command handlers.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "app/app_state.h"
#include "app/dispatcher.h"
#include "app/project_summary.h"
#include "lw-json/json.h"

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
        auto r = from_store(change(book));
        if (!r.ok()) return support::err(std::move(r).error());
        ProjectReply reply{project_summary(book), std::nullopt, std::nullopt};
        if constexpr (!std::is_void_v<typename decltype(r)::value_type>) {
          if (extra == ReplyExtra::Id) reply.id = std::string(r.value());
          if (extra == ReplyExtra::Trashed) reply.trashed = std::string(r.value());
        }
        return reply;
      }));
}

// A record as the reply.
inline Reply json_reply(const json::Ordered& value) { return ok_json(json::write_compact(value)); }

inline Reply null_reply() { return ok_json("null"); }

// Runs `f(book)` with the open book held.
template <class F>
Reply on_book(CommandContext& ctx, F&& f) {
  return with_open_book(ctx.state, [&](store::OpenBook& book) -> Reply { return f(book); });
}

// Runs the store call `f(book)` with the open book held and answers with
// `to_json` of its value, or with its error.
template <class F, class J>
Reply store_reply(CommandContext& ctx, F&& f, J&& to_json) {
  return on_book(ctx, [&](store::OpenBook& book) -> Reply {
    LW_TRY(auto value, from_store(f(book)));
    return json_reply(to_json(value));
  });
}

// The same for a store call that gives nothing: null answers.
template <class F>
Reply store_reply(CommandContext& ctx, F&& f) {
  return on_book(ctx, [&](store::OpenBook& book) -> Reply {
    LW_TRY_VOID(from_store(f(book)));
    return null_reply();
  });
}

// The argument `key` read as a record by `from_json`; its fault is the
// argument's error.
template <class F>
auto record_arg(CommandContext& ctx, std::string_view key, F&& from_json)
    -> support::Result<typename decltype(from_json(std::declval<const json::Value&>()))::value_type,
                       Failure> {
  LW_TRY(json::Value raw, ctx.args.value(key));
  auto record = from_json(raw);
  if (!record) return support::err(ctx.args.error(key, record.error()));
  return std::move(record).value();
}

}  // namespace lw::app
