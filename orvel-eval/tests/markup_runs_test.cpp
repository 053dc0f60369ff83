#include <gtest/gtest.h>

#include <string>

#include "eval_run.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-utils/memo.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

namespace {

// The module's content as its repr and its hash, which holds every
// element's span and label too, with the errors and warnings.
struct MarkupRunsContent {
  std::string repr;
  utils::Hash128 hash;
  std::string diagnostics;
};

MarkupRunsContent markup_runs_content(MemoryWorld& world, const std::string& path, bool kept) {
  utils::set_memoization_enabled(kept);
  auto source = world.source(project_file(path));
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  Route route;
  auto module =
      evaluate_module_source(tracked, interim_library(), std::nullopt, tsink, route.handle,
                             *source);
  utils::set_memoization_enabled(true);
  MarkupRunsContent out;
  out.diagnostics = describe(to_list(sink.warnings()));
  if (!module) {
    out.diagnostics += describe(module.error());
    return out;
  }
  Value content = library::module_into_content(*module);
  out.repr = library::repr_string(content);
  out.hash = library::hash128_of(content);
  return out;
}

// Evaluates the file's text with the values kept from before and without
// them: the two agree.
void expect_markup_runs_hold(MemoryWorld& world, const std::string& path, std::string text,
                             const char* name) {
  world.add(path, std::move(text));
  MarkupRunsContent kept = markup_runs_content(world, path, true);
  MarkupRunsContent fresh = markup_runs_content(world, path, false);
  EXPECT_EQ(kept.diagnostics, fresh.diagnostics) << name;
  EXPECT_EQ(kept.repr, fresh.repr) << name;
  EXPECT_EQ(kept.hash, fresh.hash) << name;
}

}  // namespace

// A file evaluated again after an edit gives what a first evaluation of
// the edited text gives, whatever the version before left behind.
TEST(EvalMarkupRuns, AnEditedFileEvaluatesAsIfNew) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  const std::string plain =
      "A first paragraph of plain words -- with \"quotes\", an escaped \\# and a break \\\n"
      "on its second line.\n\n";
  const Case cases[] = {
      {"one word of the middle paragraph", "Alpha beta gamma delta.\n\nOne two three four.\n\nEnd of it all here.",
       "Alpha beta gamma delta.\n\nOne two tree four.\n\nEnd of it all here."},
      {"an edit that adds elements", "Alpha beta gamma delta.\n\nOne two three four.\n\nEnd of it all here.",
       "Alpha _beta_ gamma delta.\n\nOne two three four.\n\nEnd of it all here."},
      {"a label after kept text", "Some plain words and more. <here>\n\nOther words follow them.",
       "Some plain words and more.\n\nOther words follow them."},
      {"a label added after kept text", "Some plain words and more.\n\nOther words follow them.",
       "Some plain words and more. <here>\n\nOther words follow them."},
      {"code between the paragraphs", "#let n = 1\nWords before #n and words after.\n\nMore words here now.",
       "#let n = 2\nWords before #n and words after.\n\nMore words here now."},
      {"a set rule before the rest", "= A *strong* title\n\nThe _first_ words.\n\n#set text(size: 9pt)\nThe last words of all.",
       "= A *strong* title\n\nThe _first_ words.\n\n#set text(size: 10pt)\nThe last words of all."},
  };
  for (const Case& c : cases) {
    MemoryWorld world;
    const std::string path = "/runs.orv";
    expect_markup_runs_hold(world, path, plain + c.before, c.name);
    EXPECT_EQ(markup_runs_content(world, path, true).diagnostics, "") << c.name;
    expect_markup_runs_hold(world, path, plain + c.after, c.name);
    // What the edited version took from the first did not change it.
    expect_markup_runs_hold(world, path, plain + c.before, c.name);
  }
}
