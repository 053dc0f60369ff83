#include "orvel-library/text/load_path.h"

#include "orvel-library/foundations/world.h"
#include "orvel-syntax/file_id.h"

namespace orvel::library {

SourceResult<LoadedData> resolve_load_path(const Spanned<LoadSource>& source,
                                           EngineContext& engine) {
  if (const auto* bytes = std::get_if<Rc<ByteSource>>(&source.value))
    return LoadedData{source.span, {}, *bytes};
  const PathOrStr& path = std::get<PathOrStr>(source.value);
  std::optional<syntax::FileId> caller = syntax::Span::from_raw(source.span).id();
  if (!caller || !engine.world)
    return support::err(error_at(source.span, "cannot access file system from here"));
  auto rooted = resolve_rooted_path(path, *caller);
  if (!rooted) return support::err(hinted_error_at(source.span, std::move(rooted).error()));
  syntax::FileId id = syntax::intern_file_id(syntax::FileKey{rooted->package, rooted->path});
  FileAnswer file = world_file_tracked(*engine.world, id);
  if (file) return LoadedData{source.span, id, std::move(*file)};
  HintedMessage message = hinted(Str(file.error().text()));
  if (const Str* text = std::get_if<Str>(&path)) {
    std::string_view t = text->view();
    if (t.starts_with("http://") || t.starts_with("https://"))
      message.push_back(Str("network access is not supported"));
  }
  return support::err(hinted_error_at(source.span, std::move(message)));
}

}  // namespace orvel::library
