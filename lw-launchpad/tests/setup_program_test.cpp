// The setup program that carries no archive, run as a process: its switches,
// its exit statuses and its bridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install_fixture.h"
#include "lw-launchpad/product.h"
#include "lw-launchpad/run_installer.h"
#include "support/test_paths.h"

#ifdef LW_HAS_SETUP_EMPTY_PROGRAM
namespace lw::launchpad {
namespace {

using namespace lw::launchpad::testing;
namespace fs = std::filesystem;

// Each spawned program learns of the sandbox through LW_SETUP_SANDBOX, which it inherits from this
// process, so the variable has to be set before run() and cleared again for later tests.
class SetupProgram : public InstallSandbox {
 protected:
  void SetUp() override {
    // The base goes first because the next line reads root; TearDown undoes the steps in the
    // opposite order.
    InstallSandbox::SetUp();
    ::setenv("LW_SETUP_SANDBOX", root.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("LW_SETUP_SANDBOX");
    InstallSandbox::TearDown();
  }

  // Runs the program as `argv0` with `args`, its input from a file holding
  // `input`.
  Outcome run(const std::string& argv0, const std::vector<std::string>& args, const std::string& input = "") {
    // The input is always a real file, so a test that passes no input gives the program an
    // immediate end of file instead of a stream it could wait on.
    const fs::path in = dir.path() / "in.txt";
    spill(in, input);
    return run_program(support::named_test_path("larkwell-studio-setup-empty"),
                       {.argv0 = argv0, .args = args, .input_file = in.string()}, dir.path());
  }
};

// The expected statuses pin down the matching: /s counts in either case and at any position, while
// --silent and --uninstall count only in lower case. So "--Uninstall /s" is read as a silent
// install and ends with 1, and "--SILENT" falls through to the bridge, which ends with 0 on empty
// input.
TEST_F(SetupProgram, SwitchesChooseTheUnattendedRun) {
  struct Case {
    std::string argv0;
    std::vector<std::string> args;
    int status;  // an install carrying nothing fails, a removal of nothing succeeds
  } cases[] = {
      {"setup", {"/S"}, 1},
      {"setup", {"a", "/s", "b"}, 1},
      {"setup", {"--silent"}, 1},
      {"setup", {"--Uninstall", "/s"}, 1},
      {"setup", {"/s", "--uninstall"}, 0},
      {"setup", {"--uninstall", "/s"}, 0},
      {"--uninstall", {"/s"}, 0},
      {"/s", {}, 0},  // the program path is no switch: the bridge, input empty
      {"setup", {"/silent"}, 0},
      {"setup", {"-s"}, 0},
      {"setup", {"--SILENT"}, 0},
      {"setup", {"s"}, 0},
      {"setup", {"/s\xff"}, 0},
  };
  for (const auto& c : cases) {
    auto o = run(c.argv0, c.args);
    std::string what = c.argv0;
    for (const auto& a : c.args) what += " " + a;
    EXPECT_EQ(o.status, c.status) << what;
    EXPECT_EQ(o.out, "") << what;
    EXPECT_EQ(o.err, "") << what;
    // Even the runs that fail with 1 must leave nothing behind in the sandbox.
    EXPECT_EQ(tree(root), std::vector<std::string>{}) << what;
  }
}

TEST_F(SetupProgram, TheBridgeAnswersUntilInputEnds) {
  // The folder in the expected answer comes from this process's layout(), so the comparison also
  // proves that the child derives the same install folder from its environment.
  const std::string info = "{\"id\":1,\"ok\":{\"mode\":\"install\",\"version\":\"0.1.0\",\"folder\":\"" +
                           layout().install_folder.string() + "\",\"existing\":false,\"has_app\":false}}\n";
  auto o = run("setup", {}, "{\"id\":1,\"cmd\":\"info\"}\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, info);
  EXPECT_EQ(o.err, "");

  // The end of input ends the process at once, a job still running or not.
  o = run("setup", {}, "{\"id\":1,\"cmd\":\"info\"}\n{\"id\":2,\"cmd\":\"install\",\"args\":{\"desktopShortcut\":true}}\n");
  EXPECT_EQ(o.status, 0);
  // Only the first answer is compared, because whether anything about job 2 is written before the
  // process ends depends on timing.
  EXPECT_EQ(o.out.substr(0, info.size()), info);
  EXPECT_EQ(tree(root), std::vector<std::string>{});
}

// Status 2 means that the bridge could not start, as distinct from 1 for an unattended run that
// failed.
TEST_F(SetupProgram, TheBridgeNeedsItsInputAndOutputOpen) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> closed;
    int status;
    std::string err;
  } cases[] = {
      {{}, {0}, 2, "the installer could not start: standard input is not open\n"},
      {{}, {1}, 2, "the installer could not start: standard output is not open\n"},
      // The unattended run reads and writes neither.
      {{"--uninstall", "/s"}, {0, 1}, 0, ""},
  };
  for (const auto& c : cases) {
    // run() always supplies an input file, so this test calls run_program itself and lists the
    // descriptors to close: 0 is standard input, 1 standard output.
    auto o = run_program(support::named_test_path("larkwell-studio-setup-empty"),
                         {.argv0 = "setup", .args = c.args, .closed = c.closed}, dir.path());
    EXPECT_EQ(o.status, c.status) << c.err;
    EXPECT_EQ(o.err, c.err);
  }
}

TEST_F(SetupProgram, UnattendedRunsReportOnlyByStatus) {
  ::setenv("LW_SETUP_NO_SYSTEM", "1", 1);
  const auto zip = payload();
  // layout(false) matches the LW_SETUP_NO_SYSTEM setting above; both leave out the system changes.
  const fs::path folder = layout(false).install_folder;
  // The second argument selects the direction: false installs or updates, true removes. These
  // calls run inside the test process, with the archive handed over directly.
  EXPECT_EQ(run_unattended(zip, false), 0);
  EXPECT_EQ(tree(root), (std::vector<std::string>{"Programs", "Programs/Larkwell Studio",
                                                  "Programs/Larkwell Studio/LICENSE",
                                                  "Programs/Larkwell Studio/THIRD-PARTY-NOTICES.md",
                                                  "Programs/Larkwell Studio/install-manifest.txt",
                                                  "Programs/Larkwell Studio/larkwell-studio",
                                                  "Programs/Larkwell Studio/larkwell-studio-uninstall"}));
  EXPECT_EQ(mode_of(folder / kUninstallerFile), 0755u);

  // The program running: neither an update nor the removal goes through.
  pid_t pid = start_program(folder / kProgramFile);
  // Without a live process the two refusals below would prove nothing, so a failed start ends the
  // test here.
  ASSERT_GT(pid, 0);
  EXPECT_EQ(run_unattended(zip, false), 1);
  EXPECT_EQ(run_unattended(zip, true), 1);
  // The program has to be gone before the last removal, which would otherwise be refused like the
  // one above.
  stop_program(pid);
  EXPECT_TRUE(fs::exists(folder / kUninstallerFile));

  EXPECT_EQ(run_unattended(zip, true), 0);
  EXPECT_FALSE(fs::exists(folder / kProgramFile));
  ::unsetenv("LW_SETUP_NO_SYSTEM");
}

}  // namespace
}  // namespace lw::launchpad
#endif
