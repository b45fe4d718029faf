// The install script reader: lines read one by one from install.sys, the
// fields of headers and bodies, and the section scan that every installer
// step runs, on the example distribution script and on broken scripts.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "install/installer_state.h"
#include "install/script_reader.h"
#include "tests/support/headless_machine.h"

namespace {

using installer::FieldForm;
using installer::ScanStep;
using installer::ScriptFields;
using installer::SectionReader;
using testing_support::HeadlessMachine;

std::string read_fixture(const char* name) {
  std::ifstream in(std::string(WINLIB_SOURCE_DIR) + "/tests/install/fixtures/" + name,
                   std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The example script of a distribution: 31 lines, CR LF.
const std::string& example_script() {
  static const std::string bytes = read_fixture("example.sys");
  return bytes;
}

// Lines joined with CR LF, each line ended.
std::string crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items) s += "\n  " + item;
  return s.empty() ? " (none)" : s;
}

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() {
    if (!installer::state().script_line) {
      installer::state().script_line = std::make_unique<installer::Line>();
      allocated_ = true;
    }
  }
  ~ScriptTest() override {
    if (allocated_) installer::state().script_line.reset();
  }
  void write_script(const std::string& bytes) { machine_.write_file('A', "install.sys", bytes); }

  HeadlessMachine machine_{{'A', 'C'}, 'A'};
  bool allocated_ = false;
};

TEST_F(ScriptTest, ExampleFixtureIsCrLf) {
  const std::string& s = example_script();
  std::size_t crlf_count = 0;
  for (std::size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at + 2))
    ++crlf_count;
  EXPECT_EQ(crlf_count, 31u);
  EXPECT_EQ(s.find('\n'), s.find("\r\n") + 1);
  EXPECT_EQ(s.substr(s.size() - 9), "<<END>>\r\n");
}

// ---------------------------------------------------------------------------
// One line at a time.

struct LineRow {
  const char* name;
  std::string bytes;       // install.sys; not written when empty
  std::int32_t prime;      // offset read first (older bytes left in the buffer), or -1
  std::int32_t offset;
  std::int16_t status;
  std::string line;
  std::int32_t next;       // checked when the read succeeded
  bool past_end;
};

TEST_F(ScriptTest, ReadsOneLineAtAnOffset) {
  const std::string x255(255, 'x');
  const std::string lf_lines = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
  }();
  const std::vector<LineRow> rows = {
      {"title of a long script", example_script(), -1, 0, 0, "Demo Suite 2.1", 16, false},
      {"end marker in the short last block", example_script(), -1, 504, -1, "<<END>>", 513,
       false},
      {"script under 256 bytes", crlf({"Title", "<<END>>"}), -1, 0, -1, "Title", 7, false},
      {"empty line", crlf({"", "X"}), -1, 0, -1, "", 2, false},
      {"255 characters read whole", x255 + "\r\nNEXT\r\n", -1, 0, 0, x255, 257, false},
      {"line after 255 characters", x255 + "\r\nNEXT\r\n", -1, 257, -1, "NEXT", 263, false},
      {"256 characters without CR", std::string(256, 'x') + "\r\n", -1, 0,
       installer::script_line_too_long, "", 0, false},
      {"300-byte line", std::string(300, 'y') + "\r\nB\r\n", -1, 0,
       installer::script_line_too_long, "", 0, false},
      {"300-byte line after a short one", "A\r\n" + std::string(300, 'y') + "\r\n", -1, 3,
       installer::script_line_too_long, "", 0, false},
      {"last line without CR LF", "A\r\nLAST", -1, 3, -1, "LAST", 7, false},
      {"after a last line without CR LF", "A\r\nLAST", -1, 7, -1, "", 7, true},
      {"last line with CR but no LF", "A\r\nLAST\r", -1, 3, -1, "LAST", 9, false},
      {"255 characters and CR fill the file", x255 + "\r", -1, 257, -1, "", 257, true},
      {"offset at the end", "A\r\n", -1, 3, -1, "", 3, true},
      {"offset past the end", "A\r\n", -1, 50, -1, "", 50, true},
      {"older CR in the buffer is no line end", std::string(100, 'x') + "\r\nAB", 0, 102, -1,
       "AB", 104, false},
      {"LF-only short script", "Title\n<<MENU>>\nA\n<<END>>\n", -1, 0,
       installer::script_line_end_bad, "", 0, false},
      {"LF-only long script", lf_lines, -1, 0, installer::script_line_too_long, "", 0, false},
      {"NUL inside a line", std::string("A\0B\r\nC\r\n", 8), -1, 0, -1, "A", 5, false},
      {"no install.sys", "", -1, 0, ENOENT, "", 0, false},
      {"negative offset", "A\r\n", -1, -1, EINVAL, "", 0, false},
  };
  for (const LineRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(machine_.dir('A') / "install.sys");
    if (!row.bytes.empty()) write_script(row.bytes);
    if (row.prime >= 0) {
      ASSERT_LE(installer::read_script_line(row.prime), 0);
    }
    const installer::ScriptRead r = installer::read_script_line_at(row.offset);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(installer::read_script_line(row.offset), row.status);
    EXPECT_EQ(installer::script_line_text(), row.line);
    EXPECT_EQ(r.past_end, row.past_end);
    if (r.status <= 0) {
      EXPECT_EQ(r.next_offset, row.next);
    }
  }
}

TEST_F(ScriptTest, WalksEveryLineOfTheExample) {
  write_script(example_script());
  std::vector<std::string> lines;
  std::int32_t offset = 0;
  for (int guard = 0; guard < 40; ++guard) {
    const installer::ScriptRead r = installer::read_script_line_at(offset);
    ASSERT_LE(r.status, 0) << "at offset " << offset;
    if (r.past_end) break;
    lines.emplace_back(installer::script_line_text());
    ASSERT_GT(r.next_offset, offset);
    offset = r.next_offset;
  }
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[1], "<<INFOFILE>><1><About this package><README.TXT>");
  EXPECT_EQ(lines[16], "<COPY A:\\PROG\\*.*>");
  EXPECT_EQ(lines[30], "<<END>>");
  EXPECT_EQ(offset, static_cast<std::int32_t>(example_script().size()));
}

// ---------------------------------------------------------------------------
// Fields.

struct FieldRow {
  std::string line;
  FieldForm form;
  std::size_t index;
  const char* text;
  bool present;
};

const char* form_name(FieldForm form) { return form == FieldForm::header ? "header" : "body"; }

TEST(ScriptFields, SplitsHeadersAndBodies) {
  using F = FieldForm;
  const std::vector<FieldRow> rows = {
      {"<<COMAND>><1><2>", F::header, 0, "1", true},
      {"<<COMAND>><1><2>", F::header, 1, "2", true},
      {"<<COMAND>><1><2>", F::header, 2, "", false},
      {"<<INFOFILE>><1><About this package><README.TXT>", F::header, 1, "About this package",
       true},
      {"<<INFOFILE>><1><About this package><README.TXT>", F::header, 2, "README.TXT", true},
      {"<<PATH>><1> program files", F::header, 0, "1", true},
      {"<<PATH>><1> program files", F::header, 1, "program files", true},
      {"<<PATH>>", F::header, 0, "", false},
      {"<<MENU>>", F::header, 0, "", false},
      {"<<PATH>>>><3>", F::header, 0, "3", true},
      {"<<PATH>><3>>>><4>", F::header, 1, "4", true},
      {"notes <<PATH>><5>", F::header, 0, "5", true},
      {"<<DFILES>><1><><2>", F::header, 1, "", true},
      {"<<DFILES>><1><><2>", F::header, 2, "2", true},
      {"<COPY A:\\PROG\\*.*><>", F::body, 0, "COPY A:\\PROG\\*.*", true},
      {"<COPY A:\\PROG\\*.*><>", F::body, 1, "", true},
      {"<COPY A:\\PROG\\*.*><>", F::body, 2, "", false},
      {"<COPY A:\\PROG\\*.*>", F::body, 1, "", false},
      {"<A:\\SETUP.EXE><1>", F::body, 0, "A:\\SETUP.EXE", true},
      {"<A:\\SETUP.EXE><1>", F::body, 1, "1", true},
      {"<16><DEMO.CFG>", F::body, 0, "16", true},
      {"<16><DEMO.CFG>", F::body, 1, "DEMO.CFG", true},
      {"<xcopy a:\\pkg></s>", F::body, 1, "/s", true},
      {"setup>", F::body, 0, "etup", true},  // the first character goes, whatever it is
      {">><setup>", F::body, 0, "setup", true},
      {"<>", F::body, 0, "", true},
      {"", F::body, 0, "", false},
      {">>>", F::body, 0, "", false},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << form_name(row.form) << " \"" << row.line << "\" field "
                                      << row.index);
    EXPECT_EQ(installer::field_text(row.line, row.form, row.index), row.text);
    EXPECT_EQ(installer::field_count(row.line, row.form) > row.index, row.present);
    std::array<char, 256> out{};
    out.fill('#');
    EXPECT_TRUE(installer::copy_field(row.line, row.form, row.index, out));
    EXPECT_STREQ(out.data(), row.text);
    const ScriptFields fields(row.line, row.form);
    EXPECT_EQ(fields.text(row.index), row.text);
  }
}

TEST(ScriptFields, CopiesWithinTheBuffer) {
  struct Row {
    std::size_t size;
    const char* text;
    bool whole;
  };
  const std::string line = "<COPY A:\\PROG\\*.*><>";
  const std::vector<Row> rows = {
      {1, "", false}, {4, "COP", false}, {16, "COPY A:\\PROG\\*.", false},
      {17, "COPY A:\\PROG\\*.*", true}, {80, "COPY A:\\PROG\\*.*", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "buffer of " << row.size);
    std::array<char, 96> buffer{};
    buffer.fill('#');
    EXPECT_EQ(installer::copy_field(line, FieldForm::body, 0, std::span(buffer).first(row.size)),
              row.whole);
    EXPECT_STREQ(buffer.data(), row.text);
    for (std::size_t i = row.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << i;
  }
  std::array<char, 4> untouched{'#', '#', '#', '#'};
  EXPECT_FALSE(installer::copy_field(line, FieldForm::body, 0, std::span(untouched).first(0)));
  EXPECT_EQ(untouched[0], '#');
}

TEST(ScriptFields, ReadsNumbers) {
  struct Row {
    const char* text;
    std::int16_t value;
  };
  const std::vector<Row> rows = {
      {"1", 1},          {"  12", 12},       {"\t5", 5},         {"-1", -1},
      {"+7", 7},         {"16x", 16},        {"1 2", 1},         {"007", 7},
      {"abc", 0},        {"", 0},            {"-", 0},           {" - 3", 0},
      {"32767", 32767},  {"-32768", -32768}, {"99999", 32767},   {"-99999", -32768},
      {"65537", 32767},  {"x1", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(installer::read_number(row.text), row.value) << "\"" << row.text << "\"";
  }
  EXPECT_EQ(installer::field_number("<<PATH>>", FieldForm::header, 0), 0);
  EXPECT_EQ(installer::field_number("<<DFILES>><1><1>", FieldForm::header, 2), 0);
  EXPECT_EQ(installer::field_number("<<DFILES>><1><1><2>", FieldForm::header, 2), 2);
  EXPECT_EQ(installer::field_number("<16><DEMO.CFG>", FieldForm::body, 0), 16);
}

// ---------------------------------------------------------------------------
// The section scan.

using Select = std::function<bool(const ScriptFields&)>;

Select package_is(int p) {
  return [p](const ScriptFields& f) { return f.number(0) == p; };
}
Select package_and(int p, int n) {  // path number, or mode number
  return [p, n](const ScriptFields& f) { return f.number(0) == p && f.number(1) == n; };
}
Select package_path_pass(int p, int n, int pass) {
  return [p, n, pass](const ScriptFields& f) {
    return f.number(0) == p && f.number(1) == n && f.number(2) == pass;
  };
}
Select mode_is(int m) { return package_is(m); }  // an information header's first field

struct ScanRow {
  const char* name = "";
  std::string keyword = {};
  std::string script = {};  // not written when empty
  Select selects = {};      // empty: every section
  int limit = 0;       // lines taken at most; 0: no limit
  bool per_section = false;  // the limit counts per section instead of in all
  bool split_body = false;   // record the body lines' fields too
  bool header_only = false;  // the reader takes no body lines
  std::string fail_on = {};  // the reader fails right after recording this event
  std::int16_t result = 0;
  std::vector<std::string> events = {};
};

// Runs a scan with a reader that records what it is handed: "H:" and the
// header's fields, "L:" and each body line, "E" at each end of a body.
std::vector<std::string> run_scan(const ScanRow& row, std::int16_t& result) {
  std::vector<std::string> events;
  int taken = 0;
  auto note = [&](std::string event) {
    events.push_back(std::move(event));
    return events.back() == row.fail_on ? ScanStep::fail : ScanStep::go_on;
  };
  SectionReader reader;
  reader.keyword = row.keyword;
  reader.selects = row.selects;
  reader.take_header = [&](const ScriptFields& header) {
    if (row.per_section) taken = 0;
    std::string text = "H:";
    for (std::size_t i = 0; i < header.count(); ++i) {
      text += (i ? "|" : "") + std::string(header.text(i));
    }
    return note(text);
  };
  reader.has_room = [&] { return row.limit == 0 || taken < row.limit; };
  if (!row.header_only) {
    reader.take_line = [&](std::string_view line) {
      ++taken;
      std::string text = "L:" + std::string(line);
      if (row.split_body) {
        const ScriptFields fields(line, FieldForm::body);
        text += " =";
        for (std::size_t i = 0; i < fields.count(); ++i) {
          text += " [" + std::string(fields.text(i)) + "]";
        }
      }
      return note(text);
    };
  }
  reader.end_section = [&] { return note("E"); };
  result = installer::scan_script(reader);
  return events;
}

void check_scan_rows(const std::vector<ScanRow>& rows,
                     const std::function<void(const std::string&)>& write) {
  for (const ScanRow& row : rows) {
    write(row.script);
    std::int16_t result = -5;
    const std::vector<std::string> events = run_scan(row, result);
    EXPECT_EQ(result, row.result) << row.name;
    EXPECT_EQ(events, row.events) << row.name << "\nscan gave:" << joined(events)
                                  << "\nexpected:" << joined(row.events);
  }
}

std::vector<std::string> menu_lines(int from, int to, const std::string& stem = "M") {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

std::vector<std::string> events_of(const std::vector<std::string>& lines, const char* prefix) {
  std::vector<std::string> events;
  for (const std::string& line : lines) events.push_back(prefix + line);
  return events;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ScriptTest, ScansTheExampleScript) {
  const std::string& ex = example_script();
  const std::vector<ScanRow> rows = {
      {.name = "menu", .keyword = "<<MENU>>", .script = ex, .limit = 15,
       .events = {"H:", "L:Full installation", "L:Program files only", "E"}},
      {.name = "paths of package 1", .keyword = "<<PATH>>", .script = ex,
       .selects = package_is(1), .limit = 15, .events = {"H:1", "L:DEMO", "L:DATA", "E"}},
      {.name = "paths of package 2", .keyword = "<<PATH>>", .script = ex,
       .selects = package_is(2), .limit = 15, .events = {"H:2", "L:DEMO", "E"}},
      {.name = "paths of package 3", .keyword = "<<PATH>>", .script = ex,
       .selects = package_is(3), .limit = 15, .events = {}},
      {.name = "labels of package 1", .keyword = "<<LABLE>>", .script = ex,
       .selects = package_is(1), .limit = 15,
       .events = {"H:1", "L:Program directory", "L:Data directory", "E"}},
      {.name = "labels of package 2", .keyword = "<<LABLE>>", .script = ex,
       .selects = package_is(2), .limit = 15, .events = {"H:2", "L:Program directory", "E"}},
      {.name = "commands of package 1 path 1", .keyword = "<<COMAND>>", .script = ex,
       .selects = package_and(1, 1), .limit = 25, .per_section = true, .split_body = true,
       .events = {"H:1|1", "L:<COPY A:\\PROG\\*.*> = [COPY A:\\PROG\\*.*]", "E"}},
      {.name = "commands of package 1 path 2", .keyword = "<<COMAND>>", .script = ex,
       .selects = package_and(1, 2), .limit = 25, .per_section = true, .split_body = true,
       .events = {"H:1|2", "L:<COPY A:\\DATA\\*.*> = [COPY A:\\DATA\\*.*]", "E"}},
      {.name = "commands of package 2 path 1", .keyword = "<<COMAND>>", .script = ex,
       .selects = package_and(2, 1), .limit = 25, .per_section = true, .split_body = true,
       .events = {"H:2|1", "L:<COPY A:\\PROG\\*.*> = [COPY A:\\PROG\\*.*]", "E"}},
      {.name = "commands of package 2 path 2", .keyword = "<<COMAND>>", .script = ex,
       .selects = package_and(2, 2), .limit = 25, .per_section = true, .events = {}},
      {.name = "deinstallation package 1 path 1 pass 0", .keyword = "<<DFILES>>", .script = ex,
       .selects = package_path_pass(1, 1, 0), .events = {"H:1|1|0", "L:DEMO.EXE", "E"}},
      {.name = "deinstallation package 1 path 1 pass 1", .keyword = "<<DFILES>>", .script = ex,
       .selects = package_path_pass(1, 1, 1), .split_body = true,
       .events = {"H:1|1|1", "L:<2><DEMO.DAT> = [2] [DEMO.DAT]",
                  "L:<16><DEMO.CFG> = [16] [DEMO.CFG]", "E"}},
      {.name = "deinstallation package 1 path 1 pass 2", .keyword = "<<DFILES>>", .script = ex,
       .selects = package_path_pass(1, 1, 2), .events = {}},
      {.name = "deinstallation package 1 path 2 pass 0", .keyword = "<<DFILES>>", .script = ex,
       .selects = package_path_pass(1, 2, 0), .events = {"H:1|2|0", "L:DEMO.DAT", "E"}},
      {.name = "deinstallation package 2 path 1 pass 0", .keyword = "<<DFILES>>", .script = ex,
       .selects = package_path_pass(2, 1, 0), .events = {}},
      {.name = "child calls package 1 mode 1", .keyword = "<<CHILD>>", .script = ex,
       .selects = package_and(1, 1), .split_body = true,
       .events = {"H:1|1", "L:<A:\\SETUP.EXE><1> = [A:\\SETUP.EXE] [1]", "E"}},
      {.name = "child calls package 1 mode 2", .keyword = "<<CHILD>>", .script = ex,
       .selects = package_and(1, 2), .events = {}},
      {.name = "child calls package 2 mode 1", .keyword = "<<CHILD>>", .script = ex,
       .selects = package_and(2, 1), .events = {}},
      {.name = "information files of mode 1", .keyword = "<<INFOFILE>>", .script = ex,
       .selects = mode_is(1), .header_only = true,
       .events = {"H:1|About this package|README.TXT", "E"}},
      {.name = "information files of mode 2", .keyword = "<<INFOFILE>>", .script = ex,
       .selects = mode_is(2), .header_only = true, .events = {}},
  };
  write_script(example_script());
  check_scan_rows(rows, [](const std::string&) {});
}

TEST_F(ScriptTest, ScansEdgesAndBrokenScripts) {
  const std::string y300(300, 'y');
  const std::string lf_long = [] {
    std::string s = "Title\n<<MENU>>\n";
    for (int i = 0; i < 40; ++i) s += "entry " + std::to_string(i) + "\n";
    return s + "<<END>>\n";
  }();
  const std::vector<ScanRow> rows = {
      {.name = "text after the header's field", .keyword = "<<PATH>>",
       .script = crlf({"T", "<<PATH>><1> program files", "DEMO", "<<END>>"}),
       .selects = package_is(1), .limit = 15, .events = {"H:1|program files", "L:DEMO", "E"}},
      {.name = "header without a field selects no package", .keyword = "<<PATH>>",
       .script = crlf({"T", "<<PATH>>", "DEMO", "<<PATH>><1>", "DATA", "<<END>>"}),
       .selects = package_is(1), .limit = 15, .events = {"H:1", "L:DATA", "E"}},
      {.name = "body line holding << ends the body and is a free line", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A", "B <<note>>", "C", "<<END>>"}), .limit = 15,
       .events = {"H:", "L:A", "E"}},
      {.name = "body line holding the keyword is the next header", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A", "B<<MENU>>", "C", "<<END>>"}), .limit = 15,
       .events = {"H:", "L:A", "E", "H:", "L:C", "E"}},
      {.name = "keyword in lower case is a free line", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<menu>>", "A", "<<END>>"}), .limit = 15, .events = {}},
      {.name = "empty menu line is an entry", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A", "", "B", "<<END>>"}), .limit = 15,
       .events = {"H:", "L:A", "L:", "L:B", "E"}},
      {.name = "sixteenth menu line and a later section once 15 are taken",
       .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>"}) + crlf_lines(menu_lines(1, 16)) +
                 crlf({"<<PATH>><1>", "DEMO", "<<MENU>>", "X", "<<END>>"}),
       .limit = 15,
       .events = concat({{"H:"}, events_of(menu_lines(1, 15), "L:"), {"E", "H:", "E"}})},
      {.name = "limit across two sections", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>"}) + crlf_lines(menu_lines(1, 10)) + crlf({"<<MENU>>"}) +
                 crlf_lines(menu_lines(11, 20)) + crlf({"<<END>>"}),
       .limit = 15,
       .events = concat({{"H:"}, events_of(menu_lines(1, 10), "L:"), {"E", "H:"},
                         events_of(menu_lines(11, 15), "L:"), {"E"}})},
      {.name = "per-section limit of 25, then the next section", .keyword = "<<COMAND>>",
       .script = crlf({"T", "<<COMAND>><1><1>"}) + crlf_lines(menu_lines(1, 30, "C")) +
                 crlf({"<<COMAND>><1><1>", "<LAST>", "<<END>>"}),
       .selects = package_and(1, 1), .limit = 25, .per_section = true,
       .events = concat({{"H:1|1"}, events_of(menu_lines(1, 25, "C"), "L:"),
                         {"E", "H:1|1", "L:<LAST>", "E"}})},
      {.name = "title holding the end marker", .keyword = "<<MENU>>",
       .script = crlf({"Demo <<END>> 2.1", "<<MENU>>", "A", "<<END>>"}), .limit = 15,
       .events = {}},
      {.name = "own header holding the end marker is a header", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>> <<END>>", "A", "<<END>>"}), .limit = 15,
       .events = {"H:<<END", "L:A", "E"}},
      {.name = "empty section followed by the next header", .keyword = "<<CHILD>>",
       .script = crlf({"T", "<<CHILD>><1><1>", "<<CHILD>><1><1>", "<run>", "<<END>>"}),
       .selects = package_and(1, 1), .events = {"H:1|1", "E", "H:1|1", "L:<run>", "E"}},
      {.name = "header-only reader passes the lines after its header", .keyword = "<<INFOFILE>>",
       .script = crlf({"T", "<<INFOFILE>><1><A><A.TXT>", "free words",
                       "<<INFOFILE>><1><B><B.TXT>", "<<END>>"}),
       .selects = mode_is(1), .header_only = true,
       .events = {"H:1|A|A.TXT", "E", "H:1|B|B.TXT", "E"}},
      {.name = "nothing after the end marker is read", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<END>>", "<<MENU>>", "A", y300}), .limit = 15, .events = {}},
      {.name = "no end marker", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A", "B"}), .limit = 15,
       .events = {"H:", "L:A", "L:B", "E"}},
      {.name = "no end marker, no section", .keyword = "<<MENU>>",
       .script = crlf({"T", "free"}), .limit = 15, .events = {}},
      {.name = "last body line without CR LF", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A"}) + "B", .limit = 15,
       .events = {"H:", "L:A", "L:B", "E"}},
      {.name = "end marker without CR LF", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A"}) + "<<END>>", .limit = 15,
       .events = {"H:", "L:A", "E"}},
      {.name = "header as the last line without CR LF", .keyword = "<<MENU>>",
       .script = crlf({"T"}) + "<<MENU>>", .limit = 15, .events = {"H:", "E"}},
      {.name = "no install.sys", .keyword = "<<MENU>>", .script = std::string(), .limit = 15,
       .result = 1, .events = {}},
      {.name = "LF-only short script", .keyword = "<<MENU>>",
       .script = "Title\n<<MENU>>\nA\n<<END>>\n", .limit = 15, .result = 1, .events = {}},
      {.name = "LF-only long script", .keyword = "<<MENU>>", .script = lf_long, .limit = 15,
       .result = 1, .events = {}},
      {.name = "300-byte line inside a body", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A", y300, "B", "<<END>>"}), .limit = 15, .result = 1,
       .events = {"H:", "L:A"}},
      {.name = "300-byte free line", .keyword = "<<MENU>>",
       .script = crlf({"T", y300, "<<MENU>>", "A", "<<END>>"}), .limit = 15, .result = 1,
       .events = {}},
      {.name = "255-byte body line", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", std::string(255, 'z'), "B", "<<END>>"}), .limit = 15,
       .events = {"H:", "L:" + std::string(255, 'z'), "L:B", "E"}},
      {.name = "reader fails on a body line", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A", "B", "C", "<<MENU>>", "D", "<<END>>"}),
       .fail_on = "L:B", .result = 1, .events = {"H:", "L:A", "L:B"}},
      {.name = "reader fails at the end of a body", .keyword = "<<MENU>>",
       .script = crlf({"T", "<<MENU>>", "A", "<<MENU>>", "D", "<<END>>"}), .fail_on = "E",
       .result = 1, .events = {"H:", "L:A", "E"}},
      {.name = "reader fails on a header", .keyword = "<<INFOFILE>>",
       .script = crlf({"T", "<<INFOFILE>><1><A><A.TXT>", "<<INFOFILE>><1><B><B.TXT>",
                       "<<END>>"}),
       .header_only = true, .fail_on = "H:1|A|A.TXT", .result = 1, .events = {"H:1|A|A.TXT"}},
  };
  check_scan_rows(rows, [this](const std::string& bytes) {
    std::filesystem::remove(machine_.dir('A') / "install.sys");
    if (!bytes.empty()) write_script(bytes);
  });
}

TEST_F(ScriptTest, ScanOfAnEmptyScriptEndsAtOnce) {
  write_script("");
  int headers = 0;
  SectionReader reader;
  reader.keyword = "<<MENU>>";
  reader.take_header = [&](const ScriptFields&) {
    ++headers;
    return ScanStep::go_on;
  };
  EXPECT_EQ(installer::scan_script(reader), 0);
  EXPECT_EQ(headers, 0);
  write_script(example_script());
  EXPECT_EQ(installer::scan_script(reader), 0);
  EXPECT_EQ(headers, 1);
  reader.keyword = "";  // would make every line a header
  EXPECT_EQ(installer::scan_script(reader), 1);
}

// The deinstallation's way of scanning: after each section of a path it
// looks for the next pass from the first line again.
TEST_F(ScriptTest, RestartsForTheNextPass) {
  struct Row {
    const char* name;
    std::string script;
    int package;
    int path;
    std::vector<std::string> events;
  };
  const std::vector<Row> rows = {
      {"example, package 1 path 1", example_script(), 1, 1,
       {"P0:DEMO.EXE", "P1:<2><DEMO.DAT>", "P1:<16><DEMO.CFG>", "P2 not found"}},
      {"example, package 1 path 2", example_script(), 1, 2, {"P0:DEMO.DAT", "P1 not found"}},
      {"example, package 2 path 1", example_script(), 2, 1, {"P0 not found"}},
      {"pass 1 without pass 0",
       crlf({"T", "<<DFILES>><1><1><1>", "<16><A>", "<<END>>"}), 1, 1, {"P0 not found"}},
      {"two pass-0 sections",
       crlf({"T", "<<DFILES>><1><1><0>", "A", "<<DFILES>><1><1><0>", "B", "<<END>>"}), 1, 1,
       {"P0:A", "P1 not found"}},
      {"passes in reverse file order",
       crlf({"T", "<<DFILES>><1><1><1>", "<16><B>", "<<DFILES>><1><1><0>", "A", "<<END>>"}), 1,
       1, {"P0:A", "P1:<16><B>", "P2 not found"}},
      {"missing pass number is pass 0", crlf({"T", "<<DFILES>><1><1>", "A", "<<END>>"}), 1, 1,
       {"P0:A", "P1 not found"}},
  };
  for (const Row& row : rows) {
    write_script(row.script);
    std::vector<std::string> events;
    int pass = 0;
    SectionReader reader;
    reader.keyword = "<<DFILES>>";
    reader.selects = [&](const ScriptFields& f) {
      return f.number(0) == row.package && f.number(1) == row.path && f.number(2) == pass;
    };
    reader.take_line = [&](std::string_view line) {
      events.push_back("P" + std::to_string(pass) + ":" + std::string(line));
      return ScanStep::go_on;
    };
    reader.end_section = [&] {
      ++pass;
      return ScanStep::restart;
    };
    EXPECT_EQ(installer::scan_script(reader), 0) << row.name;
    events.push_back("P" + std::to_string(pass) + " not found");
    EXPECT_EQ(events, row.events) << row.name << "\nscan gave:" << joined(events);
  }
}

TEST_F(ScriptTest, EndlessRestartsFail) {
  write_script(crlf({"<<MENU>>", "<<END>>"}));
  int restarts = 0;
  SectionReader reader;
  reader.keyword = "<<MENU>>";
  reader.take_header = [&](const ScriptFields&) {
    ++restarts;
    return ScanStep::restart;
  };
  EXPECT_EQ(installer::scan_script(reader), 1);
  EXPECT_EQ(restarts, 32769);
}

// No line is kept between reads: a change to the file during a scan is seen
// by the very next line read.
TEST_F(ScriptTest, ReadsTheFileAfreshForEveryLine) {
  const std::string before = crlf({"T", "<<MENU>>", "AAAA", "BBBB", "<<END>>"});
  const std::string after = crlf({"T", "<<MENU>>", "AAAA", "CCCC", "DDDD", "<<END>>"});
  write_script(before);
  std::vector<std::string> lines;
  SectionReader reader;
  reader.keyword = "<<MENU>>";
  reader.take_line = [&](std::string_view line) {
    lines.emplace_back(line);
    if (lines.size() == 1) write_script(after);
    return ScanStep::go_on;
  };
  EXPECT_EQ(installer::scan_script(reader), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"AAAA", "CCCC", "DDDD"}));
}

// Every scan reads the script as it is then, and a scan under way sees a
// change at its next line, however the file was changed: written over in
// place, replaced by another file under its name, or taken away. Each row
// runs on a script just written and on one left alone for a while first,
// whose reads take the file held open by the scan unless it has changed.
TEST_F(ScriptTest, SeesTheScriptChangedBetweenStepsAndWithinOne) {
  const std::string before = crlf({"T", "<<MENU>>", "AAAA", "BBBB", "<<END>>"});
  const std::string after = crlf({"T", "<<MENU>>", "AAAA", "CCCC", "<<END>>"});
  ASSERT_EQ(before.size(), after.size());
  const std::filesystem::path host = machine_.dir('A') / "install.sys";
  const auto written_over = [&] { write_script(after); };
  const auto replaced = [&] {
    machine_.write_file('A', "NEW.SYS", after);
    std::filesystem::rename(machine_.dir('A') / "NEW.SYS", host);
  };
  const auto taken_away = [&] { std::filesystem::remove(host); };
  struct Row {
    const char* name;
    std::function<void()> change;
    int result;                       // of the scan that sees the change
    std::vector<std::string> menu;    // lines that scan took
  } rows[] = {
      {"written over in place", written_over, 0, {"AAAA", "CCCC"}},
      {"replaced by another file", replaced, 0, {"AAAA", "CCCC"}},
      {"taken away", taken_away, 1, {"AAAA"}},
  };
  for (const bool settled : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (settled ? ", settled" : ", just written"));
      std::vector<std::string> lines;
      SectionReader menu;
      menu.keyword = "<<MENU>>";
      menu.take_line = [&](std::string_view line) {
        lines.emplace_back(line);
        return ScanStep::go_on;
      };
      const auto wait = [&] {
        if (settled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      };

      // Between two steps.
      write_script(before);
      wait();
      EXPECT_EQ(installer::scan_script(menu), 0);
      EXPECT_EQ(lines, (std::vector<std::string>{"AAAA", "BBBB"}));
      row.change();
      wait();
      lines.clear();
      EXPECT_EQ(installer::scan_script(menu), row.result);
      const std::vector<std::string> seen =
          row.result == 0 ? std::vector<std::string>{"AAAA", "CCCC"} : std::vector<std::string>{};
      EXPECT_EQ(lines, seen);

      // Within one step: the change comes after the first menu line.
      write_script(before);
      wait();
      lines.clear();
      menu.take_line = [&](std::string_view line) {
        lines.emplace_back(line);
        if (lines.size() == 1) row.change();
        return ScanStep::go_on;
      };
      EXPECT_EQ(installer::scan_script(menu), row.result);
      EXPECT_EQ(lines, row.menu);
    }
  }
}

}  // namespace
