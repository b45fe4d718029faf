// The record of an interactive run's answers when its file stops taking
// writes in the middle of the run.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/answer_file.h"
#include "tests/support/child_run.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// What happens to the record's file after its first write.
enum class Then {
  folder_removed,  // its folder is taken away (a cleaned-up temporary folder)
  no_room,         // it may not grow (a full disk as the writer sees it: EFBIG)
  disk_full,       // its file system, one page large, is full
};

// The first failure is told once, however many answers follow; the record
// keeps what it held, no new file is left beside it, and once there is room
// again the next answer writes the whole record.
TEST(AnswerRecord, AFileThatStopsTakingWritesIsReportedOnceAndKeepsWhatItHeld) {
  struct Row {
    const char* name;
    Then then;
    const char* reason;
    bool room_comes_back;
  } rows[] = {
      {"its folder is removed", Then::folder_removed, "No such file or directory", false},
      {"it may grow no further", Then::no_room, "File too large", true},
      {"its disk is full", Then::disk_full, "No space left on device", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.then == Then::disk_full && !testing_support::can_mount_read_only()) {
      std::printf("skipped: this process may not mount\n");
      continue;
    }
    testing_support::TempTree tree("answer-record");
    const fs::path folder = tree / "record";
    fs::create_directories(folder);
    const fs::path file = folder / "answers.txt";
    const auto run = testing_support::run_in_child([&] {
      if (row.then == Then::disk_full) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") != 0) {
          std::fputs("cannot mount", stdout);
          std::_Exit(3);
        }
      }
      std::vector<std::string> reports;
      platform::AnswerRecord record;
      record.set_report([&](const std::string& m) { reports.push_back(m); });
      if (auto begun = record.begin(file.string()); !begun) {
        std::fputs(begun.error.c_str(), stdout);
        std::_Exit(4);
      }
      const std::string first = testing_support::read_text(file);
      if (row.then == Then::folder_removed) fs::remove_all(folder);
      if (row.then == Then::no_room) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{static_cast<rlim_t>(first.size()), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &r);
      }
      record.note("drive", "C");
      record.note("mode", "install");
      record.note("package", "2");
      std::string kept = fs::exists(file) ? testing_support::read_text(file) : first;
      const bool new_left = fs::exists(file.string() + ".new");
      std::string whole;
      if (row.room_comes_back) {
        const rlimit r{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &r);
        record.note("confirm", "yes");
        whole = testing_support::read_text(file).substr(first.size());
      }
      std::printf("%zu reports|%s|%s|%s|%s", reports.size(),
                  reports.empty() ? "" : reports[0].c_str(), kept == first ? "kept" : "changed",
                  new_left ? "new file left" : "no new file", whole.c_str());
      std::fflush(stdout);
      std::_Exit(0);
    });
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string told = "1 reports|cannot write the answer record " + file.string() + ": ";
    EXPECT_EQ(run.output.rfind(told, 0), 0u) << run.output;
    EXPECT_NE(run.output.find(std::string(row.reason) + "|kept|no new file|"), std::string::npos)
        << run.output;
    if (row.room_comes_back) {
      EXPECT_NE(run.output.find("|drive=C\nmode=install\npackage=2\nconfirm=yes\n"),
                std::string::npos)
          << run.output;
    }
  }
}

}  // namespace
