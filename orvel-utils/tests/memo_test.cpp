#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orvel-utils/memo.h"
#include "orvel-utils/memo_ageing.h"
#include "orvel-utils/memo_counts.h"
#include "support/result.h"

namespace orvel::utils {
namespace {

// A toy world: named texts; asking for one is the only question.
struct Files {
  std::map<std::string, std::string> texts;
  mutable std::atomic<int> answers{0};
  std::string read(const std::string& name) const {
    auto it = texts.find(name);
    return it == texts.end() ? std::string("<absent>") : it->second;
  }
};

// A toy diagnostic sink: warnings in order.
struct Sink {
  std::vector<std::string> warnings;
};

}  // namespace

template <>
struct TrackTraits<Files> {
  using Call = std::string;
  static void hash_call(Hasher& h, const Call& name) { h.write_str(name); }
  static Hash128 answer(const Files& f, const Call& name) {
    f.answers.fetch_add(1, std::memory_order_relaxed);
    return hash128([&](Hasher& h) { h.write_str(f.read(name)); });
  }
};

template <>
struct TrackTraits<Sink> {
  using Write = std::string;
  static void apply(Sink& s, const Write& w) { s.warnings.push_back(w); }
};

namespace {

using Out = support::Result<std::string, std::string>;
using Cache = MemoCache<Out, Tracked<Files>, TrackedMut<Sink>>;

std::string read(const Tracked<Files>& files, const std::string& name) {
  files.ask(name);
  return files.get().read(name);
}

Hash128 key_of(std::string_view k) {
  return hash128([&](Hasher& h) { h.write_str(k); });
}

// Concatenates the named texts, warning once per text; fails on "bad".
struct Concat {
  Cache cache{"test.concat"};
  std::atomic<int> runs{0};

  Out operator()(std::vector<std::string> names, const Tracked<Files>& files,
                 const TrackedMut<Sink>& sink) {
    std::string key;
    for (auto& n : names) key += n + ",";
    return memoized(
        cache, key_of(key),
        [&](Tracked<Files> f, TrackedMut<Sink> s) -> Out {
          runs.fetch_add(1, std::memory_order_relaxed);
          std::string out;
          for (auto& n : names) {
            std::string text = read(f, n);
            s.write("read " + n);
            if (text == "bad") return support::err("bad text in " + n);
            out += text;
          }
          return out;
        },
        files, sink);
  }
};

class MemoTest : public ::testing::Test {
 protected:
  void SetUp() override { memo_evict(0); }
  void TearDown() override {
    set_memoization_enabled(true);
    memo_evict(0);
  }
  // The fixture's concat on its own files, writing to `into` (default: sink).
  std::string run(std::vector<std::string> names, Sink* into = nullptr,
                  AnswerCache* answers = nullptr) {
    Out out = concat(std::move(names), Tracked(files, answers), TrackedMut(into ? *into : sink));
    return out ? *out : "error: " + out.error();
  }

  // Reads "a" itself, then "a" and "b" through an inner memoized call.
  std::string run_known(const Tracked<Files>& f) {
    Out out = memoized(
        outer, key_of("known"),
        [&](Tracked<Files> of, TrackedMut<Sink> os) -> Out {
          ++outer_runs;
          std::string a = read(of, "a");
          Out b = memoized(
              inner, key_of("known inner"),
              [&](Tracked<Files> inf, TrackedMut<Sink>) -> Out { return read(inf, "a") + read(inf, "b"); },
              of, os);
          return a + *b;
        },
        f, TrackedMut(sink));
    return out ? *out : "error: " + out.error();
  }

  Concat concat;
  Files files;
  Sink sink;
  Cache outer{"test.known"};
  Cache inner{"test.known.inner"};
  int outer_runs = 0;
};

TEST_F(MemoTest, HitEvaluatesOnceAndReplaysWrites) {
  files.texts = {{"a", "x"}, {"b", "y"}};
  Sink second;
  EXPECT_EQ(run({"a", "b"}), "xy");
  EXPECT_EQ(run({"a", "b"}, &second), "xy");
  EXPECT_EQ(concat.runs, 1);
  EXPECT_EQ(second.warnings, (std::vector<std::string>{"read a", "read b"}));

  // A failure is stored and replayed like a result, warnings included.
  files.texts["c"] = "bad";
  Sink third;
  EXPECT_EQ(run({"a", "c", "b"}), "error: bad text in c");
  EXPECT_EQ(run({"a", "c", "b"}, &third), "error: bad text in c");
  EXPECT_EQ(concat.runs, 2);
  EXPECT_EQ(third.warnings, (std::vector<std::string>{"read a", "read c"}));
}

TEST_F(MemoTest, ChangedAnswerMissesOnlyEntriesThatAsked) {
  files.texts = {{"a", "1"}, {"b", "2"}};
  run({"a"});
  run({"b"});
  files.texts["b"] = "3";
  EXPECT_EQ(run({"a"}), "1");
  EXPECT_EQ(concat.runs, 2);
  EXPECT_EQ(run({"b"}), "3");
  EXPECT_EQ(concat.runs, 3);
}

TEST_F(MemoTest, AKeysOnlyEntryHoldsWhileEveryHandlesQuestionsAnswerAsRecorded) {
  // The entry read "a" and "b" of one input and "c" of another. A lookup
  // asks them in that order up to the first whose answer changed (the body
  // then asks all three again).
  struct Case {
    const char* what;
    const char* changed;  // in the first input, the second, or neither
    bool second_input;
    int runs;
    int first_asked;
    int second_asked;
  } cases[] = {
      {"nothing changed", nullptr, false, 1, 2, 1},
      {"the first question", "a", false, 2, 1 + 2, 0 + 1},
      {"the second question", "b", false, 2, 2 + 2, 0 + 1},
      {"the other input's", "c", true, 2, 2 + 2, 1 + 1},
  };
  for (const Case& c : cases) {
    memo_evict(0);
    Files first, second;
    first.texts = {{"a", "1"}, {"b", "2"}};
    second.texts = {{"c", "3"}};
    MemoCache<std::string, Tracked<Files>, Tracked<Files>> cache("test.two_inputs");
    int runs = 0;
    auto call = [&] {
      return memoized(
          cache, key_of("two inputs"),
          [&](Tracked<Files> f, Tracked<Files> g) {
            ++runs;
            std::string out = read(f, "a");
            out += read(f, "b");
            return out + read(g, "c");
          },
          Tracked(first), Tracked(second));
    };
    EXPECT_EQ(call(), "123") << c.what;
    first.answers = 0;
    second.answers = 0;
    if (c.changed) (c.second_input ? second : first).texts[c.changed] = "9";
    call();
    EXPECT_EQ(runs, c.runs) << c.what;
    EXPECT_EQ(first.answers, c.first_asked) << c.what;
    EXPECT_EQ(second.answers, c.second_asked) << c.what;
  }
}

TEST_F(MemoTest, SeveralResultsUnderOneKey) {
  files.texts["a"] = "before";
  run({"a"});
  files.texts["a"] = "after";
  run({"a"});
  EXPECT_EQ(concat.cache.size(), 2u);
  files.texts["a"] = "before";  // back to the first content: reused
  EXPECT_EQ(run({"a"}), "before");
  files.texts["a"] = "after";
  EXPECT_EQ(run({"a"}), "after");
  EXPECT_EQ(concat.runs, 2);
}

TEST_F(MemoTest, AnswerCacheAsksEachQuestionOnce) {
  for (std::string v : {"1", "2", "3", "4", "5"}) {
    files.texts["a"] = v;
    run({"a"});
  }
  files.texts["a"] = "6";  // matches none of the five entries
  files.answers = 0;
  AnswerCache answers;
  run({"a"}, nullptr, &answers);
  EXPECT_EQ(concat.runs, 6);
  EXPECT_EQ(files.answers, 1);  // five validations and the run share one answer
}

// Entries under one key that differ in one answer: a lookup asks the
// question once, however many entries there are.
TEST_F(MemoTest, ManyEntriesUnderOneKeyAskEachQuestionOnce) {
  for (int i = 0; i < 200; ++i) {
    files.texts["a"] = std::to_string(i);
    run({"a", "b"});
  }
  EXPECT_EQ(concat.cache.size(), 200u);
  for (int i : {0, 137, 199}) {
    files.texts["a"] = std::to_string(i);
    files.answers = 0;
    EXPECT_EQ(run({"a", "b"}), std::to_string(i) + "<absent>");
    EXPECT_EQ(files.answers, 2);
  }
  files.texts["a"] = "new";
  files.answers = 0;
  run({"a", "b"});
  EXPECT_EQ(files.answers, 1 + 2);  // the lookup stops at "a"; the run asks both
  EXPECT_EQ(concat.runs, 201);
}

// A body whose second question depends on the first answer: entries go
// apart by what they read, and a question is asked only once the answers
// before it match an entry.
TEST_F(MemoTest, EntriesThatReadDifferentInputsUnderOneKey) {
  Cache cache("test.branch");
  int runs = 0;
  auto pick = [&] {
    Out out = memoized(
        cache, key_of("pick"),
        [&](Tracked<Files> f, TrackedMut<Sink>) -> Out {
          ++runs;
          return read(f, "which") == "b" ? read(f, "b") : read(f, "c");
        },
        Tracked(files), TrackedMut(sink));
    return *out;
  };
  struct Step {
    std::map<std::string, std::string> texts;
    const char* out;
    int runs;     // in total so far
    int answers;  // questions asked by this call
  } steps[] = {
      {{{"which", "b"}, {"b", "1"}, {"c", "2"}}, "1", 1, 2},
      {{{"which", "c"}, {"b", "1"}, {"c", "2"}}, "2", 2, 1 + 2},
      {{{"which", "b"}, {"b", "1"}, {"c", "9"}}, "1", 2, 2},  // "c" is not asked
      {{{"which", "c"}, {"b", "9"}, {"c", "2"}}, "2", 2, 2},
      {{{"which", "c"}, {"b", "1"}, {"c", "3"}}, "3", 3, 2 + 2},
      {{{"which", "d"}, {"b", "1"}, {"c", "3"}}, "3", 4, 1 + 2},
  };
  for (const Step& s : steps) {
    files.texts = s.texts;
    files.answers = 0;
    EXPECT_EQ(pick(), s.out) << s.texts.at("which");
    EXPECT_EQ(runs, s.runs) << s.texts.at("which");
    EXPECT_EQ(files.answers, s.answers) << s.texts.at("which");
  }

  // Dropping some entries of the key keeps the others reachable.
  memo_evict(1);
  files.texts = {{"which", "c"}, {"b", "1"}, {"c", "2"}};
  EXPECT_EQ(pick(), "2");
  memo_evict(1);  // the entry just hit is the only one young enough
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(pick(), "2");
  EXPECT_EQ(runs, 4);
}

// Entries under one key whose questions run long, end part-way along
// another entry's, or go apart inside a long run of single answers: a
// lookup finds the oldest entry whose every recorded question answers the
// same now, asking each question at most once.
TEST_F(MemoTest, TheOldestValidEntryIsFoundWhereverItsQuestionsEnd) {
  Cache cache("test.paths");
  const Hash128 key = key_of("paths");
  auto name = [](int i) { return "f" + std::to_string(i); };
  std::map<std::string, std::string> base;
  for (int i = 0; i < 20; ++i) base[name(i)] = "t" + std::to_string(i);
  // Each entry asked f0..f(n-1) and saw `base` with the changes given.
  struct Stored {
    int asked;
    std::map<std::string, std::string> changed;
  } stored[] = {
      {12, {}},            // 0: longer than a run read at once
      {2, {}},             // 1: ends part-way along 0
      {4, {{"f0", "x"}}},  // 2: apart at the first question
      {20, {}},            // 3: goes on past 0's end
      {6, {{"f5", "y"}}},  // 4: apart inside 0's run
  };
  std::vector<std::map<std::string, std::string>> seen;
  for (int e = 0; e < 5; ++e) {
    Files at;
    at.texts = base;
    for (const auto& [n, t] : stored[e].changed) at.texts[n] = t;
    std::vector<Tracked<Files>::Query> queries;
    for (int i = 0; i < stored[e].asked; ++i)
      queries.push_back({name(i), Tracked<Files>::call_hash(name(i)),
                         TrackTraits<Files>::answer(at, name(i))});
    cache.insert(key, {std::move(queries), {}}, Out(std::to_string(e)));
    std::map<std::string, std::string> asked;
    for (int i = 0; i < stored[e].asked; ++i) asked[name(i)] = at.texts[name(i)];
    seen.push_back(std::move(asked));
  }
  const std::vector<std::map<std::string, std::string>> nows = {
      {},           {{"f5", "y"}}, {{"f1", "z"}}, {{"f0", "x"}},
      {{"f15", "z"}}, {{"f11", "z"}}, {{"f5", "y"}, {"f1", "z"}}, {{"f0", "z"}},
  };
  for (const auto& changes : nows) {
    files.texts = base;
    for (const auto& [n, t] : changes) files.texts[n] = t;
    std::string expected = "miss";
    for (size_t e = 0; e < seen.size() && expected == "miss"; ++e)
      if (std::all_of(seen[e].begin(), seen[e].end(),
                      [&](const auto& p) { return files.read(p.first) == p.second; }))
        expected = std::to_string(e);
    files.answers = 0;
    auto found = cache.find(key, Tracked(files), TrackedMut(sink));
    std::string where;
    for (const auto& [n, t] : changes) where += n + "=" + t + " ";
    EXPECT_EQ(found ? *found->output : "miss", expected) << where;
    EXPECT_LE(files.answers, 20) << where;
  }
}

// A body that asks the same questions again records each once, however
// many it asks.
TEST_F(MemoTest, QuestionsAskedAgainAreRecordedOnce) {
  Cache cache("test.again");
  for (int n : {1, 3, 8, 9, 20}) {
    auto body = [&](Tracked<Files> f, TrackedMut<Sink>) -> Out {
      std::string out;
      for (int round = 0; round < 3; ++round)
        for (int i = 0; i < n; ++i) out += read(f, "f" + std::to_string(i % n));
      return out;
    };
    const Hash128 key = key_of("again" + std::to_string(n));
    (void)memoized(cache, key, body, Tracked(files), TrackedMut(sink));
    auto found = cache.find(key, Tracked(files), TrackedMut(sink));
    ASSERT_TRUE(found) << n;
    EXPECT_EQ(std::get<0>(found->constraints).size(), static_cast<size_t>(n)) << n;
    files.answers = 0;
    (void)memoized(cache, key, body, Tracked(files), TrackedMut(sink));
    EXPECT_EQ(files.answers, n) << n;
  }
}

// A hit passes what it asked on through every recorder of the chain at
// once: each recorder still keeps a question once, in the order it first
// met it, whether it came with the hit or was asked before (past eight
// questions the recorders look them up in a table instead of scanning),
// and whether the batch is copied or handed over, into recorders sized for
// it beforehand or not.
TEST_F(MemoTest, AReplayedHitKeepsEachQuestionOncePerRecorderInOrder) {
  auto names = [](const Tracked<Files>::Constraint& c) {
    std::vector<std::string> out;
    for (const auto& q : c) out.push_back(q.call);
    return out;
  };
  for (auto [taken, reserved] : {std::pair{false, false}, {true, false}, {true, true}})
    for (int n : {1, 8, 9, 30}) {
      SCOPED_TRACE(testing::Message() << "taken " << taken << ", reserved " << reserved);
      Tracked<Files>::Recorder outer_rec(nullptr);
      Tracked<Files>::Recorder inner_rec(&outer_rec);
      const Tracked<Files> outer_handle = Tracked(files).chained(outer_rec);
      read(outer_handle, "f" + std::to_string(n - 1));
      Tracked<Files>::Constraint hit;
      std::vector<std::string> in_order;
      for (int round = 0; round < 2; ++round)
        for (int i = 0; i < n; ++i) {
          const std::string name = "f" + std::to_string(i);
          hit.push_back(
              {name, Tracked<Files>::call_hash(name), TrackTraits<Files>::answer(files, name)});
          if (round == 0) in_order.push_back(name);
        }
      if (reserved) inner_rec.reserve_more(hit.size());
      if (taken)
        Tracked(files).chained(inner_rec).replay_taken(std::move(hit));
      else
        Tracked(files).chained(inner_rec).replay(hit);
      read(Tracked(files).chained(inner_rec), "f0");
      EXPECT_EQ(names(inner_rec.take()), in_order) << n;
      std::vector<std::string> outer_order{"f" + std::to_string(n - 1)};
      for (int i = 0; i + 1 < n; ++i) outer_order.push_back("f" + std::to_string(i));
      EXPECT_EQ(names(outer_rec.take()), outer_order) << n;
    }
}

// A question noted as answered is neither kept nor passed on, asked or
// replayed; the others are, in order, and an outer recorder not told of it
// keeps it when asked itself.
TEST_F(MemoTest, AQuestionNotedAsAnsweredIsNotKeptOrPassedOn) {
  auto names = [](const Tracked<Files>::Constraint& c) {
    std::vector<std::string> out;
    for (const auto& q : c) out.push_back(q.call);
    return out;
  };
  Tracked<Files>::Recorder outer_rec(nullptr);
  Tracked<Files>::Recorder inner_rec(&outer_rec);
  inner_rec.note_answered(Tracked<Files>::call_hash("lib"));
  const Tracked<Files> inner = Tracked(files).chained(inner_rec);
  read(inner, "a");
  read(inner, "lib");
  inner.replay({{"lib", Tracked<Files>::call_hash("lib"), TrackTraits<Files>::answer(files, "lib")},
                {"b", Tracked<Files>::call_hash("b"), TrackTraits<Files>::answer(files, "b")}});
  EXPECT_EQ(names(inner_rec.take()), (std::vector<std::string>{"a", "b"}));
  read(Tracked(files).chained(outer_rec), "lib");
  EXPECT_EQ(names(outer_rec.take()), (std::vector<std::string>{"a", "b", "lib"}));
}

// A handle told the answer of one question answers it from that, in the
// body, in a nested call's chained handle and in a hit's validation, and
// asks the input only the others; an entry recorded under another known
// answer is not reused.
TEST_F(MemoTest, AKnownAnswerIsUsedForItsQuestionOnly) {
  files.texts = {{"a", "x"}, {"b", "y"}};
  const Hash128 a_call = Tracked<Files>::call_hash("a");
  const Hash128 a_now = TrackTraits<Files>::answer(files, "a");
  const Hash128 other = key_of("another answer");
  files.answers = 0;
  auto with_a = [&](Hash128 answer) { return Tracked(files).with_known_answer(a_call, answer); };

  EXPECT_EQ(run_known(with_a(a_now)), "xxy");
  EXPECT_EQ(files.answers, 1);  // "b" alone, asked by the inner call
  auto found = outer.find(key_of("known"), with_a(a_now), TrackedMut(sink));
  ASSERT_TRUE(found);
  ASSERT_EQ(std::get<0>(found->constraints).size(), 2u);
  EXPECT_EQ(std::get<0>(found->constraints)[0].answer, a_now);

  files.answers = 0;
  EXPECT_EQ(run_known(with_a(a_now)), "xxy");
  EXPECT_EQ(files.answers, 1);  // the hit validates "b" alone
  EXPECT_EQ(outer_runs, 1);
  EXPECT_EQ(run_known(with_a(other)), "xxy");
  EXPECT_EQ(outer_runs, 2);
}

// Outer reads nothing itself; inner reads "x". The outer entry must still
// depend on "x" and replay the inner warning, whether the inner call ran or
// hit the cache.
TEST_F(MemoTest, NestedCallsPropagateQuestionsAndWrites) {
  Concat inner;
  MemoCache<Out, Tracked<Files>, TrackedMut<Sink>> outer_cache("test.outer");
  int outer_runs = 0;
  auto outer = [&](std::string key, Sink& into) {
    Out out = memoized(
        outer_cache, key_of(key),
        [&](Tracked<Files> f, TrackedMut<Sink> s) -> Out {
          ++outer_runs;
          LW_TRY(std::string text, inner({"x"}, f, s));
          return "<" + text + ">";
        },
        Tracked(files), TrackedMut(into));
    return *out;
  };
  files.texts["x"] = "1";
  EXPECT_EQ(outer("k1", sink), "<1>");  // inner runs
  EXPECT_EQ(outer("k2", sink), "<1>");  // inner hits
  EXPECT_EQ(inner.runs, 1);
  EXPECT_EQ(outer_runs, 2);

  Sink replayed;
  EXPECT_EQ(outer("k2", replayed), "<1>");
  EXPECT_EQ(outer_runs, 2);
  EXPECT_EQ(replayed.warnings, (std::vector<std::string>{"read x"}));

  files.texts["x"] = "2";
  EXPECT_EQ(outer("k1", sink), "<2>");
  EXPECT_EQ(outer("k2", sink), "<2>");
  EXPECT_EQ(outer_runs, 4);
  EXPECT_EQ(inner.runs, 2);
}

TEST_F(MemoTest, EvictionDropsByAgeAndHitsResetAge) {
  files.texts = {{"a", "1"}, {"b", "2"}};
  run({"a"});
  run({"b"});
  memo_evict(1);  // both age 1: kept
  EXPECT_EQ(concat.cache.size(), 2u);
  run({"a"});     // hit: age back to 0
  memo_evict(1);  // a: 1, b: 2 -> dropped
  EXPECT_EQ(concat.cache.size(), 1u);
  run({"a"});
  EXPECT_EQ(concat.runs, 2);
  run({"b"});
  EXPECT_EQ(concat.runs, 3);
  EXPECT_GE(memo_entry_count(), 2u);
  memo_evict(0);
  EXPECT_EQ(memo_entry_count(), 0u);
}

// A cache that tracks nothing: the key alone decides, the first entry
// stored under it answers, and a hit resets its age.
TEST_F(MemoTest, ACacheTrackingNothingAnswersByKeyAlone) {
  MemoCache<std::string> cache("test.untracked");
  int runs = 0;
  auto get = [&](std::string_view k) {
    return memoized(cache, key_of(k), [&]() -> std::string {
      ++runs;
      return "v" + std::to_string(runs);
    });
  };
  EXPECT_EQ(get("a"), "v1");
  EXPECT_EQ(get("a"), "v1");
  EXPECT_EQ(get("b"), "v2");
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(cache.find(key_of("c")), nullptr);

  cache.insert(key_of("a"), {}, "later");
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find(key_of("a"))->output, "v1");  // the oldest entry answers

  memo_evict(1);
  EXPECT_EQ(get("b"), "v2");  // hit: age back to 0
  memo_evict(1);              // both of "a" are 2 runs old, "b" 1
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(get("a"), "v3");
}

// A miss stores a new key without a second lookup; when another thread
// stored the key in between, the entry joins the entries already there.
TEST_F(MemoTest, AStoreForAKeyStoredMeanwhileJoinsItsEntries) {
  MemoCache<std::string> cache("test.raced");
  bool stored = true;
  EXPECT_EQ(cache.find(key_of("a"), stored), nullptr);
  EXPECT_FALSE(stored);
  cache.insert(key_of("a"), {}, "first");  // the other thread's store
  cache.insert_new(key_of("a"), {}, "second");
  cache.insert_new(key_of("b"), {}, "fresh");
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find(key_of("a"), stored)->output, "first");
  EXPECT_TRUE(stored);
  EXPECT_EQ(cache.find(key_of("b"))->output, "fresh");
  memo_evict(0);
  EXPECT_EQ(cache.size(), 0u);
}

// Two caches under one name count as one line; each stored entry counts.
TEST_F(MemoTest, EntryCountsAreByCacheName) {
  Concat twin;
  files.texts = {{"a", "1"}, {"b", "2"}};
  run({"a"});
  run({"b"});
  run({"a"});  // a hit stores nothing
  ASSERT_TRUE(twin({"a"}, Tracked(files), TrackedMut(sink)));
  EXPECT_EQ(memo_entry_counts().at("test.concat"), 3u);
  memo_evict(0);
  EXPECT_EQ(memo_entry_counts().at("test.concat"), 0u);
}

// Keys spread over the cache's parts: each part must count its entries and
// age them by its own oldest stamp.
TEST_F(MemoTest, ManyKeysAreCountedAndAgedWhereverTheyAreStored) {
  constexpr int kKeys = 200;
  for (int i = 0; i < kKeys; ++i) files.texts["k" + std::to_string(i)] = std::to_string(i);
  for (int i = 0; i < kKeys; ++i) run({"k" + std::to_string(i)});
  EXPECT_EQ(concat.cache.size(), static_cast<size_t>(kKeys));
  memo_evict(1);
  EXPECT_EQ(concat.cache.size(), static_cast<size_t>(kKeys));
  for (int i = 0; i < kKeys; i += 2) run({"k" + std::to_string(i)});  // hits
  EXPECT_EQ(concat.runs, kKeys);
  memo_evict(1);  // the odd keys, not hit since, are dropped
  EXPECT_EQ(concat.cache.size(), static_cast<size_t>(kKeys / 2));
  for (int i = 0; i < kKeys; ++i) EXPECT_EQ(run({"k" + std::to_string(i)}), std::to_string(i));
  EXPECT_EQ(concat.runs, kKeys + kKeys / 2);
}

// Ageing skips a cache while no entry can be too old, so the skip must
// still see entries that grow old without a hit, and a walk must only
// lower the bound to the entries it keeps.
TEST_F(MemoTest, AgeingDropsEachEntryAfterItsLastHitWhateverTheSkips) {
  files.texts = {{"a", "1"}, {"b", "2"}};
  struct Step {
    const char* hit;  // run before ageing, or none
    std::size_t size_after;
  };
  const Step steps[] = {
      {nullptr, 1},  // b 1 run old
      {"a", 2},      // a stored: a 1, b 2
      {nullptr, 1},  // a 2, b 3: b dropped
      {"a", 1},      // hit: a 1
      {nullptr, 1},  // a 2
      {nullptr, 0},  // a 3: dropped
      {"b", 1},      // b stored again into the empty cache
      {nullptr, 1},
      {nullptr, 0},
  };
  run({"b"});
  for (const Step& s : steps) {
    if (s.hit) run({s.hit});
    memo_evict(2);
    EXPECT_EQ(concat.cache.size(), s.size_after) << (s.hit ? s.hit : "-");
  }
  EXPECT_EQ(concat.runs, 3);
}

// The background walk drops what memo_evict would, counted from the run
// each request started; a hit made before the walk keeps its entry.
TEST_F(MemoTest, AgeingInTheBackgroundDropsWhatMemoEvictWould) {
  files.texts = {{"a", "1"}, {"b", "2"}};
  run({"a"});
  run({"b"});
  memo_evict_in_background(1);
  memo_wait_for_ageing();
  EXPECT_EQ(concat.cache.size(), 2u);
  run({"a"});
  memo_evict_in_background(1);  // a 1, b 2: b dropped
  memo_wait_for_ageing();
  EXPECT_EQ(concat.cache.size(), 1u);
  // Requests that come together are one walk with the smallest age.
  memo_evict_in_background(5);
  memo_evict_in_background(0);
  memo_wait_for_ageing();
  EXPECT_EQ(concat.cache.size(), 0u);
  // memo_evict waits for a walk in progress, so it always sees it done.
  run({"a"});
  memo_evict_in_background(0);
  memo_evict(5);
  EXPECT_EQ(concat.cache.size(), 0u);
  EXPECT_EQ(concat.runs, 3);
}

// What a run that ages hands over waits for the next walk (or for
// memo_evict, or for a full queue) and is then dropped in the order given,
// off the caller's thread unless memo_evict drops it; with no such run no
// walk is coming, and the caller drops it at once.
TEST_F(MemoTest, ReleasesInTheBackgroundWaitForAWalkAndAreDroppedInOrder) {
  struct Drops {
    std::mutex mutex;
    std::vector<int> order;
    bool on_caller = false;
  };
  struct Held {
    Drops* drops;
    int n;
    std::thread::id caller;
    Held(Drops* d, int i, std::thread::id c) : drops(d), n(i), caller(c) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
      std::lock_guard lock(drops->mutex);
      drops->order.push_back(n);
      drops->on_caller |= std::this_thread::get_id() == caller;
    }
  };
  const std::thread::id caller = std::this_thread::get_id();
  enum class Then { Wait, Walk, Evict };
  struct Case {
    const char* name;
    int handed;
    Then then;
    size_t least_dropped, most_dropped;  // before the last walk
    bool on_caller;
    bool in_ageing_run = true;
  };
  const Case cases[] = {
      {"no walk", 3, Then::Wait, 0, 0, false},
      {"a walk", 3, Then::Walk, 3, 3, false},
      {"a full queue", 20, Then::Wait, 13, 20, false},
      {"memo_evict", 3, Then::Evict, 3, 3, true},
      {"no run that ages", 3, Then::Wait, 3, 3, true, false},
  };
  files.texts = {{"a", "1"}};
  for (const Case& c : cases) {
    Drops drops;
    run({"a"});
    {
      std::optional<ReleasesAwaitWalk> ageing_run;
      if (c.in_ageing_run) {
        ageing_run.emplace();
        ReleasesAwaitWalk nested;  // leaving an inner mark keeps the outer one
      }
      for (int n = 0; n < c.handed; ++n)
        memo_release_in_background(std::make_shared<Held>(&drops, n, caller));
    }
    memo_release_in_background(nullptr);  // nothing to drop
    if (c.then == Then::Walk) memo_evict_in_background(0);
    if (c.then == Then::Evict) memo_evict(5);
    memo_wait_for_ageing();
    std::vector<int> all(static_cast<size_t>(c.handed));
    for (int n = 0; n < c.handed; ++n) all[static_cast<size_t>(n)] = n;
    {
      std::lock_guard lock(drops.mutex);
      EXPECT_GE(drops.order.size(), c.least_dropped) << c.name;
      EXPECT_LE(drops.order.size(), c.most_dropped) << c.name;
      EXPECT_TRUE(std::equal(drops.order.begin(), drops.order.end(), all.begin())) << c.name;
      EXPECT_EQ(drops.on_caller, c.on_caller) << c.name;
    }
    EXPECT_EQ(concat.cache.size(), c.then == Then::Walk ? 0u : 1u) << c.name;
    memo_evict_in_background(5);  // the rest goes with this walk
    memo_wait_for_ageing();
    std::lock_guard lock(drops.mutex);
    EXPECT_EQ(drops.order, all) << c.name;
  }
}

// Caches may be made and destroyed while a background walk is on its way (a
// worker's first call, a static cache at exit): a cache is on the walk's list
// only while its shards exist, so the walk never reaches one half built or
// half destroyed (which aborts with "pure virtual method called").
TEST_F(MemoTest, ACacheMadeOrDestroyedDuringABackgroundWalkIsNotVisitedHalfBuilt) {
  files.texts = {{"a", "1"}, {"b", "2"}};
  std::atomic<bool> done{false};
  std::thread requests([&] {
    while (!done.load()) memo_evict_in_background(0);
  });
  for (int i = 0; i < 300; ++i) {
    auto own = std::make_unique<Concat>();
    Sink s;
    (void)(*own)({"a", i % 2 ? "b" : "a"}, Tracked(files), TrackedMut(s));
    own.reset();
  }
  done = true;
  requests.join();
  memo_wait_for_ageing();
}

TEST_F(MemoTest, SwitchedOffEveryCallRuns) {
  files.texts["a"] = "1";
  set_memoization_enabled(false);
  run({"a"});
  run({"a"});
  EXPECT_EQ(concat.runs, 2);
  EXPECT_EQ(concat.cache.size(), 0u);
  EXPECT_EQ(sink.warnings.size(), 2u);
}

// Eight threads share one input and cache; each has its own sink. Run under
// the tsan preset as well.
TEST_F(MemoTest, ThreadsMixLookupsInsertsAndEviction) {
  for (int i = 0; i < 16; ++i) files.texts["f" + std::to_string(i)] = std::to_string(i * i);
  AnswerCache answers;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        int a = (i * 7 + t) % 16, b = (i + t * 3) % 16;
        Sink own;
        std::string out = run({"f" + std::to_string(a), "f" + std::to_string(b)}, &own, &answers);
        if (out != std::to_string(a * a) + std::to_string(b * b) || own.warnings.size() != 2)
          ++wrong;
        if (t == 0 && i % 50 == 49) memo_evict(2);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(concat.runs, 8 * 300);
}

}  // namespace
}  // namespace orvel::utils
