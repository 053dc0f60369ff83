#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orvel-utils/eco_string.h"
#include "orvel-utils/eco_vec.h"
#include "orvel-utils/rc.h"

namespace orvel::utils {
namespace {

struct CountedRc : RcObject {
  static inline int alive = 0;
  int value = 0;
  explicit CountedRc(int v) : value(v) { ++alive; }
  CountedRc(const CountedRc& o) : RcObject(o), value(o.value) { ++alive; }
  ~CountedRc() { --alive; }
};

TEST(RcPtr, SharesCopiesOnWriteAndFreesOnce) {
  {
    RcPtr<CountedRc> a = make_rc<CountedRc>(1);
    EXPECT_TRUE(a.unique());
    RcPtr<CountedRc> b = a;
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_FALSE(b.unique());
    b.make_mut().value = 2;  // copies: a keeps seeing 1
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(b->value, 2);
    EXPECT_TRUE(a.unique());
    EXPECT_EQ(b.make_mut().value, 2);  // unique now: no copy
    EXPECT_EQ(CountedRc::alive, 2);
    RcPtr<CountedRc> c = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(c.use_count(), 1);
  }
  EXPECT_EQ(CountedRc::alive, 0);
}

// The first reference to a fresh record counts one, as a retained one
// would, and is dropped like any other.
TEST(RcPtr, AFreshRecordIsAdoptedWithOneCount) {
  {
    RcPtr<CountedRc> a = RcPtr<CountedRc>::adopt_fresh(new CountedRc(4));
    EXPECT_EQ(a.use_count(), 1);
    RcPtr<CountedRc> b = a;
    EXPECT_EQ(b.use_count(), 2);
    b.make_mut().value = 5;  // the copy is adopted too
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(CountedRc::alive, 2);
  }
  EXPECT_EQ(CountedRc::alive, 0);
}

TEST(RcPtr, OverflowStopsAndGivesTheReferenceBack) {
  std::atomic<std::int64_t> count{std::numeric_limits<std::int64_t>::max()};
  EXPECT_THROW(detail::rc_retain(count), support::InvariantFailure);
  EXPECT_EQ(count.load(), std::numeric_limits<std::int64_t>::max());
  // Many at once: refused whole when the sum would pass the limit.
  count = std::numeric_limits<std::int64_t>::max() - 5;
  EXPECT_THROW(detail::rc_retain_many(count, 6), support::InvariantFailure);
  EXPECT_EQ(count.load(), std::numeric_limits<std::int64_t>::max() - 5);
  detail::rc_retain_many(count, 5);
  EXPECT_EQ(count.load(), std::numeric_limits<std::int64_t>::max());
}

// Counts taken and dropped in bulk for bitwise copies balance out: the
// record lives while the pointer does and is freed once.
TEST(RcPtr, CountsInBulkForCopiesOfThePointer) {
  {
    RcPtr<CountedRc> a = make_rc<CountedRc>(3);
    a.retain_many(1000);
    EXPECT_EQ(a.use_count(), 1001);
    a.release_copies(1000);
    EXPECT_EQ(a.use_count(), 1);
    a.retain_many(0);
    a.release_copies(0);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(CountedRc::alive, 1);
  }
  EXPECT_EQ(CountedRc::alive, 0);
}

// A reference is given up in place only while others hold the record; the
// last one is left alone for the caller to free.
TEST(RcPtr, ReleasesUnlessLastOnlyWhileShared) {
  struct Case {
    std::int64_t before;
    bool released;
    std::int64_t after;
  };
  for (Case c : {Case{1, false, 1}, Case{2, true, 1}, Case{7, true, 6}}) {
    std::atomic<std::int64_t> count{c.before};
    EXPECT_EQ(detail::rc_release_unless_last(count), c.released) << c.before;
    EXPECT_EQ(count.load(), c.after) << c.before;
  }
  {
    RcPtr<CountedRc> a = make_rc<CountedRc>(8);
    RcPtr<CountedRc> b = a;
    EXPECT_TRUE(b.release_unless_last());
    (void)b.release_raw();  // its count went above
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_FALSE(a.release_unless_last());
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_FALSE(RcPtr<CountedRc>().release_unless_last());
  }
  EXPECT_EQ(CountedRc::alive, 0);
}

TEST(RcPtr, ConcurrentCopiesAndDropsFreeExactlyOnce) {
  {
    RcPtr<CountedRc> shared = make_rc<CountedRc>(7);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([shared] {
        for (int i = 0; i < 2000; ++i) {
          RcPtr<CountedRc> local = shared;
          EXPECT_EQ(local->value, 7);
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.use_count(), 1);
  }
  EXPECT_EQ(CountedRc::alive, 0);
}

TEST(EcoVec, CopyOnWriteKeepsOtherHoldersUnchanged) {
  EcoVec<std::string> a{"x", "y"};
  EcoVec<std::string> b = a;
  EXPECT_TRUE(a.shares_with(b));
  b.push_back("z");
  b.at_mut(0) = "X";
  EXPECT_EQ(a, (EcoVec<std::string>{"x", "y"}));
  EXPECT_EQ(b, (EcoVec<std::string>{"X", "y", "z"}));
  EXPECT_TRUE(a.is_unique());

  b.insert(1, "i");
  b.insert(4, "end");
  EXPECT_EQ(b, (EcoVec<std::string>{"X", "i", "y", "z", "end"}));
  EXPECT_EQ(b.remove(0), "X");
  EXPECT_THROW(b.insert(9, "far"), support::InvariantFailure);
  EXPECT_THROW(b.remove(9), support::InvariantFailure);
  EXPECT_EQ(b.pop_back(), "end");
  EXPECT_EQ(b, (EcoVec<std::string>{"i", "y", "z"}));

  EcoVec<std::string> c = b;
  c.truncate(1);
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(b.size(), 3u);
  c = b;
  c.clear();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(b.size(), 3u);
  EXPECT_EQ(c.data(), nullptr);  // shared buffer let go, not cleared in place
}

TEST(EcoVec, EmptyNeedsNoBufferAndUniqueAppendIsInPlace) {
  EcoVec<int> v;
  EXPECT_EQ(sizeof v, sizeof(void*));
  EXPECT_EQ(v.data(), nullptr);
  EcoVec<int> copy = v;
  EXPECT_TRUE(copy.empty());
  std::vector<int> none;
  copy.extend(none.begin(), none.end());
  copy.reserve(0);
  EXPECT_EQ(copy.data(), nullptr);

  // Linear growth: capacity doubles, so 100k appends reallocate ~16 times.
  int reallocations = 0;
  const int* last = nullptr;
  for (int i = 0; i < 100000; ++i) {
    v.push_back(i);
    if (v.data() != last) ++reallocations, last = v.data();
  }
  EXPECT_LE(reallocations, 20);
  EXPECT_EQ(v[99999], 99999);

  // Appending an element of the vector itself survives reallocation.
  EcoVec<std::string> s{"long enough to live on the heap, surely"};
  for (int i = 0; i < 10; ++i) s.push_back(s[0]);
  EXPECT_EQ(s[10], s[0]);
}

// Elements aligned beyond what plain new gives still land on their
// alignment, in a first buffer, after growing and in a copy made on write.
TEST(EcoVec, OverAlignedElementsKeepTheirAlignment) {
  struct alignas(64) Wide {
    int v = 0;
  };
  EcoVec<Wide> a;
  for (int i = 0; i < 40; ++i) a.push_back(Wide{i});
  EcoVec<Wide> b = a;
  b.push_back(Wide{40});
  for (const EcoVec<Wide>* vec : {&a, &b})
    for (const Wide& w : *vec) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&w) % 64, 0u);
  EXPECT_EQ(a.size(), 40u);
  EXPECT_EQ(b.back().v, 40);
}

// A first buffer holds exactly a run asked for at once and four for one
// element; from then on a full buffer doubles, and a shared copy keeps
// the capacity it copies.
TEST(EcoVec, AFirstBufferFitsItsRunAndFullBuffersDouble) {
  const std::vector<int> three{1, 2, 3};
  struct Case {
    const char* name;
    void (*fill)(EcoVec<int>&, const std::vector<int>&);
    std::size_t first, after_push;
  } cases[] = {
      {"reserve", [](EcoVec<int>& v, const std::vector<int>&) { v.reserve(2); }, 2, 2},
      {"reserve one", [](EcoVec<int>& v, const std::vector<int>&) { v.reserve(1); }, 4, 4},
      {"extend", [](EcoVec<int>& v, const std::vector<int>& r) { v.extend(r.begin(), r.end()); }, 3,
       6},
      {"append_made", [](EcoVec<int>& v, const std::vector<int>&) {
         v.append_made(2, [](std::size_t i) { return static_cast<int>(i); });
       }, 2, 4},
      {"push_back", [](EcoVec<int>& v, const std::vector<int>&) { v.push_back(7); }, 4, 4},
      {"list", [](EcoVec<int>& v, const std::vector<int>&) { v = EcoVec<int>{1, 2, 3, 4, 5}; }, 5,
       10},
      {"range", [](EcoVec<int>& v, const std::vector<int>& r) { v = EcoVec<int>(r.begin(), r.end()); },
       3, 6},
      {"range of one",
       [](EcoVec<int>& v, const std::vector<int>& r) { v = EcoVec<int>(r.begin(), r.begin() + 1); },
       4, 4},
      {"empty range",
       [](EcoVec<int>& v, const std::vector<int>& r) { v = EcoVec<int>(r.begin(), r.begin()); }, 0,
       4},
  };
  for (const Case& c : cases) {
    EcoVec<int> v;
    c.fill(v, three);
    EXPECT_EQ(v.capacity(), c.first) << c.name;
    const std::size_t len = v.size();
    v.push_back(9);
    EXPECT_EQ(v.capacity(), c.after_push) << c.name;
    EXPECT_EQ(v.size(), len + 1) << c.name;
    EXPECT_EQ(v.back(), 9) << c.name;
  }

  EcoVec<int> shared{1, 2, 3};
  EcoVec<int> copy = shared;
  copy.push_back(4);
  EXPECT_EQ(copy.capacity(), 4u);
  EXPECT_EQ(shared.size(), 3u);
  EXPECT_EQ(shared.capacity(), 3u);
}

// Plain runs are copied in one block; the result must be what appending
// them one by one gives, for a shared buffer, a run of the vector itself
// (which making room may move) and an empty run.
TEST(EcoVec, PlainRunsExtendAsElementByElement) {
  EcoVec<char> text;
  const std::string part = "abcdefghij";
  for (int i = 0; i < 50; ++i) text.extend(part.begin(), part.end());
  EXPECT_EQ(text.size(), 500u);
  EXPECT_EQ(std::string(text.begin(), text.begin() + 12), "abcdefghijab");

  EcoVec<char> held = text;
  held.extend(std::span<const char>(part.data(), 3));
  EXPECT_EQ(text.size(), 500u);  // the other holder is untouched
  EXPECT_EQ(held.size(), 503u);
  EXPECT_EQ(held[502], 'c');

  EcoVec<int> self{1, 2, 3, 4};
  for (int round = 0; round < 6; ++round) self.extend(self.begin(), self.end());
  ASSERT_EQ(self.size(), 256u);
  for (std::size_t i = 0; i < self.size(); ++i) EXPECT_EQ(self[i], static_cast<int>(i % 4 + 1));

  const int* before = self.data();
  self.extend(self.begin(), self.begin());
  EXPECT_EQ(self.data(), before);
  EXPECT_EQ(self.size(), 256u);
}

// A run made in place: after the existing items, the other holder of a
// shared buffer untouched, and a make that throws midway leaves the items
// made before it.
TEST(EcoVec, AppendMadeFillsARunInPlace) {
  EcoVec<std::string> v{"first"};
  EcoVec<std::string> held = v;
  v.append_made(3, [](std::size_t i) { return std::string(20, static_cast<char>('a' + i)); });
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], "first");
  EXPECT_EQ(v[3], std::string(20, 'c'));
  EXPECT_EQ(held.size(), 1u);

  EcoVec<int> none;
  none.append_made(0, [](std::size_t) { return 1; });
  EXPECT_EQ(none.data(), nullptr);

  EXPECT_THROW(v.append_made(5,
                             [](std::size_t i) {
                               if (i == 2) throw std::runtime_error("made two");
                               return std::string("x");
                             }),
               std::runtime_error);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[5], "x");
}

// An item that may hold a count, as a dynamic value does: a non-zero
// ticket is held until the item is destroyed. Items without one are plain,
// and their buffers are freed without a walk.
struct Ticket {
  static inline int held = 0;       // tickets not yet given back
  static inline int destroyed = 0;  // items destroyed, plain or not
  int id = 0;
  explicit Ticket(int n) : id(n) {
    if (id) ++held;
  }
  Ticket(const Ticket& o) : id(o.id) {
    if (id) ++held;
  }
  Ticket(Ticket&& o) noexcept : id(std::exchange(o.id, 0)) {}
  Ticket& operator=(Ticket o) noexcept {
    std::swap(id, o.id);
    return *this;
  }
  ~Ticket() {
    ++destroyed;
    if (id) --held;
  }
  static bool owns_nothing(const Ticket& t) noexcept { return t.id == 0; }
};

// A buffer of plain items takes an item that holds a count by every way in;
// the count is given back when the last holder goes (a way that forgot to
// drop the buffer's plain mark would leak it). A buffer that only ever held
// plain items is freed without destroying them one by one.
TEST(EcoVec, AnItemHoldingACountEndsThePlainMark) {
  struct Case {
    const char* way;
    void (*add)(EcoVec<Ticket>&);
  } cases[] = {
      {"push_back", [](EcoVec<Ticket>& v) { v.push_back(Ticket(7)); }},
      {"emplace_back", [](EcoVec<Ticket>& v) { v.emplace_back(7); }},
      {"written through emplace_back", [](EcoVec<Ticket>& v) { v.emplace_back(0) = Ticket(7); }},
      {"insert", [](EcoVec<Ticket>& v) { v.insert(1, Ticket(7)); }},
      {"append_made", [](EcoVec<Ticket>& v) {
         v.append_made(3, [](std::size_t i) { return Ticket(i == 1 ? 7 : 0); });
       }},
      {"extend", [](EcoVec<Ticket>& v) {
         const std::vector<Ticket> run{Ticket(0), Ticket(7)};
         v.extend(run.begin(), run.end());
       }},
      {"append_relocated", [](EcoVec<Ticket>& v) {
         // Made in raw rooms and handed over by their bytes, never destroyed there.
         alignas(Ticket) unsigned char rooms[2 * sizeof(Ticket)];
         new (rooms) Ticket(0);
         new (rooms + sizeof(Ticket)) Ticket(7);
         v.append_relocated(rooms, 2);
       }},
      {"make_mut", [](EcoVec<Ticket>& v) { v.make_mut()[0] = Ticket(7); }},
      {"at_mut", [](EcoVec<Ticket>& v) { v.at_mut(2) = Ticket(7); }},
      {"grown past its room", [](EcoVec<Ticket>& v) {
         v.push_back(Ticket(7));
         for (int i = 0; i < 40; ++i) v.push_back(Ticket(0));
       }},
      {"copied on write", [](EcoVec<Ticket>& v) {
         v.push_back(Ticket(7));
         EcoVec<Ticket> other = v;
         other.push_back(Ticket(0));  // the copy holds the ticket too
         v = other;
       }},
      {"from a run", [](EcoVec<Ticket>& v) {
         EcoVec<Ticket>::Run run(8, 2);
         EcoVec<Ticket> row = run.next();
         row.extend(v.begin(), v.end());
         row.push_back(Ticket(7));
         v = row;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    {
      EcoVec<Ticket> v;
      v.append_made(4, [](std::size_t) { return Ticket(0); });
      EcoVec<Ticket> plain_holder = v;  // shares the plain buffer, which stays plain
      c.add(v);
      EXPECT_EQ(Ticket::held, 1);
      plain_holder = EcoVec<Ticket>();
    }
    EXPECT_EQ(Ticket::held, 0);
  }

  int destroyed_before_free = 0;
  {
    EcoVec<Ticket> plain;
    for (int i = 0; i < 10; ++i) plain.push_back(Ticket(0));
    plain.insert(0, Ticket(0));
    plain.pop_back();
    EcoVec<Ticket> copy = plain;
    copy.push_back(Ticket(0));
    destroyed_before_free = Ticket::destroyed;
  }
  EXPECT_EQ(Ticket::destroyed, destroyed_before_free);  // neither buffer was walked
}

// Vectors made by a run: each starts empty with its room, several blocks'
// worth freed in mixed order, one kept after its neighbours, one copied on
// write, one grown out of its room, some past the count and a run left
// unfinished. ASan reports any block freed early, twice or never.
TEST(EcoVec, RunVectorsOutliveTheirNeighboursAndTheRun) {
  auto text = [](int i) { return "a text long enough for the heap, number " + std::to_string(i); };
  constexpr int kCount = 70;  // three blocks, the last part full
  std::vector<EcoVec<std::string>> rows;
  {
    EcoVec<std::string>::Run run(3, kCount);
    for (int i = 0; i < kCount + 2; ++i) {  // two past the count
      EcoVec<std::string> row = run.next();
      EXPECT_TRUE(row.empty());
      EXPECT_EQ(row.capacity(), 3u);
      row.append_made(3, [&](std::size_t k) { return text(i * 10 + static_cast<int>(k)); });
      rows.push_back(std::move(row));
    }
  }
  EcoVec<std::string> kept = rows[33];
  EcoVec<std::string> copied = rows[34];
  copied.push_back(text(3));
  rows[35].push_back(text(4));  // grows out of its room
  EXPECT_EQ(rows[35].capacity(), 6u);
  for (std::size_t i = 0; i < rows.size(); i += 2) rows[i] = EcoVec<std::string>();
  for (std::size_t i = rows.size(); i-- > 0;) rows[i] = EcoVec<std::string>();
  EXPECT_EQ(kept, (EcoVec<std::string>{text(330), text(331), text(332)}));
  EXPECT_EQ(copied, (EcoVec<std::string>{text(340), text(341), text(342), text(3)}));

  struct alignas(32) Wide {
    int v = 0;
  };
  EcoVec<Wide>::Run wide(2, 40);
  EcoVec<Wide> a = wide.next();
  EcoVec<Wide> b = wide.next();
  a.push_back(Wide{1});
  b.push_back(Wide{2});
  for (const EcoVec<Wide>* vec : {&a, &b})
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(vec->data()) % 32, 0u);
  EXPECT_EQ(a[0].v + b[0].v, 3);

  EcoVec<int>::Run roomless(0, 5);
  EXPECT_EQ(roomless.next().data(), nullptr);
}

// Threads copy one shared vector and change their copies; the original and
// every copy stay intact (checked for races under the tsan preset).
TEST(EcoVec, ConcurrentCopiesChangeOnlyThemselves) {
  EcoVec<EcoString> shared{"a long text that lives on the heap", "b"};
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        EcoVec<EcoString> mine = shared;
        mine.push_back(EcoString(std::to_string(t)));
        mine.at_mut(0) += "!";
        if (mine.size() != 3 || mine[0].size() != shared[0].size() + 1) ++bad;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(shared, (EcoVec<EcoString>{"a long text that lives on the heap", "b"}));
  EXPECT_TRUE(shared.is_unique());
}

TEST(EcoString, InlineHeapAndCopyOnWrite) {
  EcoString empty;
  EXPECT_TRUE(empty.is_inline());
  EXPECT_EQ(empty, "");
  EXPECT_EQ(sizeof(EcoString), 16u);

  EcoString fifteen("abcdefghijklmno");
  EXPECT_TRUE(fifteen.is_inline());
  EcoString sixteen = fifteen + "p";
  EXPECT_FALSE(sixteen.is_inline());
  EXPECT_EQ(sixteen, "abcdefghijklmnop");

  EcoString shared = sixteen;
  EXPECT_EQ(shared.data(), sixteen.data());  // one buffer
  shared += "!";
  EXPECT_EQ(sixteen, "abcdefghijklmnop");
  EXPECT_EQ(shared, "abcdefghijklmnop!");

  // Building a long text char by char stays in place once unique.
  EcoString built;
  for (int i = 0; i < 5000; ++i) built.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(built.size(), 5000u);
  EXPECT_EQ(built.view().substr(26, 3), "abc");

  // Appending a piece of itself is safe.
  built.append(built.view().substr(0, 4000));
  EXPECT_EQ(built.size(), 9000u);
  EXPECT_EQ(built.view().substr(5000, 3), "abc");

  EcoString moved = std::move(shared);
  EXPECT_EQ(moved, "abcdefghijklmnop!");
  EXPECT_TRUE(shared.empty());
  EXPECT_LT(EcoString("a"), EcoString("b"));
}

// Texts carved from a run: short ones stay inline, longer ones share the
// run's blocks and outlive their neighbours and the run; one too long for
// the room, one appended to past it and one changed through a copy move to
// buffers of their own. ASan reports any block freed early, twice or never.
TEST(EcoString, TextsFromARunOutliveTheirNeighboursAndTheRun) {
  auto text = [](int i) { return "a title of the run, number " + std::to_string(i); };
  constexpr std::size_t kRoom = 48;
  std::vector<EcoString> texts;
  {
    EcoVec<char>::Run run(kRoom, 70);  // three blocks
    texts.emplace_back(std::string_view("short"), run);
    texts.emplace_back(std::string(kRoom + 1, 'x'), run);  // past the room
    for (int i = 0; i < 75; ++i) texts.emplace_back(text(i), run);  // some past the count
  }
  EXPECT_TRUE(texts[0].is_inline());
  EXPECT_EQ(texts[0], "short");
  EXPECT_EQ(texts[1].view(), std::string(kRoom + 1, 'x'));
  EXPECT_FALSE(texts[2].is_inline());
  EXPECT_EQ(texts[3].data() - texts[2].data(), texts[4].data() - texts[3].data());  // one block

  EcoString kept = texts[40];
  EcoString changed = texts[41];
  changed += "!";
  texts[42] += std::string(kRoom, 'y');  // grows out of its room
  texts[43] += "+";                      // still inside it
  EXPECT_EQ(texts[42].view(), text(40) + std::string(kRoom, 'y'));
  EXPECT_EQ(texts[43].view(), text(41) + "+");
  EXPECT_EQ(texts[44].view(), text(42));
  for (std::size_t i = 0; i < texts.size(); i += 2) texts[i] = EcoString();
  for (std::size_t i = texts.size(); i-- > 0;) texts[i] = EcoString();
  EXPECT_EQ(kept.view(), text(38));
  EXPECT_EQ(changed.view(), text(39) + "!");
}

// Every length a text can have inline, and the first that cannot, built from
// a buffer of exactly its size (the sanitizer catches a read past it) at each
// offset of a longer text: the words built in registers hold the bytes in
// order, and the words handed out rebuild the same text.
TEST(EcoString, TextsOfEveryInlineLengthKeepTheirBytes) {
  const std::string source = "0123456789abcdefghijklmnopqrstu\xc3\xa9";
  for (std::size_t n = 0; n <= EcoString::kInlineLimit + 1; ++n) {
    for (std::size_t from = 0; from + n <= source.size(); from += 5) {
      std::string_view want(source.data() + from, n);
      auto exact = std::make_unique<char[]>(n);
      std::memcpy(exact.get(), want.data(), n);
      EcoString text(std::string_view(exact.get(), n));
      SCOPED_TRACE("length " + std::to_string(n) + " from " + std::to_string(from));
      EXPECT_EQ(text.is_inline(), n <= EcoString::kInlineLimit);
      EXPECT_EQ(text.size(), n);
      EXPECT_EQ(text.view(), want);
      EcoString copy = text;
      EXPECT_EQ(copy, want);

      auto words = copy.release_words();
      EXPECT_TRUE(copy.empty());
      EcoString rebuilt;
      std::memcpy(static_cast<void*>(&rebuilt), words.data(), sizeof words);
      EXPECT_EQ(rebuilt, want);
    }
  }
}

}  // namespace
}  // namespace orvel::utils
