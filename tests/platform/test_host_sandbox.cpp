// Host programs on a disk run in the sandbox: what lies outside the drives
// is not there for them, nor the network; their work inside a drive is
// done. Where the sandbox cannot run, no host program runs, and the first
// says why.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine/machine.h"
#include "platform/shell/host_sandbox.h"
#include "tests/support/dos_disk.h"
#include "tests/support/headless_machine.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tree_snapshot.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;

const fs::path probe = fs::path(WINLIB_BUILD_DIR) / "tests" / "escape_probe";

// A loopback server the probe may try to reach; its port.
class Listener {
 public:
  Listener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      port_ = 0;
    else
      port_ = ntohs(at.sin_port);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

std::string sandbox_missing() {
  return platform::sandbox_unavailable("/usr/bin/bwrap");
}

struct ProbeRun {
  int result;
  std::string report;  // RESULT.TXT
  bool outside_unchanged;
  std::string screen;
};

ProbeRun run_probe(const char* mode, const std::string& bwrap = "/usr/bin/bwrap") {
  const testing_support::TempTree outside("sandbox-outside");
  fs::create_directories(outside / "home");
  std::ofstream(outside / "marker") << "outside";
  const auto before = testing_support::tree_snapshot(outside.root());
  const Listener server;
  HeadlessMachine m({'A', 'C'}, 'C');
  fs::copy_file(probe, m.dir('A') / "PROBE");
  auto& commands = platform::machine().commands;
  commands.set_host_programs(*platform::host_programs_of(mode));
  commands.set_sandbox_program(bwrap);
  m.console().clear_screen();
  ProbeRun run{};
  run.result = platform::run_command("A:\\PROBE " + (outside / "marker").string() + " " +
                                     (outside / "home").string() + " " +
                                     std::to_string(server.port()));
  run.report = fs::exists(m.dir('C') / "RESULT.TXT") ? m.read_file('C', "RESULT.TXT") : "";
  // The 80 columns wrap the message: the text as one line.
  run.screen = testing_support::screen_text(m.console());
  std::erase(run.screen, '\n');
  run.outside_unchanged = testing_support::tree_snapshot(outside.root()) == before;
  return run;
}

TEST(HostSandbox, AProgramSeesNothingOutsideTheDrivesAndNoNetwork) {
  if (const std::string why = sandbox_missing(); !why.empty()) GTEST_SKIP() << why;
  const ProbeRun run = run_probe("sandbox");
  EXPECT_EQ(run.result, 0) << run.screen;
  EXPECT_EQ(run.report, "read no\nwrite no\nconnect no\ntype no\n");
  EXPECT_TRUE(run.outside_unchanged);
}

// The same program run as the user reaches all three: the probe itself
// would see an escape.
TEST(HostSandbox, RunDirectlyTheSameProgramReachesThem) {
  const ProbeRun run = run_probe("direct");
  EXPECT_EQ(run.result, 0) << run.screen;
  EXPECT_EQ(run.report, "read yes\nwrite yes\nconnect yes\ntype yes\n");
}

TEST(HostSandbox, WithoutBubblewrapNoHostProgramRuns) {
  const ProbeRun first = run_probe("sandbox", "/nonexistent/bwrap");
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(first.report, "");
  EXPECT_TRUE(first.outside_unchanged);
  EXPECT_NE(first.screen.find("Host programs run in a sandbox, which cannot run here: "
                              "/nonexistent/bwrap (bubblewrap) is not installed"),
            std::string::npos)
      << first.screen;
  EXPECT_NE(first.screen.find("WINLIB_HOST_PROGRAMS=direct"), std::string::npos);
}

TEST(HostSandbox, TheReasonIsSaidOnceAndOffRunsNone) {
  HeadlessMachine m({'C'}, 'C');
  fs::copy_file(probe, m.dir('C') / "PROBE");
  auto& commands = platform::machine().commands;
  commands.set_sandbox_program("/nonexistent/bwrap");
  EXPECT_EQ(platform::run_command("PROBE"), 1);
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("PROBE"), 1);
  EXPECT_EQ(testing_support::screen_text(m.console()), "Bad command or file name");
  commands.set_host_programs(platform::HostPrograms::off);
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("PROBE"), 1);
  EXPECT_EQ(testing_support::screen_text(m.console()), "Bad command or file name");
  // A batch file is no host program: it still runs.
  m.write_file('C', "B.BAT", "@ECHO batch\r\n");
  m.console().clear_screen();
  EXPECT_EQ(platform::run_command("B"), 0);
  EXPECT_EQ(testing_support::screen_text(m.console()), "batch");
}

TEST(HostSandbox, TheSettingTakesThreeValues) {
  EXPECT_EQ(platform::host_programs_of(""), platform::HostPrograms::sandbox);
  EXPECT_EQ(platform::host_programs_of("sandbox"), platform::HostPrograms::sandbox);
  EXPECT_EQ(platform::host_programs_of("direct"), platform::HostPrograms::direct);
  EXPECT_EQ(platform::host_programs_of("off"), platform::HostPrograms::off);
  EXPECT_EQ(platform::host_programs_of("yes"), std::nullopt);
}

}  // namespace
