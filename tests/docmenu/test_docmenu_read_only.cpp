// The launcher on a read-only documentation disk: its swap files cannot go
// into its own folder, so they go to a private folder of the user's, and
// nothing is left there afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "docmenu/launcher.h"
#include "platform/dos/dos_testing.h"
#include "platform/machine/machine.h"
#include "tests/support/headless_machine.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tree_snapshot.h"
#include "tests/support/watched_keys.h"
#include "winlib/library_state.h"

namespace {

namespace fs = std::filesystem;

TEST(DocmenuReadOnly, RunsFromAReadOnlyMount) {
  if (!testing_support::can_mount_read_only())
    GTEST_SKIP() << "this process may not mount; RunsFromASimulatedReadOnlyDisk stands in";
  testing_support::TempTree tree{"docmenu-ro"};
  const fs::path root = tree.root();
  const fs::path docs = root / "A" / "DOCS";
  fs::create_directories(docs.parent_path());
  fs::copy(testing_support::build_path("examples/docs"), docs, fs::copy_options::recursive);
  fs::create_directories(root / "C");
  fs::create_directories(root / "tmp");
  std::ofstream(root / "keys.txt") << "2 Enter\n";
  const auto before = testing_support::tree_snapshot(docs);
  const std::map<std::string, std::string> env = {
      {"WINLIB_SCREEN", "headless"},
      {"WINLIB_KEYS", (root / "keys.txt").string()},
      {"WINLIB_SCREEN_DUMP", (root / "screen.txt").string()},
      {"WINLIB_DRIVES", "A=" + (root / "A").string() + ",C=" + (root / "C").string()},
      {"TMPDIR", (root / "tmp").string()}};
  const auto run = testing_support::run_program(
      "/usr/bin/unshare",
      {"--mount", "--propagation", "private", "/bin/sh", "-c",
       "mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\" \"$1\" && "
       "touch \"$1/probe\" 2>/dev/null && exit 99; exec \"$1/docmenu\"",
       "sh", docs.string()},
      root / "C", env);
  ASSERT_NE(run.status, 99) << "the folder was not read-only";
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string screen = testing_support::read_text(root / "screen.txt");
  EXPECT_NE(screen.find("1) Read/Print Docs."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Can't open"), std::string::npos) << screen;
  EXPECT_EQ(testing_support::tree_snapshot(docs), before);
  EXPECT_TRUE(fs::is_empty(root / "tmp")) << "the private folder is left behind";
}

TEST(DocmenuReadOnly, RunsFromASimulatedReadOnlyDisk) {
  testing_support::HeadlessMachine disks{{'A', 'C'}, 'A'};
  const fs::path docs = disks.dir('A') / "DOCS";
  fs::copy(testing_support::build_path("examples/docs"), docs, fs::copy_options::recursive);
  for (const auto& e : fs::directory_iterator(docs))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_exec);
  platform::dos_testing::set_read_only_medium(platform::dos(), 0, true);
  bool looked = false;
  auto watch = [&](std::size_t k) {
    if (k != 0) return;
    looked = true;
    EXPECT_NE(disks.console().dump().find("1) Read/Print Docs."), std::string::npos);
    const std::string win_dat = winlib::library().swap_host_paths[winlib::win_dat];
    EXPECT_TRUE(fs::exists(win_dat)) << win_dat;
    EXPECT_NE(fs::path(win_dat).parent_path(), docs);
  };
  disks.machine().keyboard.set_source(
      std::make_unique<testing_support::WatchedKeys>(testing_support::keys_of("2\r"), watch));
  EXPECT_EQ(launcher::run_docmenu("A:\\DOCS\\DOCMENU"), 0);
  EXPECT_TRUE(looked);
  EXPECT_FALSE(testing_support::swap_file_below(disks.dir('A')));
}

}  // namespace
