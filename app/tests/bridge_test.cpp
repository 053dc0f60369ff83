// The bridge and the dispatcher in process: request lines in, reply lines
// out, with test commands standing in for the real ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "app/base64.h"
#include "app/bridge.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "support/expect.h"

namespace lw::app {
namespace {

// Feeds JSON requests to the dispatcher and checks the exact replies, including those for
// malformed input and broken invariants. The harness registers small commands: some answer during
// the dispatch, others hand a Job to a pool of two threads. serve runs the whole bridge over
// pipes, while the later tests call handle_request_line or dispatch directly. The `slow` job holds
// its thread until `release_slow` is set under `m` and `cv` is notified, so a test that starts it
// must release it and wait for the pool before the harness goes.
struct Harness {
  KnownFolders folders;
  AppState state;
  JobPool jobs{2};
  Dispatcher dispatcher{state, folders, jobs};
  std::mutex m;
  std::condition_variable cv;
  bool release_slow = false;

  Harness() {
    dispatcher.add("echo", [](CommandContext& c) -> Reply {
      // A missing or non-string `text` returns here with the argument error that ids 5 and 6
      // expect.
      LW_TRY(auto text, c.args.text("text"));
      // A reply's value is JSON text, so the quotes are added by hand. Nothing is escaped, so
      // tests must send text that needs no escaping.
      return "\"" + text + "\"";
    });
    dispatcher.add("body_size", [](CommandContext& c) -> Reply {
      if (!c.request.body) return reply_error(Failure("no raw body"));
      // Counts the decoded bytes: the PNG signature sent as Base64 gives 8.
      return std::to_string(c.request.body->size());
    });
    dispatcher.add("store_fails", [](CommandContext&) -> Reply {
      return reply_error(store_failure(store::no_such_unit("u0a1b2c3d")));
    });
    // Breaks an invariant while holding the open book's lock.
    dispatcher.add("break_inside", [](CommandContext& c) -> Reply {
      // The guard is still alive when the check below fails, which is what makes later uses of the
      // book fail too.
      auto guard = c.state.book.lock();
      support::expect(false, "a test invariant holds");
      return std::string("null");
    });
    dispatcher.add("needs_book", [](CommandContext& c) -> Reply {
      return with_open_book(c.state, [](store::OpenBook&) -> Reply { return std::string("1"); });
    });
    dispatcher.add_async("slow", [this](CommandContext&) -> support::Result<Job, Failure> {
      // Takes one of the two pool threads until released, leaving the other for `job_breaks`.
      return Job{[this]() -> Reply {
                   std::unique_lock lock(m);
                   cv.wait(lock, [this] { return release_slow; });
                   return std::string("\"slow\"");
                 },
                 "The slow job failed."};
    });
    dispatcher.add_async("job_breaks", [](CommandContext&) -> support::Result<Job, Failure> {
      // The job's second field is the sentence sent to the caller when the job breaks, in place of
      // the invariant's own text.
      return Job{[]() -> Reply {
                   support::expect(false, "the page layout holds together");
                   return std::string("null");
                 },
                 "The page layout stopped unexpectedly. Your writing is safe; please try again."};
    });
  }
};

// Feeds `input` to run_bridge through a pipe and gives every reply line.
std::vector<std::string> serve(Harness& h, const std::string& input, BridgeOptions options = {}) {
  // Requests go from in[1] to in[0], replies from out[1] to out[0].
  int in[2], out[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  // Server and writer each get a thread because a pipe holds only so much: one thread doing all
  // three parts could block on a full pipe that nobody empties. Closing out[1] after the bridge
  // returns ends the read loop below.
  std::thread server([&] {
    run_bridge(h.dispatcher, h.jobs, in[0], out[1], options);
    ::close(out[1]);
  });
  // Closing in[1] once all is written is the end of input that lets run_bridge return.
  std::thread writer([&] {
    std::size_t off = 0;
    while (off < input.size()) {
      // A write may take only part of the data, so the loop goes on from what was accepted.
      ssize_t n = ::write(in[1], input.data() + off, input.size() - off);
      if (n <= 0) break;
      off += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
  });
  std::string all;
  char buf[4096];
  // Reads until the end of the stream; a reply can be split between two reads, so lines are cut
  // only afterwards.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    all.append(buf, static_cast<std::size_t>(n));
  writer.join();
  server.join();
  ::close(in[0]);
  ::close(out[0]);
  std::vector<std::string> lines;
  // Only text ended by a line feed counts as a reply, so an unfinished one would show as a missing
  // line.
  for (std::size_t p = 0, nl; (nl = all.find('\n', p)) != std::string::npos; p = nl + 1)
    lines.push_back(all.substr(p, nl - p));
  return lines;
}

TEST(Bridge, AnswersEachRequestAndKeepsServingAfterBadInput) {
  Harness h;
  // Over the 4096-byte limit given below. Its reply has a null id, not 9, as the line is refused
  // unread.
  std::string huge = R"({"id":9,"cmd":"echo","args":{"text":")" + std::string(5000, 'x') + "\"}}";
  std::string input =
      R"({"id":1,"cmd":"echo","args":{"text":"hi"}})"
      "\n"
      "this is not json\n"
      R"({"id":"two","cmd":"no_such_command"})"
      "\n"
      "\n" +
      huge + "\n" +
      R"({"id":3,"cmd":"body_size","body":"not base64!"})"
      "\n"
      R"({"id":4,"cmd":"body_size","body":")" +
      base64_encode("\x89PNG\r\n\x1a\n") + "\"}\n" +
      R"({"id":5,"cmd":"echo","args":{"text":1}})"
      "\n"
      R"({"id":6,"cmd":"echo"})"
      "\n"
      R"({"id":7,"cmd":"echo","cmd":"echo","args":{"text":"a"}})"
      "\n"
      R"([1,2])"
      "\n"
      R"({"id":{"n":[1]},"cmd":"echo","args":{"text":"last"}})";  // no final line feed
  auto lines = serve(h, input, BridgeOptions{4096});
  // One reply for each of the 12 input lines, in order, since these commands answer at once. The
  // id comes back as sent, be it a number, a string or an object, and is null when the line gave
  // no usable request.
  std::vector<std::string> want = {
      R"({"id":1,"ok":"hi"})",
      R"({"id":null,"err":"The request isn't valid JSON: syntax error while parsing value - invalid literal; last read: 'th' at line 1 column 2"})",
      R"({"id":"two","err":"Unknown command `no_such_command`."})",
      R"({"id":null,"err":"The request isn't valid JSON: the line is blank."})",
      R"({"id":null,"err":"The request is too long; the bridge takes at most 4096 bytes on one line."})",
      R"({"id":3,"err":"The request body isn't valid Base64."})",
      R"({"id":4,"ok":8})",
      R"({"id":5,"err":"invalid args `text` for command `echo`: invalid type: integer `1`, expected a string"})",
      R"({"id":6,"err":"invalid args `text` for command `echo`: missing required key text"})",
      "",  // the repeated key: checked by prefix below
      R"({"id":null,"err":"The request has to be a JSON object."})",
      R"({"id":{"n":[1]},"ok":"last"})",
  };
  ASSERT_EQ(lines.size(), want.size()) << testing::PrintToString(lines);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i].empty()) {
      EXPECT_EQ(lines[i].rfind(R"({"id":null,"err":"The request isn't valid JSON: )", 0), 0u)
          << lines[i];
      EXPECT_NE(lines[i].find("cmd"), std::string::npos) << lines[i];
      continue;
    }
    // The text after the prefix is the JSON library's own wording, so it isn't compared.
    if (i == 1) {
      EXPECT_EQ(lines[i].rfind(R"({"id":null,"err":"The request isn't valid JSON: )", 0), 0u)
          << lines[i];
      continue;
    }
    EXPECT_EQ(lines[i], want[i]);
  }
}

TEST(Bridge, AsynchronousRepliesComeWhenTheirJobEndsAndFailuresStayInTheirCommand) {
  Harness h;
  std::vector<std::string> got;
  std::mutex gm;
  // Called from this thread and from pool threads, hence the lock.
  auto send = [&](std::string l) {
    std::lock_guard lock(gm);
    got.push_back(std::move(l));
  };
  handle_request_line(h.dispatcher, R"({"id":1,"cmd":"slow"})", send);
  handle_request_line(h.dispatcher, R"({"id":2,"cmd":"job_breaks"})", send);
  handle_request_line(h.dispatcher, R"({"id":3,"cmd":"echo","args":{"text":"now"}})", send);
  // The failing job and the synchronous echo answer while slow still waits.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(gm);
      // Polls for up to 500 × 10 ms, about five seconds, and leaves as soon as both replies are
      // in.
      if (got.size() == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::lock_guard lock(gm);
    // Exactly two: a third would mean that `slow` answered before its release.
    ASSERT_EQ(got.size(), 2u);
  }
  {
    // Set under the job's own mutex, so the change can't fall between its check and its wait and
    // be missed.
    std::lock_guard lock(h.m);
    h.release_slow = true;
  }
  h.cv.notify_all();
  // With the pool idle nothing calls `send` any more, so `got` is read below without the lock.
  h.jobs.wait_idle();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], R"({"id":1,"ok":"slow"})");  // last, though asked first
  // The broken job and the echo may answer in either order, so these look anywhere in the list.
  EXPECT_TRUE(std::count(
      got.begin(), got.end(),
      R"({"id":2,"err":"The page layout stopped unexpectedly. Your writing is safe; please try again."})"));
  EXPECT_TRUE(std::count(got.begin(), got.end(), R"({"id":3,"ok":"now"})"));
}

TEST(Dispatcher, BrokenBookLockAndMissingBookGetTheirSentences) {
  Harness h;
  auto run = [&](const char* cmd) {
    std::string reply;
    // The reply is captured by reference, which works only for commands that answer before
    // dispatch returns.
    h.dispatcher.dispatch(Request{cmd, json::Held::object(), std::nullopt}, [&](const Reply& r) {
      reply = r.ok() ? r.value() : "err: " + r.error().sentence;
    });
    return reply;
  };
  EXPECT_EQ(run("needs_book"), "err: No book is open. Create or open a book first.");
  EXPECT_EQ(run("store_fails"), "err: The chapter \"u0a1b2c3d\" couldn't be found in this book.");
  EXPECT_EQ(
      run("break_inside"),
      "err: Something went wrong inside the app. Please restart it; your saved work is safe.");
  // The same command asked for a book earlier. Now it reports the broken lock, although it did
  // nothing wrong itself.
  EXPECT_EQ(
      run("needs_book"),
      "err: Something went wrong inside the app. Please restart it; your saved work is safe.");
}

}  // namespace
}  // namespace lw::app
