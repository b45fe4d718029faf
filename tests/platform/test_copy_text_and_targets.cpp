// COPY's text and binary copies (/A, /B, joins) and XCOPY's targets: a
// name template, DOS's file-or-directory question. Each row gives the disks
// before, the lines run, the result, the disks after and the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_cases.h"

namespace {

using testing_support::run_cases;
using testing_support::with;

// Text with a Ctrl+Z before its end, as DOS editors left files.
const std::vector<std::string> text = {"A:T1.TXT=one\r\n\x1Agarbage", "A:T2.TXT=two\r\n",
                                       "A:BIN=b\x1A" "b"};

TEST(CopyModes, TextCopiesEndAtTheFirstCtrlZ) {
  const std::string one = "A:\\T1.TXT\nA:\\T2.TXT\n        1 File(s) copied";
  run_cases({
      {"a join is text by default", text, {"COPY A:\\T1.TXT+A:\\T2.TXT C:\\J"}, 0,
       with(text, {"C:J=one\r\ntwo\r\n\x1A"}), one},
      {"/B before the names: every byte", text, {"COPY /B A:\\T1.TXT+A:\\T2.TXT C:\\J"}, 0,
       with(text, {"C:J=one\r\n\x1Agarbagetwo\r\n"}), one},
      {"/B after a source holds for it and those after", text,
       {"COPY A:\\T2.TXT+A:\\T1.TXT /B C:\\J"}, 0, with(text, {"C:J=two\r\none\r\n\x1Agarbage"}),
       "A:\\T2.TXT\nA:\\T1.TXT\n        1 File(s) copied"},
      {"/B after the target: no Ctrl+Z added", text, {"COPY A:\\T1.TXT+A:\\T2.TXT C:\\J /B"}, 0,
       with(text, {"C:J=one\r\ntwo\r\n"}), one},
      {"a single copy is binary", text, {"COPY A:\\T1.TXT C:\\"}, 0,
       with(text, {"C:T1.TXT=one\r\n\x1Agarbage"}), "        1 File(s) copied"},
      {"/A on a single copy: text in, a Ctrl+Z out", text, {"COPY /A A:\\T1.TXT C:\\"}, 0,
       with(text, {"C:T1.TXT=one\r\n\x1A"}), "        1 File(s) copied"},
      {"/A source, /B target", text, {"COPY A:\\T1.TXT /A C:\\X /B"}, 0,
       with(text, {"C:X=one\r\n"}), "        1 File(s) copied"},
      {"appending to the first: its own Ctrl+Z goes", with(text, {"C:LOG=log\x1A"}),
       {"COPY C:\\LOG+A:\\T2.TXT"}, 0, with(text, {"C:LOG=logtwo\r\n\x1A"}),
       "C:\\LOG\nA:\\T2.TXT\n        1 File(s) copied"},
      {"a pattern of binary parts joined with /B", text, {"COPY /B A:\\BIN+A:\\BIN C:\\J"}, 0,
       with(text, {"C:J=b\x1A" "bb\x1A" "b"}), "A:\\BIN\nA:\\BIN\n        1 File(s) copied"},
  });
}

TEST(XcopyTargets, ATemplateAndDossQuestion) {
  const std::vector<std::string> src = {"A:SRC\\", "A:SRC\\A.TXT=a", "A:SRC\\B.DAT=b",
                                        "A:SRC\\SUB\\", "A:SRC\\SUB\\C.TXT=c"};
  const std::string asked = "or directory name on the target\n(F = file, D = directory)?";
  const std::string reading = "Reading source file(s)...\n";
  run_cases({
      {"a template: its directory made, names as it makes them", src,
       {"XCOPY A:\\SRC\\*.* C:\\NEW\\*.*"}, 0,
       with(src, {"C:NEW\\", "C:NEW\\A.TXT=a", "C:NEW\\B.DAT=b"}),
       reading + "A:\\SRC\\A.TXT\nA:\\SRC\\B.DAT\n        2 File(s) copied"},
      {"a template that renames, through the tree", src, {"XCOPY A:\\SRC\\*.TXT C:\\NEW\\*.BAK /S"},
       0, with(src, {"C:NEW\\", "C:NEW\\A.BAK=a", "C:NEW\\SUB\\", "C:NEW\\SUB\\C.BAK=c"}),
       reading + "A:\\SRC\\A.TXT\nA:\\SRC\\SUB\\C.TXT\n        2 File(s) copied"},
      {"a template for one file", src, {"XCOPY A:\\SRC\\A.TXT C:\\NEW\\*.OLD"}, 0,
       with(src, {"C:NEW\\", "C:NEW\\A.OLD=a"}), reading + "A:\\SRC\\A.TXT\n        1 File(s) copied"},
      {"a name that is not there: D", src, {"XCOPY A:\\SRC\\A.TXT C:\\NEW"}, 0,
       with(src, {"C:NEW\\", "C:NEW\\A.TXT=a"}),
       "Does C:\\NEW specify a file name\n" + asked + "D\n" + reading +
           "A:\\SRC\\A.TXT\n        1 File(s) copied",
       "d"},
      {"F, after a key that is neither", src, {"XCOPY A:\\SRC\\A.TXT C:\\NEW"}, 0,
       with(src, {"C:NEW=a"}),
       "Does C:\\NEW specify a file name\n" + asked + "F\n" + reading +
           "A:\\SRC\\A.TXT\n        1 File(s) copied",
       "qF"},
      {"an existing file is copied onto, unasked", with(src, {"C:OLD=o"}),
       {"XCOPY A:\\SRC\\A.TXT C:\\OLD"}, 0, with(src, {"C:OLD=a"}),
       reading + "A:\\SRC\\A.TXT\n        1 File(s) copied"},
      {"no answer: nothing copied", src, {"XCOPY A:\\SRC\\A.TXT C:\\NEW < NUL"}, 4, src,
       "Does C:\\NEW specify a file name\n" + asked + "\n        0 File(s) copied"},
      {"wildcards in the directory part", src, {"XCOPY A:\\SRC\\*.* C:\\N*\\*.*"}, 4, src,
       "Invalid path\n        0 File(s) copied"},
  });
}

}  // namespace
