// The record of an interactive run's answers: a file that cannot be one at
// the start, the files beside it, and a file that stops taking writes in
// the middle of the run.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
      bool new_left = false;
      if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) new_left |= e.path() != file;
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

// What cannot hold the record is refused at start with the reason, and
// left as it was: the record is put in place by a rename, which would put a
// file where a device or a pipe stood.
TEST(AnswerRecord, WhatCannotHoldTheRecordIsRefusedAtStartAndLeftAsItWas) {
  testing_support::TempTree tree("answer-record");
  ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0600), 0);
  fs::create_directories(tree / "folder");
  const bool device = mknod((tree / "full").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
  struct Row {
    fs::path path;
    const char* reason;
    fs::file_type type;  // of what stands there, before and after
  } rows[] = {
      {tree / "no-such-folder" / "answers.txt", "No such file or directory",
       fs::file_type::not_found},
      {tree / "pipe", "it is a pipe", fs::file_type::fifo},
      {tree / "folder", "it is not a regular file", fs::file_type::directory},
      {tree / "full", "it is not a regular file", fs::file_type::character},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.string());
    if (row.type == fs::file_type::character && !device) {
      std::printf("skipped: this process may not make a device\n");
      continue;
    }
    platform::AnswerRecord record;
    const auto begun = record.begin(row.path.string());
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error,
              "cannot write the answer record " + row.path.string() + ": " + row.reason);
    EXPECT_FALSE(record.active());
    EXPECT_EQ(fs::symlink_status(row.path).type(), row.type);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(tree.root())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  std::vector<std::string> made = {"folder", "pipe"};
  if (device) made.insert(made.begin() + 1, "full");
  EXPECT_EQ(left, made);
}

// A file of the user's beside the record, under any name the record might
// take on its way (answers.txt.new), is neither emptied nor removed.
TEST(AnswerRecord, FilesBesideTheRecordAreLeftAlone) {
  testing_support::TempTree tree("answer-record");
  const fs::path file = tree / "answers.txt";
  const fs::path mine = tree / "answers.txt.new";
  std::ofstream(mine) << "mine\n";
  platform::AnswerRecord record;
  ASSERT_TRUE(record.begin(file.string()));
  record.note("drive", "C");
  EXPECT_EQ(testing_support::read_text(mine), "mine\n");
  EXPECT_NE(testing_support::read_text(file).find("\ndrive=C\n"), std::string::npos);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(tree.root())) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 2u) << "the record and the user's file, nothing else";
}

}  // namespace
