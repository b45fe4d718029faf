// The small rules of DOS text that paths, command lines and the programs
// share: drive prefixes, drive letters, upper case and blanks.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/dos/dos_names.h"

namespace {

namespace names = platform::dos_names;

struct DriveTextRow {
  std::string_view text;
  bool prefix;      // has_drive_prefix
  bool drive_only;  // is_drive_only
};

TEST(DosTextRules, DrivePrefixes) {
  const DriveTextRow rows[] = {
      {"C:", true, true},        {"c:", true, true},         {"C:\\DEMO", true, false},
      {"a:FILE.TXT", true, false}, {"1:", false, false},     {":", false, false},
      {"C", false, false},       {"", false, false},         {"\\C:", false, false},
      {"[:", false, false},      {"\x9A:", false, false},    {"CC:", false, false},
  };
  for (const DriveTextRow& row : rows) {
    EXPECT_EQ(names::has_drive_prefix(row.text), row.prefix) << '"' << row.text << '"';
    EXPECT_EQ(names::is_drive_only(row.text), row.drive_only) << '"' << row.text << '"';
  }
}

TEST(DosTextRules, LettersUpperCaseAndBlanks) {
  EXPECT_EQ(names::drive_of_letter('A'), 0);
  EXPECT_EQ(names::drive_of_letter('c'), 2);
  EXPECT_EQ(names::drive_of_letter('Z'), 25);
  // a-z only: the code page's small letters keep their bytes (dos_upper maps them).
  EXPECT_EQ(names::upper_char('q'), 'Q');
  EXPECT_EQ(names::upper_char('{'), '{');
  EXPECT_EQ(names::upper_char('`'), '`');
  EXPECT_EQ(names::upper_char('\x81'), '\x81');
  for (const char c : {' ', '\t'}) EXPECT_TRUE(names::is_blank(c)) << int(c);
  for (const char c : {'\n', '\r', ',', '\0'}) EXPECT_FALSE(names::is_blank(c)) << int(c);
  for (const char c : {'@', '[', '`', '{', '0'}) EXPECT_FALSE(names::is_letter(c)) << c;
}

}  // namespace
