// How DOS names (code page 437 bytes) and host names (UTF-8) map: a DOS name
// made by a program is the UTF-8 of its characters on the host, a UTF-8 host
// name whose characters the code page has is that DOS name, other names keep
// their short forms, and names written as raw bytes by older versions still
// open under the DOS name they were made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/machine/machine.h"
#include "tests/support/dos_file_text.h"
#include "tests/support/headless_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessMachine;
namespace names = platform::dos_names;

// Bytes shown as \xNN for readable failures.
std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::vector<std::string> listed(const char* pattern) {
  std::vector<std::string> out;
  const auto found = platform::dos().find_files(pattern, platform::attr::directory);
  for (const auto& f : found.value)
    if (f.name != "." && f.name != "..") out.push_back(f.name);
  return out;
}

std::string read_dos(const std::string& path) {
  return testing_support::read_dos(platform::dos(), path);
}

// A program makes a name; the host holds its UTF-8 form, the search gives
// the DOS bytes back, and the name opens by them.
TEST(DosHostNames, DosNamesBecomeTheirUtf8OnTheHost) {
  struct Row {
    const char* dos;
    const char* host;
    bool folder;
  } rows[] = {
      {"B\x9ARO", "B\xC3\x9CRO", true},                   // BÜRO, MD C:\BÜRO
      {"CAF\x90.TXT", "CAF\xC3\x89.TXT", false},          // CAFÉ.TXT
      {"\x80" "A.TXT", "\xC3\x87" "A.TXT", false},        // ÇA.TXT
      {"PI\xE3.DAT", "PI\xCF\x80.DAT", false},            // Greek pi
      {"\xE1", "\xC3\x9F", false},                        // sharp s
      {"BOX\xCD", "BOX\xE2\x95\x90", true},               // a double line
      {"PLAIN.TXT", "PLAIN.TXT", false},
  };
  HeadlessMachine m({'C'}, 'C');
  auto& dos = platform::dos();
  for (const Row& r : rows) {
    const std::string path = std::string("C:\\") + r.dos;
    ASSERT_EQ(r.folder ? dos.make_directory(path).error : dos.create(path).error, 0)
        << shown(r.dos);
    EXPECT_TRUE(fs::exists(m.dir('C') / r.host)) << shown(r.dos) << " should be " << r.host;
    EXPECT_EQ(names::dos_bytes_of(r.host).value_or("?"), r.dos) << r.host;
  }
  std::vector<std::string> all = listed("C:\\*.*");
  for (const Row& r : rows)
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string(r.dos)), 1) << shown(r.dos);
  EXPECT_EQ(all.size(), std::size(rows));
  // Inside the folder made by its DOS name, in small letters too (u-umlaut
  // 0x81 is the small form of 0x9A).
  ASSERT_EQ(dos.create("C:\\b\x81ro\\brief.txt").error, 0);
  EXPECT_TRUE(fs::exists(m.dir('C') / "B\xC3\x9CRO" / "brief.txt"));
  EXPECT_EQ(dos.make_directory("C:\\B\x9ARO").error, EEXIST);
}

// Names made on the host: those whose characters code page 437 has are DOS
// names of their own (upper case where the code page has the capital),
// others get short forms as before.
TEST(DosHostNames, HostNamesInUtf8AreTheirCodePageNames) {
  struct Row {
    const char* host;
    const char* dos;
  } rows[] = {
      {"B\xC3\xBCro", "B\x9ARO"},                         // Büro
      {"caf\xC3\xA9.txt", "CAF\x90.TXT"},                 // café.txt
      {"na\xC3\xAFve.txt", "NA\x8BVE.TXT"},               // naïve: no capital i-diaeresis
      {"Gr\xC3\xB6\xC3\x9F" "e.doc", "GR\x99\xE1" "E.DOC"},  // Größe.doc
      {"\xC3\xBC" "berlange Datei.txt", "_BERLA~1.TXT"},  // too long: a short form
      {"\xC4\x8D" "as.txt", "_AS~1.TXT"},                 // c-caron: not in the code page
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"},       // two CJK characters
      {"B\x84R.TXT", "B\x8ER.TXT"},                       // raw bytes of an older version
  };
  HeadlessMachine m({'C'}, 'C');
  for (const Row& r : rows) m.write_file('C', std::string("d/") + r.host, r.host);
  const std::vector<std::string> all = listed("C:\\D\\*.*");
  for (const Row& r : rows) {
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string(r.dos)), 1)
        << r.host << " should show as " << shown(r.dos);
    EXPECT_EQ(read_dos(std::string("C:\\D\\") + r.dos), r.host) << shown(r.dos);
  }
  EXPECT_EQ(all.size(), std::size(rows));
  // Any case of the DOS name finds it: b, u-umlaut 0x81, r, o.
  EXPECT_EQ(read_dos("C:\\D\\b\x81ro"), "B\xC3\xBCro");
  EXPECT_EQ(read_dos("C:\\D\\gr\x94\xE1" "e.doc"), "Gr\xC3\xB6\xC3\x9F" "e.doc");
}

TEST(DosHostNames, EveryCharacterOfTheCodePageRoundTrips) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string dos = std::string("A") + static_cast<char>(byte) + ".TXT";
    const std::string host = names::host_name_of(dos);
    EXPECT_NE(host, dos) << "byte " << byte << " kept raw";
    EXPECT_EQ(names::dos_bytes_of(host).value_or("?"), dos) << "byte " << byte;
  }
  // Host to DOS to host: a UTF-8 name of the code page's characters comes back.
  const std::string host = "\xC3\x84rger \xE2\x95\x94\xE2\x95\x90\xCF\x80";  // Ärger ╔═π
  EXPECT_EQ(names::host_name_of(names::dos_bytes_of(host).value_or("?")), host);
  // Malformed UTF-8 (a lone continuation byte, an overlong slash, a cut
  // sequence) is no UTF-8 name: its bytes are its DOS name, as before.
  for (const std::string raw : {"A\x9A", "\xC0\xAF", "AB\xE2\x95"})
    EXPECT_EQ(names::dos_bytes_of(raw).value_or("?"), raw) << shown(raw);
}

// Names that older versions wrote as the DOS name's bytes open, list, delete
// and are found by a new MD of the same name rather than made twice.
TEST(DosHostNames, RawByteNamesOfOlderVersionsStillOpen) {
  HeadlessMachine m({'C'}, 'C');
  m.write_file('C', "B\x9ARO/NOTIZ.TXT", "old");  // MD C:\BÜRO as bytes
  m.write_file('C', "CAF\x90.TXT", "raw");
  auto& dos = platform::dos();
  EXPECT_EQ(read_dos("C:\\B\x9ARO\\NOTIZ.TXT"), "old");
  EXPECT_EQ(read_dos("C:\\caf\x82.txt"), "raw");
  EXPECT_EQ(dos.make_directory("C:\\B\x9ARO").error, EEXIST);
  const std::vector<std::string> all = listed("C:\\*.*");
  EXPECT_EQ(all, (std::vector<std::string>{"B\x9ARO", "CAF\x90.TXT"}));
  ASSERT_EQ(dos.change_directory("C:\\B\x9ARO").error, 0);
  EXPECT_EQ(dos.current_directory().value_or("?"), "C:\\B\x9ARO");
  EXPECT_EQ(dos.remove("C:\\CAF\x90.TXT").error, 0);
  EXPECT_FALSE(fs::exists(m.dir('C') / "CAF\x90.TXT"));
}

}  // namespace
