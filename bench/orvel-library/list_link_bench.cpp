// Lists and links: a `list` call over 100 content items, a `link` call with
// a URL and a body, the check exporters make before writing a URL, and the
// check of a bundle file's path.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/model/bundle_path.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"

using namespace orvel::library;

namespace {

void BM_ListHundredItems(benchmark::State& state) {
  std::vector<Value> items;
  // The item contents are made once, outside the timing; a round pays for passing them and
  // building the list.
  for (int i = 0; i < 100; ++i) items.push_back(text_element_content(Str("Item number " + std::to_string(i))));
  EngineContext engine;
  // The arguments are rebuilt for each call because construct reads from them by reference. The
  // check and the loop share this lambda, so what is verified is also what is timed.
  auto call = [&] {
    Args args(kDetachedSpan, {});
    for (const Value& item : items) args.push_positional(item);
    return element_record<ListElem>().construct(engine, args);
  };
  auto once = call();
  // The result is tested before the cast. The count shows that each positional argument became one
  // item.
  if (!once || static_cast<const ListElem&>(*once->as_content().header).children.items.size() != 100)
    state.SkipWithError("list call failed");
  for (auto _ : state) {
    auto v = call();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ListHundredItems)->Unit(benchmark::kMicrosecond);

// link("https://example.org/salt-road/chapter-3")[the third chapter]
void BM_LinkCall(benchmark::State& state) {
  const Value url = Value::str(Str("https://example.org/salt-road/chapter-3"));
  const Value body = text_element_content(Str("the third chapter"));
  EngineContext engine;
  auto call = [&] {
    Args args(kDetachedSpan, {});
    // The order matters: the destination is the first positional argument and the body the second.
    args.push_positional(url);
    args.push_positional(body);
    return element_record<LinkElem>().construct(engine, args);
  };
  auto once = call();
  if (!once || !once->is(ValueKind::Content)) state.SkipWithError("link call failed");
  for (auto _ : state) {
    auto v = call();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_LinkCall);

void BM_LinkUrlIsSafe(benchmark::State& state) {
  std::string_view url = "https://example.org/salt-road/chapter-3?page=2#notes";
  // Both outcomes are checked: an ordinary web address with query and fragment must pass, and a
  // script address behind a leading space must be refused.
  if (!link_url_is_safe(url) || link_url_is_safe(" javascript:alert(1)")) state.SkipWithError("wrong answer");
  for (auto _ : state) {
    // Hides the text from the compiler, which could otherwise work out the answer once for a
    // constant string.
    benchmark::DoNotOptimize(url);
    bool safe = link_url_is_safe(url);
    benchmark::DoNotOptimize(safe);
  }
}
BENCHMARK(BM_LinkUrlIsSafe);

// asset("/book/./assets/../images/cover.png", ..): five components after the
// root, one current and one parent step among them.
void BM_ParseBundlePathFiveComponents(benchmark::State& state) {
  const Value path = Value::str(Str("/book/./assets/../images/cover.png"));
  auto parse = [&] {
    Args args(kDetachedSpan, {});
    args.push_positional(path);
    return parse_bundle_path(args);
  };
  auto once = parse();
  // The current step drops out and the parent step takes away "assets", so
  // /book/./assets/../images/cover.png becomes /book/images/cover.png.
  if (!once || once->text.view() != "/book/images/cover.png") state.SkipWithError("wrong path");
  for (auto _ : state) {
    auto r = parse();
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ParseBundlePathFiveComponents);

}  // namespace
