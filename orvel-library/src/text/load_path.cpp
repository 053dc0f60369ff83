/*
 * Turns load sources, each of them raw bytes or a path, into loaded data. A script value is first
 * cast to one or more sources, and each source is then resolved in turn. Bytes pass straight
 * through, while a path is rooted against the file the span belongs to and read through the
 * engine's world. The first failure ends the work and comes back as an error at the source's span.
 */
#include "orvel-library/text/load_path.h"

#include "orvel-library/foundations/world.h"
#include "orvel-syntax/file_id.h"

namespace orvel::library {

SourceResult<LoadedData> resolve_load_path(const Spanned<LoadSource>& source,
                                           EngineContext& engine) {
  // Bytes need neither a calling file nor a world, so they load even where paths are refused;
  // their file id stays empty.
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
    // Only a string path gets this hint, and only once the read has failed, so the world decides
    // first whether the path exists.
    if (t.starts_with("http://") || t.starts_with("https://"))
      message.push_back(Str("network access is not supported"));
  }
  return support::err(hinted_error_at(source.span, std::move(message)));
}

CastInfo load_sources_input() {
  return CastInfo::of(ValueKind::Str) + CastInfo::type(Type{&path_type_record()}) +
         CastInfo::of(ValueKind::Bytes) + CastInfo::of(ValueKind::Array);
}

namespace {

bool is_one_source(const Value& v) {
  return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Bytes) ||
         dyn_cast<PathValue>(v) != nullptr;
}

}  // namespace

HintedResult<OneOrMultiple> cast_value_to_load_sources(Value v) {
  OneOrMultiple out;
  if (is_one_source(v)) {
    LW_TRY(LoadSource s, load_source_from_value(std::move(v)));
    out.push_back(std::move(s));
    return out;
  }
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(load_sources_input(), v));
  for (const Value& item : v.as_array()) {
    // Items are checked here so that a mismatch lists all accepted inputs; an array inside the
    // array is refused.
    if (!is_one_source(item))
      return support::err(cast_mismatch_error(load_sources_input(), item));
    LW_TRY(LoadSource s, load_source_from_value(item));
    out.push_back(std::move(s));
  }
  return out;
}

SourceResult<std::vector<LoadedData>> load_sources(const OneOrMultiple& sources, SpanBits span,
                                                   EngineContext& engine) {
  std::vector<LoadedData> out;
  out.reserve(sources.size());
  for (const LoadSource& source : sources) {
    // All sources share the one span, so an error points at the whole argument and not at a single
    // item.
    LW_TRY(LoadedData data, resolve_load_path(Spanned<LoadSource>{source, span}, engine));
    out.push_back(std::move(data));
  }
  return out;
}

}  // namespace orvel::library
