// Memoization keyed by tracked inputs.
//
// A memoized function computes a 128-bit key from its hashed arguments and
// passes its other inputs as handles:
//   Tracked<T>     an input that is only asked questions. Each distinct
//                  question is recorded with the hash of its answer.
//   TrackedMut<S>  a sink that is only written to. Each write is applied at
//                  once and recorded, so a cache hit can make it again.
// A stored entry is reused when its key is equal and every question it
// recorded gives the same answer hash on the current inputs; its writes are
// then made again on the current sinks. Several entries may share a key.
// The entries of one key are indexed by their questions: entries that asked
// the same questions and got the same answers share a path, so a lookup
// asks each question on that path once and follows the answer it gets,
// whatever the number of entries (a question is asked only when every one
// before it on the path answered as some entry recorded).
// Inner memoized calls pass what they record (and what a hit re-validates or
// replays) to the recorders of the handles their caller gave, so an outer
// entry depends on everything its inner calls read.
//
// What a tracked type must provide, by specialising TrackTraits:
//   template <> struct orvel::utils::TrackTraits<Files> {
//     using Call = FileQuestion;                               // copyable
//     static void hash_call(Hasher&, const Call&);            // identity of a question
//     static Hash128 answer(const Files&, const Call&);       // hash of its answer now
//   };
//   template <> struct orvel::utils::TrackTraits<Sink> {
//     using Write = Warning;                                   // copyable
//     static void apply(Sink&, const Write&);
//   };
//
// Use:
//   Result<Frame, Errors> lay_out(Tracked<Files> files, TrackedMut<Sink> sink, const Content& c) {
//     static MemoCache<Result<Frame, Errors>, Tracked<Files>, TrackedMut<Sink>> cache("lay_out");
//     Hash128 key = hash128([&](Hasher& h) { hash_content(h, c); });
//     return memoized(cache, key, [&](Tracked<Files> f, TrackedMut<Sink> s) { ... }, files, sink);
//   }
// Failures are results like any other (return a Result) and are cached.
//
// Concurrency: each cache is split by key into shards, each behind its own
// reader-writer lock (memo_lock.h), held only to find the entries of a key
// and to insert one; validation and the body run with no lock held, so bodies may re-enter
// the same cache. Two threads that miss on one key both compute and both
// store. A key's entries are only ever added to (ageing replaces a key's
// index whole), and an entry never changes once stored, so a lookup reads
// a key's count of entries and its oldest one with no lock: stored before
// the count is published, they are seen whole. A lookup that meets a store
// under its key finds as if it came first.
//
// Lifetime: every cache registers itself; memo_evict(max_age) ages every
// entry of every cache by one and drops those older than max_age (a hit
// resets an entry's age). Ages are counted in runs: each call of memo_evict
// starts a run, and an entry keeps the run it was stored or last hit in, so
// ageing a cache whose entries are all young enough is one step, not a walk.
// set_memoization_enabled(false) makes every call run its body (for tests).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orvel-utils/hash.h"
#include "orvel-utils/hash128_map.h"
#include "orvel-utils/inline_vec.h"
#include "orvel-utils/memo_key_table.h"
#include "orvel-utils/memo_lock.h"

namespace orvel::utils {

template <class T>
struct TrackTraits;

// Answers already computed for one input, shared by every handle made from
// it; validating many entries then asks each distinct question once. Valid
// only while the input does not change (make one per compile, say).
class AnswerCache {
 public:
  template <class Compute>
  Hash128 get_or_compute(Hash128 call, Compute&& compute) {
    {
      std::shared_lock lock(mutex_);
      if (auto it = answers_.find(call); it != answers_.end()) return it->second;
    }
    Hash128 answer = compute();
    std::unique_lock lock(mutex_);
    answers_.emplace(call, answer);
    return answer;
  }
  std::size_t size() const {
    std::shared_lock lock(mutex_);
    return answers_.size();
  }

 private:
  mutable MemoSharedMutex mutex_;
  std::unordered_map<Hash128, Hash128> answers_;
};

namespace memo_detail {

// The number of memo_evict calls so far: the run that hits and stores now
// stamp on entries.
inline std::atomic<std::size_t> g_run{0};
inline std::size_t current_run() noexcept { return g_run.load(std::memory_order_relaxed); }
// Runs since `stamp`; zero for a stamp taken after the caller read `now`.
inline std::size_t runs_since(std::size_t stamp, std::size_t now) noexcept {
  return now > stamp ? now - stamp : 0;
}

// What one run of a memoized body recorded on one handle. Items are passed
// to the outer recorder (the caller's) as they come; with a key, only the
// first item of each key is kept.
template <class Item>
class ChainedRecorder {
 public:
  explicit ChainedRecorder(ChainedRecorder* outer) : outer_(outer) {}
  void add(const Item& item, const Hash128* once_key = nullptr) {
    std::lock_guard lock(mutex_);
    if (once_key && !first_time(*once_key)) return;
    list_.push_back(item);
    if (outer_) outer_->add(item, once_key);
  }
  // As add for each item in order, with `key_of(item)` for its key, under
  // one lock per recorder: a memo hit passes on every item it recorded,
  // and taking the locks of the whole chain per item was most of that.
  template <class KeyOf>
  void add_all(std::span<const Item> items, KeyOf key_of) {
    add_batch(items, key_of);
  }
  // As add_all, taking the items: a caller done with its batch spares the
  // copy this level would make (the outer ones still copy theirs).
  template <class KeyOf>
  void add_all_taken(std::vector<Item>&& items, KeyOf key_of) {
    add_batch(std::span<Item>(items), key_of);
  }
  // Room for `n` more items, and as many new keys, here and outward: for a
  // caller about to pass on batches whose total it knows, so that neither
  // the list nor the table of seen keys grows step by step on the way.
  void reserve_more(std::size_t n) {
    {
      std::lock_guard lock(mutex_);
      list_.reserve(list_.size() + n);
      // The few keys scanned in place move into the table once it is used.
      seen_.reserve(seen_.size() + few_seen_.size() + n);
    }
    if (outer_) outer_->reserve_more(n);
  }
  // Treats the question keyed `key` as asked already: it is neither kept
  // nor passed on. For a run whose memo key holds that question's answer
  // and whose caller asked it of the outer handle when it made the key.
  void note_answered(const Hash128& key) {
    std::lock_guard lock(mutex_);
    (void)first_time(key);
  }
  std::vector<Item> take() {
    std::lock_guard lock(mutex_);
    return std::move(list_);
  }
  // For the run's own end: the body has returned, and every thread it
  // recorded through was joined before that, so nothing adds any more.
  std::vector<Item> take_finished() noexcept { return std::move(list_); }

 private:
  // add_all's body; the items are copied, or moved when they are not const.
  template <class T, class KeyOf>
  void add_batch(std::span<T> items, KeyOf key_of) {
    if (items.empty()) return;
    std::lock_guard lock(mutex_);
    const std::size_t from = list_.size();
    // Room for the whole batch at once (a hit passes on all its entry
    // recorded): growing item by item moved every item held each time.
    // Geometric, so that many small batches still grow rarely. (The seen
    // keys are not sized so: a batch is mostly keys seen already, and
    // sizing for all of them rehashed the table more often.)
    if (list_.size() + items.size() > list_.capacity())
      list_.reserve(std::max(list_.size() + items.size(), 2 * list_.capacity()));
    for (T& item : items) {
      const Hash128* key = key_of(item);
      if (key && !first_time(*key)) continue;
      if constexpr (std::is_const_v<T>)
        list_.push_back(item);
      else
        list_.push_back(std::move(item));
    }
    // The new ones stand together at the end, where nothing moves them
    // while the lock is held.
    if (outer_) outer_->add_all(std::span<const Item>(list_.data() + from, list_.size() - from), key_of);
  }

  // Whether `key` is new, noting it. Most bodies ask a handle a few
  // questions, whose keys are scanned in place; past those, the map.
  bool first_time(Hash128 key) {
    if (seen_.empty()) {
      for (const Hash128& k : few_seen_)
        if (k == key) return false;
      if (few_seen_.size() < kFewSeen) {
        few_seen_.push_back(key);
        return true;
      }
      for (const Hash128& k : few_seen_) seen_.try_emplace(k, true);
    }
    return seen_.try_emplace(key, true).second;
  }

  static constexpr std::size_t kFewSeen = 8;
  std::mutex mutex_;
  std::vector<Item> list_;
  InlineVec<Hash128, kFewSeen> few_seen_;
  Hash128Map<bool> seen_;  // open addressing: one allocation per growth, not per key
  ChainedRecorder* outer_;
};

}  // namespace memo_detail

template <class T>
class Tracked {
 public:
  using Traits = TrackTraits<T>;
  using Call = typename Traits::Call;
  struct Query {
    Call call;
    Hash128 call_hash;
    Hash128 answer;
  };
  using Constraint = std::vector<Query>;

  // Keeps each distinct question once and passes new ones outward.
  using Recorder = memo_detail::ChainedRecorder<Query>;

  explicit Tracked(const T& input, AnswerCache* answers = nullptr,
                   Recorder* recorder = nullptr) noexcept
      : input_(&input), answers_(answers), recorder_(recorder) {}

  // The same input, with the answer to the question hashing to `call`
  // already known (a caller that hashed it into its key, say): that
  // question is answered from it, here and in every chained handle.
  Tracked with_known_answer(Hash128 call, Hash128 answer) const noexcept {
    Tracked t = *this;
    t.known_ = Known{call, answer};
    return t;
  }

  // The input itself; reads through it are not recorded.
  const T& get() const noexcept { return *input_; }
  Recorder* recorder() const noexcept { return recorder_; }

  // Notes that `call` was asked and answered with a result hashing to `answer`.
  void record(const Call& call, Hash128 answer) const {
    if (recorder_) {
      Query q{call, call_hash(call), answer};
      recorder_->add(q, &q.call_hash);
    }
  }
  // Asks `call` through TrackTraits<T>::answer, records it, returns the hash.
  Hash128 ask(const Call& call) const {
    Hash128 ch = call_hash(call);
    Hash128 answer = answer_of(call, ch);
    if (recorder_) recorder_->add(Query{call, ch, answer}, &ch);
    return answer;
  }

  // Memo machinery.
  Tracked chained(Recorder& r) const noexcept {
    Tracked t = *this;
    t.recorder_ = &r;
    return t;
  }
  // The answer a recorded question gets now.
  Hash128 answer_now(const Query& q) const { return answer_of(q.call, q.call_hash); }
  bool validate(const Constraint& c) const {
    for (const Query& q : c)
      if (answer_of(q.call, q.call_hash) != q.answer) return false;
    return true;
  }
  void replay(const Constraint& c) const {
    if (recorder_) recorder_->add_all(c, [](const Query& q) { return &q.call_hash; });
  }
  // As replay, for a caller that has no further use for `c`.
  void replay_taken(Constraint&& c) const {
    if (recorder_) recorder_->add_all_taken(std::move(c), [](const Query& q) { return &q.call_hash; });
  }

  static Hash128 call_hash(const Call& call) {
    Hasher h;
    Traits::hash_call(h, call);
    return h.finish();
  }

 private:
  Hash128 answer_of(const Call& call, Hash128 ch) const {
    if (known_ && known_->call == ch) return known_->answer;
    if (!answers_) return Traits::answer(*input_, call);
    return answers_->get_or_compute(ch, [&] { return Traits::answer(*input_, call); });
  }

  struct Known {
    Hash128 call;
    Hash128 answer;
  };
  const T* input_;
  AnswerCache* answers_;
  Recorder* recorder_;
  std::optional<Known> known_;
};

template <class S>
class TrackedMut {
 public:
  using Traits = TrackTraits<S>;
  using Write = typename Traits::Write;
  using Constraint = std::vector<Write>;

  // Keeps every write in order and passes each outward.
  using Recorder = memo_detail::ChainedRecorder<Write>;

  explicit TrackedMut(S& sink, Recorder* recorder = nullptr) noexcept
      : sink_(&sink), recorder_(recorder) {}

  S& get() const noexcept { return *sink_; }
  Recorder* recorder() const noexcept { return recorder_; }

  // Applies the write to the sink and records it.
  void write(const Write& w) const {
    Traits::apply(*sink_, w);
    if (recorder_) recorder_->add(w);
  }

  // Memo machinery.
  TrackedMut chained(Recorder& r) const noexcept { return TrackedMut(*sink_, &r); }
  bool validate(const Constraint&) const noexcept { return true; }
  void replay(const Constraint& c) const {
    for (const Write& w : c) Traits::apply(*sink_, w);
    if (recorder_) recorder_->add_all(c, [](const Write&) -> const Hash128* { return nullptr; });
  }

 private:
  S* sink_;
  Recorder* recorder_;
};

// The registry's view of a cache.
class MemoCacheBase {
 public:
  explicit MemoCacheBase(std::string name);
  virtual ~MemoCacheBase();
  MemoCacheBase(const MemoCacheBase&) = delete;
  MemoCacheBase& operator=(const MemoCacheBase&) = delete;

  const std::string& name() const noexcept { return name_; }
  virtual std::size_t size() const = 0;
  virtual void evict(std::size_t max_age) = 0;

 protected:
  // The derived cache joins the registry in its constructor's body and leaves
  // it first thing in its destructor: outside those bounds its shards do not
  // exist and `size`/`evict` are pure, while an ageing walk (the background
  // one runs at any time, even during exit) may reach any registered cache.
  // Leaving waits for a walk in progress; it is idempotent.
  void join_registry();
  void leave_registry() noexcept;

 private:
  std::string name_;
};

// Ages every entry of every cache and drops those older than max_age
// (memo_evict(0) empties them all).
void memo_evict(std::size_t max_age);
// Total entries over all caches.
std::size_t memo_entry_count();
void set_memoization_enabled(bool enabled);
bool memoization_enabled() noexcept;

template <class Out, class... Handles>
class MemoCache final : public MemoCacheBase {
 public:
  struct Entry {
    // The recorded calls are moved in once, not passed on by value.
    Entry(std::tuple<typename Handles::Constraint...>&& c, Out o)
        : constraints(std::move(c)), output(std::move(o)) {}
    std::tuple<typename Handles::Constraint...> constraints;
    Out output;
    // The run the entry was stored or last hit in.
    mutable std::atomic<std::size_t> last_run{memo_detail::current_run()};
  };
  using EntryPtr = std::shared_ptr<const Entry>;

  explicit MemoCache(std::string name) : MemoCacheBase(std::move(name)) { join_registry(); }
  ~MemoCache() override { leave_registry(); }

  std::size_t size() const override {
    std::size_t n = 0;
    for (const Shard& shard : shards_) {
      std::shared_lock lock(shard.mutex);
      n += shard.count;
    }
    return n;
  }

  void evict(std::size_t max_age) override {
    for (Shard& shard : shards_) evict_shard(shard, max_age);
  }

  // The first entry under `key` whose recorded questions all answer the same
  // now; its age is reset.
  EntryPtr find(Hash128 key, const Handles&... handles) const {
    bool stored = false;
    return find(key, stored, handles...);
  }
  // As above; `stored` tells whether the key had entries at all, so that a
  // miss on a new key can store without looking it up again.
  EntryPtr find(Hash128 key, bool& stored, const Handles&... handles) const {
    std::shared_ptr<KeyIndex> index;
    {
      const Shard& shard = shard_of(key);
      std::shared_lock lock(shard.mutex);
      const std::shared_ptr<KeyIndex>* it = shard.map.find(key);
      stored = it != nullptr;
      if (!stored) return nullptr;
      index = *it;
    }
    const Entry* found = nullptr;
    // Read with no lock: see KeyIndex::count.
    const std::size_t count = index->count.load(std::memory_order_acquire);
    if constexpr (sizeof...(Handles) == 0) {
      // Nothing tracked, so nothing to ask: the oldest entry answers.
      if (count != 0) found = index->first.load(std::memory_order_relaxed);
    } else {
      // Most keys hold one entry, whose path through the index is its own
      // questions in their order: asked straight from the entry, they stop
      // where the walk would, without the walk's reads of the tree.
      const Entry* only = count == 1 ? index->first.load(std::memory_order_relaxed) : nullptr;
      if (only)
        found = answers_hold(*only, std::index_sequence_for<Handles...>{}, handles...) ? only
                                                                                      : nullptr;
      else
        found = find_in(*index, std::tuple<const Handles&...>(handles...));
    }
    if (!found) return nullptr;
    // Written only when it changes: a hit in every pass of a run would
    // otherwise bounce the entry's cache line between the workers.
    const std::size_t now = memo_detail::current_run();
    if (found->last_run.load(std::memory_order_relaxed) != now)
      found->last_run.store(now, std::memory_order_relaxed);
    // The index keeps its entries, so holding it holds the entry: one count
    // for the whole lookup instead of one per entry passed on the way. (An
    // index that ageing replaced meanwhile lives until the entry is let go.)
    return EntryPtr(std::move(index), found);
  }

  // Both give the stored entry, so a caller may read its output there
  // rather than keep a copy of its own.
  EntryPtr insert(Hash128 key, std::tuple<typename Handles::Constraint...>&& constraints,
                  Out output) {
    return store(key, std::move(constraints), std::move(output), true);
  }
  // For a key a lookup has just found without entries: its index is made
  // at once. (Another thread may have stored the key since; the entry then
  // joins that index.)
  EntryPtr insert_new(Hash128 key, std::tuple<typename Handles::Constraint...>&& constraints,
                      Out output) {
    return store(key, std::move(constraints), std::move(output), false);
  }

 private:
  EntryPtr store(Hash128 key, std::tuple<typename Handles::Constraint...>&& constraints,
                 Out output, bool look_first) {
    auto e = std::make_shared<const Entry>(std::move(constraints), std::move(output));
    EntryPtr held = e;
    const std::size_t stamp = e->last_run.load(std::memory_order_relaxed);
    Shard& shard = shard_of(key);
    if (look_first) {
      // A key already stored takes the entry under its own index's lock;
      // ageing, which replaces indexes, waits for the shard's.
      std::shared_lock lock(shard.mutex);
      if (std::shared_ptr<KeyIndex>* it = shard.map.find(key)) {
        (*it)->add(std::move(e));
        shard.count.fetch_add(1, std::memory_order_relaxed);
        return held;
      }
    }
    // A new key: its index is built before the lock is taken, so the lock
    // covers only the map's own insertion.
    auto fresh = std::make_shared<KeyIndex>();
    fresh->add(std::move(e), false);
    std::unique_lock lock(shard.mutex);
    auto [it, inserted] = shard.map.try_emplace(key, std::move(fresh));
    // Another thread stored the key meanwhile: `fresh`, left as it was,
    // hands its entry over.
    if (!inserted) (*it)->add(fresh->entries.front());
    if (shard.count.load(std::memory_order_relaxed) == 0)
      shard.oldest_run.store(stamp, std::memory_order_relaxed);
    shard.count.fetch_add(1, std::memory_order_relaxed);
    return held;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // A recorded question: the handle it was asked of and the record (inside
  // the entry that first asked it, which the index keeps alive).
  struct Question {
    std::uint32_t handle;
    Hash128 call;
    const void* query;
    // The node each recorded answer leads to: scanned while few, else
    // looked up by the answer's bits.
    InlineVec<std::pair<Hash128, std::uint32_t>, 1> few;
    Hash128Map<std::uint32_t> many;

    const std::uint32_t* child(Hash128 answer) const {
      if (!many.empty()) return many.find(answer);
      for (const auto& [a, node] : few)
        if (a == answer) return &node;
      return nullptr;
    }
    // The one recorded answer and its node, when there is only one.
    const std::pair<Hash128, std::uint32_t>* only_child() const {
      return many.empty() && few.size() == 1 ? &few.front() : nullptr;
    }
    // The node for `answer`, made by `make` when new.
    template <class Make>
    std::uint32_t child_or(Hash128 answer, Make&& make) {
      if (const std::uint32_t* c = child(answer)) return *c;
      const std::uint32_t node = make();
      if (!many.empty()) {
        many.try_emplace(answer, node);
      } else if (few.size() < kFewChildren) {
        few.emplace_back(answer, node);
      } else {
        for (const auto& [a, n] : few) many.try_emplace(a, n);
        many.try_emplace(answer, node);
        few.clear();
      }
      return node;
    }
  };
  static constexpr std::size_t kFewChildren = 8;
  struct Node {
    // In the node's own body while single, as they mostly are: a stored
    // entry then makes few allocations for its path.
    InlineVec<std::uint32_t, 1> questions;  // asked next by entries through here
    InlineVec<std::uint32_t, 1> ends;       // entries whose questions end here, oldest first
  };
  struct PendingQuestion {
    std::uint32_t question = 0;
    std::uint32_t handle = 0;
    const void* query = nullptr;
  };
  // The questions still to ask in a lookup; rarely more than one.
  class QuestionStack {
   public:
    bool empty() const noexcept { return size_ == 0; }
    void push(const PendingQuestion& q) {
      if (size_ < kInline)
        inline_[size_] = q;
      else
        spill_.push_back(q);
      ++size_;
    }
    PendingQuestion pop() {
      --size_;
      if (size_ < kInline) return inline_[size_];
      PendingQuestion q = spill_.back();
      spill_.pop_back();
      return q;
    }

   private:
    static constexpr std::size_t kInline = 4;
    PendingQuestion inline_[kInline];
    std::vector<PendingQuestion> spill_;
    std::size_t size_ = 0;
  };
  struct Step {
    std::uint32_t handle;
    Hash128 call;
    Hash128 answer;
    const void* query;
  };

  // The entries of one key and the tree of their questions (node 0 is the
  // root), in the order validation asks them: every handle's questions in
  // the order they were recorded, handle by handle.
  struct KeyIndex {
    mutable MemoSharedMutex mutex;
    InlineVec<EntryPtr, 1> entries;  // mostly one: in place
    // The number of entries and the oldest, for a lookup that takes no
    // lock: entries are only ever added, so the oldest never changes once
    // set, and a count read with acquire shows it and every entry's fields
    // as stored. (A lookup that reads one while a second joins finds as if
    // it came first.)
    std::atomic<std::size_t> count{0};
    std::atomic<const Entry*> first{nullptr};
    // None while the key has one entry; a key whose entries asked
    // nothing has only the root, in place.
    InlineVec<Node, 1> nodes;
    std::vector<Question> questions;

    // `published`: other threads may reach the index; one still being
    // built is filled without its lock.
    void add(EntryPtr e, bool published = true) {
      std::unique_lock lock(mutex, std::defer_lock);
      if (published) lock.lock();
      // A lone entry is looked up from its own questions: the tree is made
      // only when a second entry joins it, the first one's path first.
      if (entries.size() == 1) add_path(*entries.front(), 0);
      if (!entries.empty()) add_path(*e, entries.size());
      if (entries.empty()) first.store(e.get(), std::memory_order_relaxed);
      entries.push_back(std::move(e));
      count.store(entries.size(), std::memory_order_release);
    }

    void add_path(const Entry& e, std::size_t end) {
      InlineVec<Step, 8> steps;
      steps_of(e.constraints, steps, std::index_sequence_for<Handles...>{});
      if (nodes.empty()) {  // the first entry's path is the whole tree
        nodes.reserve(steps.size() + 1);
        questions.reserve(steps.size());
        nodes.emplace_back();  // the root, made in its room rather than moved there
      }
      std::uint32_t node = 0;
      for (const Step& s : steps) {
        std::uint32_t question = kNoQuestion;
        for (std::uint32_t q : nodes[node].questions)
          if (questions[q].handle == s.handle && questions[q].call == s.call) question = q;
        if (question == kNoQuestion) {
          question = static_cast<std::uint32_t>(questions.size());
          questions.push_back({s.handle, s.call, s.query, {}, {}});
          nodes[node].questions.push_back(question);
        }
        node = questions[question].child_or(s.answer, [&] {
          nodes.emplace_back();
          return static_cast<std::uint32_t>(nodes.size() - 1);
        });
      }
      nodes[node].ends.push_back(static_cast<std::uint32_t>(end));
    }
  };
  static constexpr std::uint32_t kNoQuestion = static_cast<std::uint32_t>(-1);

  // What a lookup has found so far: the oldest entry whose questions all
  // answered as recorded (held through the index the lookup holds), and
  // the questions still to ask.
  struct Reach {
    std::size_t best = kNone;
    const Entry* found = nullptr;
    QuestionStack todo;

    void take(std::size_t end, const Entry* entry) {
      if (end < best) {
        best = end;
        found = entry;
      }
    }
  };
  // The nodes after a reached one that each follow the single recorded
  // answer of a node's single question, with the oldest entry ending at
  // each: they count as reached as long as their questions answer as
  // recorded.
  struct Run {
    static constexpr std::size_t kMax = 8;
    struct Ahead {  // filled before it is read
      std::uint32_t handle;
      const void* query;
      Hash128 answer;
      std::size_t end;
      const Entry* entry;
    };
    Ahead steps[kMax];
    std::size_t size = 0;
    // The last node of the run, when it has questions of its own to ask
    // once every step answered as recorded.
    std::optional<std::uint32_t> open_end;
  };

  // Under the index's lock: `node` is reached; reads the run after it.
  static void read_run(const KeyIndex& index, std::uint32_t node, Run& run, Reach& reach) {
    auto oldest_end = [&](const Node& n) { return n.ends.empty() ? kNone : n.ends.front(); };
    const Node* at = &index.nodes[node];
    if (const std::size_t end = oldest_end(*at); end != kNone)
      reach.take(end, index.entries[end].get());
    run.size = 0;
    run.open_end.reset();
    while (run.size < Run::kMax && at->questions.size() == 1) {
      const Question& q = index.questions[at->questions.front()];
      const std::pair<Hash128, std::uint32_t>* only = q.only_child();
      if (!only) break;
      typename Run::Ahead& step = run.steps[run.size++];
      step.handle = q.handle;
      step.query = q.query;
      step.answer = only->first;
      at = &index.nodes[only->second];
      node = only->second;
      step.end = oldest_end(*at);
      step.entry = step.end == kNone ? nullptr : index.entries[step.end].get();
    }
    if (at->questions.empty()) return;
    if (run.size == 0) {
      for (std::uint32_t q : at->questions)
        reach.todo.push({q, index.questions[q].handle, index.questions[q].query});
    } else {
      run.open_end = node;
    }
  }

  // Asks a run's questions with no lock held (an answer may lay out, and so
  // re-enter this cache) while they answer as recorded.
  template <class HandleRefs>
  static void follow(const KeyIndex& index, Run& run, Reach& reach, const HandleRefs& hs) {
    for (std::size_t i = 0; i < run.size; ++i) {
      typename Run::Ahead& step = run.steps[i];
      if (ask_step(step.handle, step.query, hs) != step.answer) return;
      if (step.end != kNone) reach.take(step.end, step.entry);
    }
    if (!run.open_end) return;
    std::shared_lock lock(index.mutex);
    for (std::uint32_t q : index.nodes[*run.open_end].questions)
      reach.todo.push({q, index.questions[q].handle, index.questions[q].query});
  }

  // The oldest entry of the key's index whose questions all answer as
  // recorded, or null.
  template <class HandleRefs>
  static const Entry* find_in(const KeyIndex& index, const HandleRefs& hs) {
    // Walks every node whose questions so far answer as recorded: mostly
    // one path, with a second question at a node only where entries went
    // apart by reading different inputs. The nodes ahead that have one
    // question with one recorded answer each are read under one lock and
    // asked after it; a branching node takes the lock again per question.
    Reach reach;
    Run run;
    {
      std::shared_lock lock(index.mutex);
      read_run(index, 0, run, reach);
    }
    follow(index, run, reach, hs);
    while (!reach.todo.empty()) {
      const PendingQuestion q = reach.todo.pop();
      // Asked with no lock held: an answer may lay out, and so re-enter
      // this cache.
      const Hash128 answer = ask_step(q.handle, q.query, hs);
      {
        std::shared_lock lock(index.mutex);
        const std::uint32_t* child = index.questions[q.question].child(answer);
        if (!child) continue;
        read_run(index, *child, run, reach);
      }
      follow(index, run, reach, hs);
    }
    return reach.found;
  }

  template <class H>
  static constexpr bool kAsks = requires { typename H::Query; };

  // Whether every question the entry recorded answers as it did, asked
  // handle by handle in the order recorded, up to the first that does not.
  template <std::size_t... I>
  static bool answers_hold(const Entry& e, std::index_sequence<I...>, const Handles&... hs) {
    return (hs.validate(std::get<I>(e.constraints)) && ...);
  }

  template <std::size_t... I>
  static void steps_of([[maybe_unused]] const std::tuple<typename Handles::Constraint...>& c,
                       [[maybe_unused]] InlineVec<Step, 8>& out, std::index_sequence<I...>) {
    (steps_of_handle<I>(std::get<I>(c), out), ...);
  }
  template <std::size_t I, class Constraint>
  static void steps_of_handle([[maybe_unused]] const Constraint& c,
                              [[maybe_unused]] InlineVec<Step, 8>& out) {
    using H = std::tuple_element_t<I, std::tuple<Handles...>>;
    if constexpr (kAsks<H>) {
      for (const auto& q : c)
        out.push_back({static_cast<std::uint32_t>(I), q.call_hash, q.answer, &q});
    }
  }

  template <std::size_t I = 0>
  static Hash128 ask_step([[maybe_unused]] std::uint32_t handle,
                          [[maybe_unused]] const void* query,
                          [[maybe_unused]] const std::tuple<const Handles&...>& hs) {
    if constexpr (I < sizeof...(Handles)) {
      using H = std::tuple_element_t<I, std::tuple<Handles...>>;
      if constexpr (kAsks<H>) {
        if (handle == I)
          return std::get<I>(hs).answer_now(*static_cast<const typename H::Query*>(query));
      }
      return ask_step<I + 1>(handle, query, hs);
    } else {
      return Hash128{};
    }
  }

  // One part of the cache: the keys whose top bits select it. Each on its
  // own cache lines, so workers storing under different keys do not share
  // a lock.
  struct alignas(64) Shard {
    mutable MemoSharedMutex mutex;
    memo_detail::MemoKeyTable<std::shared_ptr<KeyIndex>> map;
    // Atomic: a store under a known key counts itself under the shared lock.
    std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> oldest_run{0};  // no entry's stamp is older
  };
  static constexpr std::size_t kShardBits = 4;

  Shard& shard_of(Hash128 key) noexcept { return shards_[key.hi >> (64 - kShardBits)]; }
  const Shard& shard_of(Hash128 key) const noexcept { return shards_[key.hi >> (64 - kShardBits)]; }

  void evict_shard(Shard& shard, std::size_t max_age) {
    using memo_detail::runs_since;
    const std::size_t now = memo_detail::current_run();
    std::unique_lock lock(shard.mutex);
    // No entry is older than the oldest stamp the last walk saw (hits only
    // renew stamps), so most runs age a shard without touching its entries.
    if (shard.count.load(std::memory_order_relaxed) == 0 ||
        runs_since(shard.oldest_run.load(std::memory_order_relaxed), now) <= max_age)
      return;
    std::size_t oldest = now;
    std::size_t count = 0;
    auto young = [&](const EntryPtr& e) {
      const std::size_t stamp = e->last_run.load(std::memory_order_relaxed);
      if (runs_since(stamp, now) > max_age) return false;
      oldest = std::min(oldest, stamp);
      return true;
    };
    shard.map.retain([&](std::shared_ptr<KeyIndex>& held) {
      KeyIndex& index = *held;
      std::vector<EntryPtr> kept;
      {
        std::shared_lock index_lock(index.mutex);
        // Copies entries only for a key that loses some.
        std::size_t i = 0;
        while (i < index.entries.size() && young(index.entries[i])) ++i;
        if (i == index.entries.size()) {
          count += i;
          return true;
        }
        kept.assign(index.entries.begin(), index.entries.begin() + static_cast<std::ptrdiff_t>(i));
        for (++i; i < index.entries.size(); ++i)
          if (young(index.entries[i])) kept.push_back(index.entries[i]);
      }
      if (kept.empty()) return false;
      // Lookups still walking the old index keep it alive until they finish.
      count += kept.size();
      auto fresh = std::make_shared<KeyIndex>();
      for (EntryPtr& e : kept) fresh->add(std::move(e), false);
      held = std::move(fresh);
      return true;
    });
    shard.count.store(count, std::memory_order_relaxed);
    shard.oldest_run.store(oldest, std::memory_order_relaxed);
  }

  std::array<Shard, std::size_t{1} << kShardBits> shards_;
};

namespace memo_detail {

template <class Out, class... Handles, class Body, std::size_t... I>
Out run_recorded(MemoCache<Out, Handles...>& cache, Hash128 key, bool stored, Body& body,
                 std::index_sequence<I...>, const Handles&... handles) {
  // Unread when the cache takes no handles.
  [[maybe_unused]] std::tuple<typename Handles::Recorder...> recorders(handles.recorder()...);
  Out out = body(handles.chained(std::get<I>(recorders))...);
  std::tuple<typename Handles::Constraint...> recorded(std::get<I>(recorders).take_finished()...);
  if (stored)
    cache.insert(key, std::move(recorded), out);
  else
    cache.insert_new(key, std::move(recorded), out);
  return out;
}

template <class Out, class... Handles, std::size_t... I>
void replay(const typename MemoCache<Out, Handles...>::Entry& e, std::index_sequence<I...>,
            const Handles&... handles) {
  (handles.replay(std::get<I>(e.constraints)), ...);
}

}  // namespace memo_detail

// Returns a copy of a reusable entry's output (after making its writes again
// on `handles`), or runs body(chained handles...) and stores what it returns.
template <class Out, class... Handles, class Body>
Out memoized(MemoCache<Out, Handles...>& cache, Hash128 key, Body&& body,
             const Handles&... handles) {
  if (!memoization_enabled()) return body(handles...);
  auto seq = std::index_sequence_for<Handles...>{};
  bool stored = false;
  if (auto e = cache.find(key, stored, handles...)) {
    memo_detail::replay<Out>(*e, seq, handles...);
    return e->output;
  }
  return memo_detail::run_recorded(cache, key, stored, body, seq, handles...);
}

}  // namespace orvel::utils
