#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "plugin_fixture.h"

namespace orvel::library {
namespace {

using namespace testing;

TEST(PluginCall, ProtocolOutcomesAndTexts) {
  struct Case {
    const char* fixture;
    const char* func;
    std::vector<std::string> buffers;
    std::string want;
  };
  const Case cases[] = {
      {"echo", "echo", {"hi there"}, "hi there"},
      {"concat", "concat", {"ab", "cd"}, "abcd"},
      {"send_twice", "twice", {}, "second"},
      {"error_text", "fail", {}, "error: plugin errored with: n\xc3\xa4h @100"},
      {"error_bytes", "fail", {}, "error: plugin errored, but did not return a valid error message @100"},
      {"return_two", "two", {}, "error: plugin did not respect the protocol @100"},
      {"read_past_end", "ok", {},
       "error: plugin tried to read out of bounds: pointer 0x10000 is out of bounds for read of length 8 @100"},
      {"read_past_end", "fail", {},
       "error: plugin tried to read out of bounds: pointer 0x10000 is out of bounds for read of length 8 @100"},
      // The end is computed in 64 bits: a pointer near 4 GiB does not wrap.
      {"read_past_end", "wrap", {},
       "error: plugin tried to read out of bounds: pointer 0xfffffff8 is out of bounds for read of length 16 @100"},
      {"write_near_end", "write", {"abcd", "xy"},
       "error: plugin tried to write out of bounds: pointer 0x10000 is out of bounds for write of length 2 @100"},
      {"write_near_end", "write", {"abcde", ""},
       "error: plugin tried to write out of bounds: pointer 0xfffc is out of bounds for write of length 5 @100"},
      // The parameter types are checked before the count.
      {"i64_param", "wide", {"a"},
       "error: plugin function `wide` has a parameter that is not a 32-bit integer @100"},
      {"two_results", "pair", {"a"},
       "error: plugin function `pair` does not return exactly one 32-bit integer @100"},
      {"concat", "concat", {"a"}, "error: plugin function takes 2 arguments, but 1 was given @100"},
      {"echo", "echo", {}, "error: plugin function takes 1 argument, but 0 were given @100"},
      {"send_twice", "twice", {"a", "b"}, "error: plugin function takes 0 arguments, but 2 were given @100"},
      // Without the host functions a plugin gets only the lengths.
      {"no_imports", "lengths", {"abc", "de"}, ""},
  };
  for (const Case& c : cases) {
    Value module = load_plugin(wasm_fixture(c.fixture));
    EXPECT_EQ(call_text(module, c.func, c.buffers), c.want) << c.fixture << "." << c.func;
  }
}

TEST(PluginCall, AnEndlessLoopSpendsItsBudget) {
  SmallBudget budget;
  EXPECT_EQ(call_text(load_plugin(wasm_fixture("endless")), "spin", {}),
            "error: plugin panicked: execution budget exhausted @100");
}

TEST(PluginCall, CalleesSpendTheCallersBudgetHoweverTheyReturn) {
  SmallBudget budget;
  Value module = load_plugin(wasm_fixture("budget_calls"));
  const char* exits[] = {"falling off the end", "return", "br", "br_if", "br_table"};
  for (size_t k = 0; k < std::size(exits); ++k) {
    const std::string pick(k, 'x');
    EXPECT_EQ(call_text(module, "once", {pick}), "") << exits[k];
    EXPECT_EQ(call_text(module, "repeat", {pick}),
              "error: plugin panicked: execution budget exhausted @100")
        << exits[k];
  }
  EXPECT_EQ(call_text(module, "repeat_direct", {}),
            "error: plugin panicked: execution budget exhausted @100");
}

TEST(PluginCall, TrapsCarryTheInterpretersText) {
  std::string trap = call_text(load_plugin(wasm_fixture("trap")), "boom", {});
  EXPECT_EQ(trap.rfind("error: plugin panicked: ", 0), 0u) << trap;
  EXPECT_NE(trap.find("unreachable"), std::string::npos) << trap;
  // The interpreter's call stack is fixed: deep recursion traps instead of
  // growing the host's stack.
  std::string deep = call_text(load_plugin(wasm_fixture("recursion")), "down", {});
  EXPECT_EQ(deep.rfind("error: plugin panicked: ", 0), 0u) << deep;
  EXPECT_NE(deep.find("call stack exhausted"), std::string::npos) << deep;
}

TEST(PluginCall, BuffersBeforeTheOneThatDidNotFitAreWritten) {
  Value module = load_plugin(tagged(wasm_fixture("write_near_end"), "partial"));
  WasmPlugin& plugin = plugin_of(module, "write");
  auto instance = take_plugin_instance(plugin);
  ASSERT_TRUE(instance.ok());
  auto result = call_wasm_plugin(**instance, "write", {byte_vector({'w', 'x', 'y', 'z'}),
                                                      byte_vector({'!', '!'})});
  ASSERT_FALSE(result.ok());
  const uint8_t* memory = (*instance)->memory()->UnsafeData();
  EXPECT_EQ(std::string(memory + 0xfffc, memory + 0x10000), "wxyz");
}

TEST(PluginCall, ArgumentsAreBuffersAndLeftoversComeAfterTheRun) {
  Value module = load_plugin(tagged(wasm_fixture("counter"), "arguments"));
  Value add = plugin_member(module, "add");
  // Every positional argument that is not bytes, and the plugin does not run.
  EXPECT_EQ(text_of(call_value(add, {{nullptr, Value::str(Str("x"))}, {nullptr, Value::integer(1)}})),
            "error: expected bytes, found string @10; error: expected bytes, found integer @11");
  EXPECT_EQ(call_text(module, "add", {"first"}), "\x01");
  // A named argument is reported after the plugin ran (and was cached).
  EXPECT_EQ(text_of(call_value(add, {{nullptr, buffer("second")}, {"x", Value::integer(1)}})),
            "error: unexpected argument: x @21");
  EXPECT_EQ(call_text(module, "add", {"third"}), "\x03");
}

TEST(PluginCall, EqualCallsRunOnceAndFailuresNeverReturnTheirInstance) {
  Value module = load_plugin(tagged(wasm_fixture("counter"), "memo"));
  EXPECT_EQ(call_text(module, "add", {"a"}), "\x01");
  // Equal content from another source is the same call.
  Value same = bytes_of_str(Str("a"));
  EXPECT_EQ(text_of(call_value(plugin_member(module, "add"), {{nullptr, same}})), "\x01");
  EXPECT_EQ(call_text(module, "add", {"b"}), "\x02");
  // The trap raised the counter of an instance that is then dropped: the
  // next call starts from the module's initial memory.
  std::string boom = call_text(module, "boom", {});
  EXPECT_EQ(boom.rfind("error: plugin panicked: ", 0), 0u);
  EXPECT_EQ(call_text(module, "add", {"c"}), "\x01");
  // The failure is cached: the plugin does not run again.
  EXPECT_EQ(call_text(module, "boom", {}), boom);
  EXPECT_EQ(call_text(module, "add", {"d"}), "\x02");
  EXPECT_EQ(plugin_of(module, "add").pool_size(), 1u);
}

TEST(PluginCall, EightThreadsShareOnePluginWithAnInstanceEach) {
  Value module = load_plugin(tagged(wasm_fixture("echo"), "threads"));
  Value echo = plugin_member(module, "echo");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        std::string text = "thread " + std::to_string(t) + " call " + std::to_string(i) +
                           std::string(static_cast<size_t>(i), '.');
        if (text_of(call_value(echo, {{nullptr, buffer(text)}})) != text) ++wrong;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  size_t pool = plugin_of(module, "echo").pool_size();
  EXPECT_GE(pool, 1u);
  EXPECT_LE(pool, 8u);
}

// Resident memory of the process in bytes.
size_t resident_bytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long pages = 0, resident = 0;
  int read = std::fscanf(f, "%lu %lu", &pages, &resident);
  std::fclose(f);
  return read == 2 ? resident * 4096 : 0;
}

TEST(PluginCall, MemoryGrowsOnlyUpToTheCap) {
  // What the call adds, not the whole process: under the address sanitizer
  // the suite before this test holds most of a gigabyte of its own.
  const size_t before = resident_bytes();
  Value module = load_plugin(wasm_fixture("grow"));
  // memory.grow answers -1 inside the plugin.
  EXPECT_EQ(call_text(module, "grow", {}), "\xff\xff\xff\xff");
  EXPECT_LT(resident_bytes(), before + (size_t{1} << 30));
}

}  // namespace
}  // namespace orvel::library
