/*
 * Checks what importing or including one source from another does to errors, to memoized results
 * and to the native stack. Sources are kept in an in-memory world under their paths, and each must
 * be added before the evaluation that reaches it. Errors are flattened to text together with the
 * trace points they gathered on the way out, so that one string comparison covers message, order
 * and kind.
 */
#include <gtest/gtest.h>

#include <string>

#include "eval_run.h"
#include "orvel-utils/memo.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

namespace {

// Evaluates `path` of `world`; its errors, each with its trace kinds.
std::string errors_with_traces(MemoryWorld& world, const std::string& path) {
  auto source = world.source(project_file(path));
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  Route route;
  auto out =
      evaluate_module_source(tracked, test_library(), std::nullopt, tsink, route.handle, *source);
  if (out) return "ok";
  std::string text;
  for (const auto& d : out.error()) {
    text += std::string(d.message.view());
    for (const auto& t : d.trace)
      text += " | " + std::to_string(t.kind) + " " + std::string(t.text.view());
    text += "\n";
  }
  return text;
}

}  // namespace

TEST(EvalImports, TracePointsByTheCallRule) {
  MemoryWorld world;
  world.add("/self.orv", "#import \"self.orv\"");
  EXPECT_EQ(errors_with_traces(world, "/self.orv"), "cyclic import\n");
  world.add("/ping.orv", "#import \"pong.orv\"");
  world.add("/pong.orv", "#import \"ping.orv\"");
  // The cycle is found at the import inside `/pong.orv`, so the error crosses just one import on
  // its way out, the one in `/ping.orv`.
  EXPECT_EQ(errors_with_traces(world, "/ping.orv"), "cyclic import | 2 pong.orv\n");
  world.add("/top.orv", "#import \"a.orv\"");
  world.add("/a.orv", "#include \"b.orv\"");
  world.add("/b.orv", "#import \"c.orv\": x");
  world.add("/c.orv", "#let x = 1 + \"one\"");
  // Trace points run from the innermost file outwards: `/b.orv` imports c (2), `/a.orv` includes b
  // (3), `/top.orv` imports a (2).
  EXPECT_EQ(errors_with_traces(world, "/top.orv"),
            "cannot add integer and string | 2 c.orv | 3 b.orv | 2 a.orv\n");
  // An error at the import's own source has no trace point.
  world.add("/missing.orv", "#import \"nowhere.orv\"");
  EXPECT_EQ(errors_with_traces(world, "/missing.orv").find(" | "), std::string::npos);
}

TEST(EvalImports, EditingAFileInvalidatesOnlyItsImporters) {
  MemoryWorld world;
  world.add("/part.orv", "#let x = 1");
  std::string main = "#import \"part.orv\": x\n#x";
  std::string lone = "#let y = 2";
  EXPECT_EQ(eval_file(world, "/main.orv", main).errors, "");
  EXPECT_EQ(eval_file(world, "/lone.orv", lone).errors, "");
  // Counts are compared with each other and not with fixed numbers, so entries that were there
  // before this test do not matter.
  std::size_t first = utils::memo_entry_count();

  world.add("/part.orv", "#let x = 3");
  EXPECT_EQ(eval_file(world, "/lone.orv", lone).errors, "");
  EXPECT_EQ(utils::memo_entry_count(), first);  // not an importer: reused
  EXPECT_EQ(eval_file(world, "/main.orv", main).errors, "");
  std::size_t edited = utils::memo_entry_count();
  EXPECT_GT(edited, first);

  world.add("/part.orv", "#let x = 1");
  FileRun again = eval_file(world, "/main.orv", main);
  EXPECT_EQ(again.errors, "");
  EXPECT_EQ(utils::memo_entry_count(), edited);  // the first result, reused
}

TEST(EvalImports, LongChainOnASmallThreadStack) {
  constexpr int kFiles = 5000;
  // Static, so that the lambda below can use it without a capture.
  static MemoryWorld world;
  for (int i = 0; i + 1 < kFiles; ++i)
    world.add("/chain" + std::to_string(i) + ".orv",
              "#import \"chain" + std::to_string(i + 1) + ".orv\": x\n#let x = x");
  // The last file imports nothing, which ends the chain; the others pass its `x` on.
  world.add("/chain" + std::to_string(kFiles - 1) + ".orv", "#let x = 1");
  // Every file really evaluated, nested in the one before it.
  std::string errors =
      on_small_stack(256 * 1024, [] { return errors_with_traces(world, "/chain0.orv"); });
  EXPECT_EQ(errors, "ok");
}
