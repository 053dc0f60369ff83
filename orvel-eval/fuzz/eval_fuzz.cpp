// Evaluates arbitrary bytes as the main file of an in-memory world, with the
// memo caches off so that every input really runs: nothing may crash or stop
// on a broken invariant, and every error must be detached or lie in the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/module.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"
#include "support/expect.h"

using namespace orvel;
using library::Value;

namespace {

// Serves one parsed file under its own id. A request for any other file gets a NotFound error as a
// value, so an input that names other files meets an ordinary failure.
class OneFileWorld : public library::World {
 public:
  explicit OneFileWorld(syntax::SourceFile source) : source_(std::move(source)) {}
  const library::Library& library() const override { return eval::interim_library(); }
  syntax::FileId main() const override { return source_.id(); }
  library::SourceAnswer source(syntax::FileId id) const override {
    if (id == source_.id()) return source_;
    return support::err(library::FileError{
        library::FileError::Kind::NotFound, syntax::lookup_file_id(id).path.text(), {}, {}});
  }

 private:
  syntax::SourceFile source_;
};

// A span that is not detached but yields no file id counts as misplaced, as does one in another
// file.
bool placed_well(library::SpanBits bits, syntax::FileId file) {
  if (bits == library::kDetachedSpan) return true;
  auto id = syntax::Span::from_raw(bits).id();
  return id && *id == file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static initializer runs on the first call only, before anything is evaluated.
  static const bool memo_off = [] {
    utils::set_memoization_enabled(false);
    return true;
  }();
  (void)memo_off;
  static const syntax::FileId file = syntax::intern_file_id(
      syntax::FileKey{std::nullopt, *syntax::RootRelativePath::parse("/main.orv")});
  // The input is copied into a string of its own, which the parser can then take over by move.
  std::string text(reinterpret_cast<const char*>(data), size);
  OneFileWorld world(syntax::SourceFile::parse(file, std::move(text)));
  utils::Tracked<library::World> tracked(world);
  // Sink and route are new for each input, so warnings and nesting levels do not carry over and a
  // failure depends on its own input.
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);
  try {
    // The world is asked for its own file id, so it answers with the source and the dereference
    // below holds.
    auto source = world.source(file);
    auto result = eval::evaluate_module_source(tracked, eval::interim_library(), std::nullopt,
                                               tsink, troute, *source);
    if (!result) {
      // Failing is a normal outcome for broken input, but a failure without a single diagnostic
      // would leave the user with no message.
      if (result.error().empty()) std::abort();
      for (const library::Diagnostic& d : result.error())
        if (!placed_well(d.span, file)) std::abort();
    }
  } catch (const support::InvariantFailure&) {
    // Aborting turns the failed invariant into a crash the fuzzer reports together with the input.
    std::abort();
  }
  return 0;
}
