/*
 * Checks the exact text of replies and events, the refusals of read_request and request_args, and
 * how serve_lines splits a stream read from a real pipe.
 */
#include "lw-shell/bridge.h"
#include "lw-json/json.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace lw::shell {
namespace {

TEST(BridgeLines, AnswersAndEventsKeepTheirForm) {
  EXPECT_EQ(ok_line(7, "null"), R"({"id":7,"ok":null})");
  EXPECT_EQ(ok_line("a\"b", "[1]"), R"({"id":"a\"b","ok":[1]})");
  // The sentence holds quotes and a backslash, and each must come out escaped.
  EXPECT_EQ(error_line(nullptr, "No \"cmd\"\\."), R"({"id":null,"err":"No \"cmd\"\\."})");
  // Unlike error_line, the error is JSON already and must stay an object, not become a quoted
  // string.
  EXPECT_EQ(error_value_line(3, R"({"code":"disk"})"), R"({"id":3,"err":{"code":"disk"}})");
  EXPECT_EQ(event_line("progress", R"({"percent":5})"), R"({"event":"progress","payload":{"percent":5}})");
}

TEST(BridgeLines, RequestsAreReadOrRefusedWithTheirId) {
  struct Case {
    std::string line, refusal;
    nlohmann::json id;
  } cases[] = {
      {" \t", "The request isn't valid JSON: the line is blank.", nullptr},
      {"[1]", "The request has to be a JSON object.", nullptr},
      {R"({"id":4})", "The request names no command (\"cmd\").", 4},
      {R"({"id":4,"cmd":5})", "The request names no command (\"cmd\").", 4},
  };
  // The first two lines hold no object to take an id from, so null is expected; the last two must
  // return 4 although cmd is absent or a number.
  for (const auto& c : cases) {
    auto r = read_request(c.line);
    ASSERT_FALSE(r.ok()) << c.line;
    EXPECT_EQ(r.error().sentence, c.refusal) << c.line;
    EXPECT_EQ(r.error().id, c.id) << c.line;
  }
  // An array is accepted as id, and null args read as an empty object.
  auto r = read_request(R"({"id":[1],"cmd":"go","args":null})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().command, "go");
  EXPECT_EQ(request_args(*r.value().message, "go").value(), nlohmann::json::object());
  // read_request doesn't look at args, so the 3 is refused only by request_args.
  auto bad = read_request(R"({"cmd":"go","args":3})");
  EXPECT_EQ(request_args(*bad.value().message, "go").error(),
            "invalid args for command `go`: expected a JSON object");
}

TEST(BridgeLines, LinesAreSplitAndTheCapIsAnswered) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // With the cap of 10 used below, the 20 x's are refused while the lines around them pass; "last"
  // has no newline and must still be handled.
  const std::string input = "a\n" + std::string(20, 'x') + "\nb\nlast";
  // The 29 bytes fit in the pipe's buffer, so writing them before anyone reads doesn't block.
  // Closing the write end afterwards gives serve_lines its end of input.
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  std::vector<std::string> handled, sent;
  serve_lines(fds[0], BridgeOptions{.max_line_bytes = 10},
              [&](std::string_view l) { handled.emplace_back(l); }, [&](std::string l) { sent.push_back(l); });
  ::close(fds[0]);
  EXPECT_EQ(handled, (std::vector<std::string>{"a", "b", "last"}));
  EXPECT_EQ(sent, std::vector<std::string>{
                      R"({"id":null,"err":"The request is too long; the bridge takes at most 10 bytes on one line."})"});
}

}  // namespace
}  // namespace lw::shell
