/*
 * Runs a text reader in stages, each ending the call if it fails, with leftover arguments rejected
 * before anything is loaded.
 */
#include "text_reader_call.h"

#include "orvel-library/diag/load_error.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/text/load_path.h"

namespace orvel::library {

SourceResult<Value> call_text_reader(Call& call, Args& args, TextReader read,
                                     std::string_view summary) {
  LW_TRY(Spanned<LoadSource> source, expect_source_arg(args));
  LW_TRY_VOID(args.reject_unused());
  LW_TRY(LoadedData data, resolve_load_path(source, call.engine));
  DiagList list;
  // On success this borrows from the loaded data, which must stay alive through the parse and the
  // report of its error.
  auto text = loaded_to_str(data);
  if (!text) {
    list.push_back(std::move(text).error());
    return support::err(std::move(list));
  }
  auto value = read(*text);
  if (value) return std::move(*value);
  list.push_back(report_load_error(data, value.error().pos,
                                   reader_message(summary, value.error().detail)));
  return support::err(std::move(list));
}

}  // namespace orvel::library
