/*
 * Feeds JSON request lines to an InstallerCommands table inside the test process and compares the
 * lines it sends back, mostly as exact text. The fixture supplies the sandbox, the archive and the
 * seams through which the table learns its environment, its own program and its mode. A request
 * goes in through handle_line, its job reports progress events and then one answer through the
 * send callback, and wait_idle has to return before the collected lines are read. Files left in
 * the sandbox are checked afterwards, and they carry over between runs within one test.
 */
#include "lw-launchpad/installer_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "install_fixture.h"
#include "lw-json/json.h"
#include "lw-launchpad/product.h"

namespace lw::launchpad {
namespace {

using namespace lw::launchpad::testing;
namespace fs = std::filesystem;

// The installer's table in a sandbox: every output line in the order written.
class InstallerCommandsTest : public InstallSandbox {
 protected:
  // A test changes these before it calls run: the archive and system_changes are taken when a
  // table is built, while uninstall_mode is read through a callback each time it is asked for.
  std::vector<std::uint8_t> zip = payload();
  bool uninstall_mode = false;
  bool system_changes = true;

  // The callbacks hold `this`, so a table built from them must not outlive the fixture.
  // own_program names the fixture's small installer file instead of the test binary.
  InstallerSeams seams() {
    InstallerSeams s;
    std::map<std::string, std::string> vars{{"LW_SETUP_SANDBOX", root.string()}};
    if (!system_changes) vars["LW_SETUP_NO_SYSTEM"] = "1";
    s.env = shell::fixed_env(vars);
    s.own_program = [this]() -> support::Result<fs::path, InstallError> { return installer; };
    s.uninstall_mode = [this] { return uninstall_mode; };
    return s;
  }

  // Sends each line, waits for the jobs, gives every line written.
  std::vector<std::string> run(InstallerCommands& commands, const std::vector<std::string>& requests) {
    std::vector<std::string> out;
    std::mutex m;
    // Jobs may send from another thread than the one feeding requests, hence the lock around the
    // shared vector.
    shell::Send send = [&](std::string l) {
      std::lock_guard lock(m);
      out.push_back(std::move(l));
    };
    for (const auto& r : requests) commands.handle_line(r, send);
    // The callback refers to `out` and `m` on this stack frame, so no job may still be running
    // when the function returns.
    commands.wait_idle();
    return out;
  }
  // Builds a new table for each call, so changes to the fixture's fields take effect. The `true`
  // is what info reports as has_app.
  std::vector<std::string> run(const std::vector<std::string>& requests) {
    InstallerCommands commands(zip, true, seams());
    return run(commands, requests);
  }

  std::string folder() const { return layout(system_changes).install_folder.string(); }
};

// Key order and spacing are part of the expectation, since the result is compared as text.
std::string progress(int percent, std::string_view step) {
  return "{\"event\":\"progress\",\"payload\":{\"percent\":" + std::to_string(percent) + ",\"step\":\"" +
         std::string(step) + "\"}}";
}

TEST_F(InstallerCommandsTest, InfoTellsModeFolderAndWhatIsThere) {
  auto info = [&](std::string_view mode, bool existing, bool has_app) {
    return "{\"id\":1,\"ok\":{\"mode\":\"" + std::string(mode) + "\",\"version\":\"0.1.0\",\"folder\":\"" +
           folder() + "\",\"existing\":" + (existing ? "true" : "false") +
           ",\"has_app\":" + (has_app ? "true" : "false") + "}}";
  };
  const std::string request = R"({"id":1,"cmd":"info"})";
  EXPECT_EQ(run({request}), std::vector<std::string>{info("install", false, true)});

  // Anything of the program's name counts, a folder too.
  fs::create_directories(fs::path(folder()) / kProgramFile);
  // The same request now reports existing as true, although only an empty folder bears the
  // program's name.
  EXPECT_EQ(run({request}), std::vector<std::string>{info("install", true, true)});

  uninstall_mode = true;
  EXPECT_EQ(run({request}), std::vector<std::string>{info("uninstall", true, true)});

  // No archive and a false flag turn has_app off; the mode and the existing installation are still
  // reported.
  InstallerCommands empty({}, false, seams());
  EXPECT_EQ(run(empty, {request}), std::vector<std::string>{info("uninstall", true, false)});
}

TEST_F(InstallerCommandsTest, RefusalsArePlainSentencesWithoutEvents) {
  const std::string arg = "invalid args `desktopShortcut` for command `install`: ";
  struct Case {
    std::string request, reply;
  } cases[] = {
      {R"({"id":1,"cmd":"install"})", arg + "missing required key desktopShortcut"},
      {R"({"id":1,"cmd":"install","args":{"desktopShortcut":"yes"}})", arg + "invalid type: a string, expected a boolean"},
      {R"({"id":1,"cmd":"install","args":{"desktopShortcut":1}})", arg + "invalid type: integer `1`, expected a boolean"},
      {R"({"id":1,"cmd":"Info"})", "Unknown command `Info`."},
      {R"({"id":1,"cmd":"launch_app"})", "Unknown command `launch_app`."},
      {R"({"id":1,"cmd":"set_title","args":{"title":"x"}})", "Unknown command `set_title`."},
      {R"({"id":1,"cmd":"info","args":[]})", "invalid args for command `info`: expected a JSON object"},
  };
  // Comparing the whole list shows that a refusal is one line with no progress event before it.
  // The reply texts hold no quotes or backslashes, so they can be put into the JSON unescaped.
  for (const auto& c : cases) {
    EXPECT_EQ(run({c.request}), std::vector<std::string>{"{\"id\":1,\"err\":\"" + c.reply + "\"}"}) << c.request;
  }
  // A line that is no JSON still gets exactly one line back; its wording is left open.
  EXPECT_EQ(run({"not json"}).size(), 1u);
  // The refused install requests must not have created even the sandbox root.
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(InstallerCommandsTest, InstallSendsEveryStepBeforeItsAnswer) {
  for (bool system : {true, false}) {
    system_changes = system;
    // Makes the second round a first installation again.
    fs::remove_all(root);
    // Extra keys are ignored.
    auto lines = run({R"({"id":7,"cmd":"install","args":{"desktopShortcut":true,"other":2}})"});
    // Six is the least possible: copy at 0, copy reaching 80, the steps at 85, 92 and 100, and the
    // answer.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.front(), progress(0, "copy"));
    int last = 0;
    std::size_t i = 1;
    // Walks the copy events, whose number is not fixed. Percentages may repeat but not fall, and
    // the last must be 80; `i` then stands on the first line after them.
    for (; i < lines.size() && lines[i].find("\"copy\"") != std::string::npos; ++i) {
      int p = nlohmann::json::parse(lines[i])["payload"]["percent"].get<int>();
      EXPECT_GE(p, last);
      last = p;
    }
    EXPECT_EQ(last, 80);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end()),
              (std::vector<std::string>{progress(85, "shortcuts"), progress(92, "register"),
                                        progress(100, "finish"), R"({"id":7,"ok":null})"}));
    // The request asks for a desktop shortcut in both rounds, yet with system changes off none is
    // written, even though the shortcuts and register steps are still reported.
    EXPECT_EQ(fs::exists(layout(system).desktop_folder / kDesktopEntryFile), system);
    EXPECT_TRUE(fs::exists(fs::path(folder()) / kProgramFile));
  }
}

TEST_F(InstallerCommandsTest, FailuresAnswerWithTheErrorObject) {
  const std::string install = R"({"id":2,"cmd":"install","args":{"desktopShortcut":true}})";
  {
    // A folder occupies the temporary name LICENSE is written under, so opening it fails with
    // error 21. That happens while copying, so the line before the answer is a copy event.
    fs::create_directories(fs::path(folder()) / "LICENSE.part");
    auto lines = run({install});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), R"x({"id":2,"err":{"code":"disk","detail":"Is a directory (os error 21)"}})x");
    EXPECT_NE(lines[lines.size() - 2].find("\"copy\""), std::string::npos);
    fs::remove_all(root);
  }
  {
    // Three bytes that are no zip archive give no_payload, even though the table is told it has an
    // application.
    zip = {'n', 'o', 't'};
    EXPECT_EQ(run({install}).back(), R"({"id":2,"err":{"code":"no_payload"}})");
    zip = payload();
  }
  {
    // A plain file where the menu folder belongs fails after copying, so the code is "system"
    // rather than "disk". The detail depends on the failing call and is only required to be
    // present.
    spill(layout().start_menu_folder, "a file where the menu folder goes");
    auto reply = nlohmann::json::parse(run({install}).back());
    EXPECT_EQ(reply["err"]["code"], "system");
    EXPECT_FALSE(reply["err"]["detail"].get<std::string>().empty());
    fs::remove_all(root);
  }
  {
    // An exception inside the job must still produce an answer, as a disk error prefixed with "job
    // failed: ". An error that is returned keeps its own text. Both replies stand alone, so the
    // program's own path is looked up before the first progress event.
    InstallerSeams s = seams();
    s.own_program = []() -> support::Result<fs::path, InstallError> { throw std::runtime_error("boom"); };
    InstallerCommands throwing(zip, true, s);
    EXPECT_EQ(run(throwing, {install}),
              std::vector<std::string>{R"({"id":2,"err":{"code":"disk","detail":"job failed: boom"}})"});
    s.own_program = []() -> support::Result<fs::path, InstallError> {
      return support::err(InstallError::disk(system_error_text(ENOENT)));
    };
    InstallerCommands lost(zip, true, s);
    EXPECT_EQ(run(lost, {install}), std::vector<std::string>{
                                        R"x({"id":2,"err":{"code":"disk","detail":"No such file or directory (os error 2)"}})x"});
  }
}

// The raw strings contain quotes and backslashes, and `\n` there is two characters, so a missing
// escape would change the text or break the parse. The two errors without text must leave the key
// out instead of sending it empty.
TEST_F(InstallerCommandsTest, ErrorObjectsKeepTheirTextAndHaveDetailOnlyWhereItIsCarried) {
  const InstallError cases[] = {InstallError::disk(R"(C:\a "b" \\ \n)"), InstallError::system("w \"x\""),
                                InstallError::no_payload(), InstallError::app_running()};
  for (const auto& e : cases) {
    auto back = nlohmann::json::parse(install_error_json(e));
    EXPECT_EQ(back["code"], std::string(e.code()));
    EXPECT_EQ(back.contains("detail"), !e.detail.empty());
    if (!e.detail.empty()) {
      EXPECT_EQ(back["detail"], e.detail);
    }
  }
}

TEST_F(InstallerCommandsTest, UninstallIsRefusedWhileTheProgramRunsAndRemovesAfterwards) {
  ASSERT_EQ(run({R"({"id":1,"cmd":"install","args":{"desktopShortcut":false}})"}).back(), R"({"id":1,"ok":null})");
  const fs::path program = fs::path(folder()) / kProgramFile;
  const fs::path uninstaller = fs::path(folder()) / kUninstallerFile;
  // Replaces the installed fixture program, which is only text, with a copy of /bin/sleep so that
  // a real process runs from that path.
  pid_t pid = start_program(program);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(run({R"({"id":3,"cmd":"uninstall"})"}),
            std::vector<std::string>{R"({"id":3,"err":{"code":"app_running"}})"});
  // Also reaps the process, so it is entirely gone before the second attempt.
  stop_program(pid);
  EXPECT_TRUE(fs::exists(uninstaller));

  EXPECT_EQ(run({R"({"id":4,"cmd":"uninstall"})"}), std::vector<std::string>{R"({"id":4,"ok":null})"});
  EXPECT_FALSE(fs::exists(uninstaller));
  EXPECT_FALSE(fs::exists(folder()));
}

// Both requests go to one table before anything is waited for, so this shows that the jobs run one
// after the other without mixing their events.
TEST_F(InstallerCommandsTest, TwoInstallsAnswerInTurn) {
  auto lines = run({R"({"id":1,"cmd":"install","args":{"desktopShortcut":false}})",
                    R"({"id":2,"cmd":"install","args":{"desktopShortcut":false}})"});
  auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  const auto first_reply = at(R"({"id":1,"ok":null})");
  const auto second_reply = at(R"({"id":2,"ok":null})");
  ASSERT_LT(second_reply, static_cast<long>(lines.size()));
  // The second's events all come after the first's answer.
  EXPECT_EQ(std::count(lines.begin(), lines.begin() + first_reply, progress(100, "finish")), 1);
  EXPECT_EQ(lines[static_cast<std::size_t>(first_reply) + 1], progress(0, "copy"));
  EXPECT_EQ(lines[static_cast<std::size_t>(second_reply) - 1], progress(100, "finish"));
}

TEST_F(InstallerCommandsTest, LaunchStartsTheProgramAwayFromTheBridge) {
  const std::string launch = R"({"id":5,"cmd":"launch"})";
  // Nothing is installed yet and the answer is still ok: it does not tell whether the program
  // started.
  EXPECT_EQ(run({launch}), std::vector<std::string>{R"({"id":5,"ok":null})"});

  const fs::path report = dir.path() / "launched.txt";
  const fs::path program = fs::path(folder()) / kProgramFile;
  // The script notes its argument count, working folder and standard input. It writes to a
  // temporary name and renames it at the end, so the wait below cannot see a half-written report.
  // Tools are named by full path because PATH holds only the fixture's bin folder.
  spill(program, "#!/bin/sh\necho \"$#\" > '" + report.string() + ".tmp'\npwd >> '" + report.string() +
                     ".tmp'\n/bin/readlink /proc/$$/fd/0 >> '" + report.string() + ".tmp'\necho noise\n/bin/mv '" +
                     report.string() + ".tmp' '" + report.string() + "'\n");
  fs::permissions(program, static_cast<fs::perms>(0755));
  EXPECT_EQ(run({launch}), std::vector<std::string>{R"({"id":5,"ok":null})"});
  // The answer does not wait for the program, so the report is polled for, up to 500 times 10 ms,
  // about five seconds.
  for (int i = 0; i < 500 && !fs::exists(report); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // No arguments, the working folder of this process, and /dev/null as input, so the program
  // cannot take request lines meant for the bridge.
  EXPECT_EQ(slurp(report), "0\n" + fs::current_path().string() + "\n/dev/null\n");
}

TEST(SemanticVersion, ReadsThreePlainNumbers) {
  EXPECT_EQ(parse_semantic_version("0.1.0").value(), (SemanticVersion{0, 1, 0}));
  EXPECT_EQ(parse_semantic_version("12.0.345").value(), (SemanticVersion{12, 0, 345}));
  // Exactly three numbers are accepted: a leading zero, a trailing dot, a suffix or a number too
  // large even for 64 bits is refused.
  for (std::string_view bad : {"", "0.1", "0.1.0.", "01.1.0", "0.1.x", "a.b.c", "0..1", "0.1.0-rc", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semantic_version(bad).ok()) << bad;
  // A context is made even without an archive, and its version agrees with the one info reports.
  auto context = make_installer_context({}, false);
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context.value().version, (SemanticVersion{0, 1, 0}));
  EXPECT_NE(context.value().commands, nullptr);
}

}  // namespace
}  // namespace lw::launchpad
