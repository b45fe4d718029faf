// One command line: its redirections, then a drive switch, an internal
// command from the table, a batch file or a program looked up as DOS looks
// it up.
#include "platform/shell/command_interpreter.h"

#include <array>
#include <cerrno>
#include <optional>

#include "platform/shell/command_files.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/program_lookup.h"
#include "platform/base/base.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "platform/base/base.h"

namespace platform {

namespace {

struct InternalCommand {
  std::string_view name;
  int (*run)(CommandCall&);
  bool counts;  // a result of 0 becomes the error level
};

constexpr std::array internal_commands = {
    InternalCommand{"BREAK", run_break, false}, InternalCommand{"CALL", run_call, true},   InternalCommand{"CD", run_cd, true},
    InternalCommand{"CHDIR", run_cd, true},
    InternalCommand{"CHOICE", run_choice, false},    InternalCommand{"CLS", run_cls, false},
    InternalCommand{"COPY", run_copy, true},
    InternalCommand{"CTTY", run_ctty, false},   InternalCommand{"DEL", run_del, true},
    InternalCommand{"DIR", run_dir, true},
    InternalCommand{"ERASE", run_del, true},   InternalCommand{"ECHO", run_echo, false},
    InternalCommand{"EXIT", run_exit, false},  InternalCommand{"FOR", run_for, true},
    InternalCommand{"FIND", run_find, true},
    InternalCommand{"GOTO", run_goto, false},  InternalCommand{"IF", run_if, true},
    InternalCommand{"LH", run_loadhigh, true}, InternalCommand{"LOADHIGH", run_loadhigh, true},
    InternalCommand{"MD", run_md, true},       InternalCommand{"MKDIR", run_md, true},
    InternalCommand{"MORE", run_more, true},
    InternalCommand{"PATH", run_path, false},
    InternalCommand{"PAUSE", run_pause, false}, InternalCommand{"PROMPT", run_prompt, false}, InternalCommand{"RD", run_rd, true},
    InternalCommand{"RMDIR", run_rd, true},    InternalCommand{"REM", run_rem, false},
    InternalCommand{"REN", run_ren, true},     InternalCommand{"RENAME", run_ren, true},
    InternalCommand{"SET", run_set, false},    InternalCommand{"SHIFT", run_shift, false},
    InternalCommand{"SORT", run_sort, true}, InternalCommand{"TRUENAME", run_truename, true},
    InternalCommand{"TYPE", run_type, true},   InternalCommand{"VER", run_ver, false},
    InternalCommand{"VERIFY", run_verify, false},
    InternalCommand{"XCOPY", run_xcopy, true},
};

using dos_names::is_blank;
using dos_names::is_letter;

// Characters that end the name of an internal command without a blank, as
// in "CD\", "CD..", "ECHO." and "DIR/W".
bool ends_command_name(char c) {
  return is_blank(c) || std::string_view("\\/.:;,+=[]\"").find(c) != std::string_view::npos;
}

const InternalCommand* find_internal(std::string_view line, std::size_t& name_length) {
  std::size_t n = 0;
  while (n < line.size() && is_letter(line[n])) ++n;
  if (n < line.size() && !ends_command_name(line[n])) return nullptr;
  for (const InternalCommand& c : internal_commands) {
    if (dos_names::iequals(line.substr(0, n), c.name)) {
      name_length = n;
      return &c;
    }
  }
  return nullptr;
}

bool is_remark(std::string_view line) {
  while (!line.empty() && (is_blank(line.front()) || line.front() == '@')) line.remove_prefix(1);
  std::size_t name_length = 0;
  const InternalCommand* c = find_internal(line, name_length);
  return c != nullptr && c->run == run_rem;
}

// Closes a redirection file; false when what was written could not all be
// put on the disk.
bool close_output(FilePtr& file) {
  if (!file) return true;
  return std::fclose(file.release()) == 0;
}

}  // namespace

std::string take_command_word(std::string_view& text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  std::string word;
  bool quoted = false;
  std::size_t n = 0;
  for (; n < text.size() && (quoted || !is_blank(text[n])); ++n) {
    if (text[n] == '"') {
      quoted = !quoted;
    } else {
      word += text[n];
    }
  }
  text.remove_prefix(n);
  return word;
}

bool is_parameter_delimiter(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }

void skip_parameter_delimiters(std::string_view& text) {
  while (!text.empty() && is_parameter_delimiter(text.front())) text.remove_prefix(1);
}

std::vector<std::string> split_batch_parameters(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && is_parameter_delimiter(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !is_parameter_delimiter(line[i])) ++i;
    words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  for (;;) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    if (line.empty()) break;
    words.push_back(take_command_word(line));
  }
  return words;
}

Redirection parse_redirection(std::string_view line) {
  Redirection r;
  bool quoted = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>' && c != '|')) {
      r.command += c;
      ++i;
      continue;
    }
    if (c == '|') {
      r.pipe = true;
      ++i;
      continue;
    }
    bool append = false;
    ++i;
    if (c == '>' && i < line.size() && line[i] == '>') {
      append = true;
      ++i;
    }
    while (i < line.size() && is_blank(line[i])) ++i;
    // The name ends at a blank or at the next redirection; quotes keep
    // blanks in it, as they keep them in a word.
    std::string name;
    bool quoted_name = false;
    for (; i < line.size(); ++i) {
      const char n = line[i];
      if (n == '"') {
        quoted_name = !quoted_name;
        continue;
      }
      if (!quoted_name && (is_blank(n) || n == '<' || n == '>' || n == '|')) break;
      name += n;
    }
    if (name.empty()) r.missing_name = true;
    if (c == '<') {
      r.input = std::move(name);
    } else {
      r.output = std::move(name);
      r.append = append;
    }
    // The redirection and its name are cut out; the blanks around them stay
    // (ECHO hello > F writes "hello ").
  }
  return r;
}

Clock& CommandInterpreter::clock() {
  static SystemClock system_clock;
  return clock_ != nullptr ? *clock_ : system_clock;
}

void CommandCall::message(std::string_view text) const {
  if (shell.console_is_nul()) return;
  console.write_text(text);
  console.write_text("\r\n");
}

int CommandCall::refuse(std::string_view text, int error_level) const {
  message(text);
  shell.set_error_level(error_level);
  return 1;
}

bool CommandCall::has_names(std::size_t count, std::size_t least, std::size_t most,
                            std::string_view too_many) const {
  if (count < least) {
    message("Required parameter missing");
    return false;
  }
  if (count > most) {
    message(too_many);
    return false;
  }
  return true;
}

int CommandInterpreter::run(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // What the command writes goes over the whole screen, not into the text
  // window of the program that called (after the installer's "cls" it went
  // into the ten columns of its last window, yellow on red).
  const Console::OutputState program_output = console_.begin_dos_output();
  int result = 1;
  exit_requested_ = false;
  // Each line runs as under a COMMAND /C of its own: on the console again
  // after a CTTY NUL that was never undone.
  console_is_nul_ = false;
  if (line.size() > command_line_max) {
    report_failure("Command line too long\r\n");
  } else {
    CommandOutput out(console_, &console_is_nul_);
    CommandInput in(keyboard_, &console_is_nul_);
    bool counts = true;
    // A Ctrl+C noted after the last line ended belongs to no command.
    take_break();
    result = run_line(line, out, in, nullptr, counts);
    // Ctrl+C broke off a long command of this line: it has failed.
    if (take_break()) {
      report_failure("^C\r\n");
      if (result == 0) result = 1;
    }
  }
  console_.end_dos_output(program_output);
  return result;
}

int CommandInterpreter::run_line(std::string_view line, CommandOutput& out, CommandInput& in,
                                 BatchFile* batch, bool& counts) {
  // A remark is text: a "|" or ">" in it redirects nothing and fails nothing.
  if (is_remark(line)) return run_command_text(line, out, in, batch, counts);
  const Redirection r = parse_redirection(line);
  if (r.pipe) return run_pipeline(line, out, in, batch, counts);
  if (r.missing_name) {
    report_failure("Syntax error\r\n");
    return 1;
  }
  if (r.input.empty() && r.output.empty())
    return run_command_text(r.command, out, in, batch, counts);

  FilePtr input_file;
  if (!r.input.empty()) {
    auto opened = open_dos_file(dos_, r.input, "rb");
    if (!opened) {
      report_failure("File not found\r\n");
      return 1;
    }
    input_file = std::move(*opened);
  }
  FilePtr output_file;
  if (!r.output.empty()) {
    auto opened = open_dos_file(dos_, r.output, r.append ? "ab" : "wb");
    if (!opened) {
      report_failure(std::string(dos_error_text(opened.error, "File creation error")) + "\r\n");
      return 1;
    }
    output_file = std::move(*opened);
  }
  CommandOutput file_out(output_file.get());
  CommandInput file_in(input_file.get());
  int result = run_command_text(r.command, output_file ? file_out : out,
                                input_file ? file_in : in, batch, counts);
  const bool written = close_output(output_file) && !file_out.failed();
  if (!written && result == 0) {
    report_failure("Insufficient disk space\r\n");
    result = 1;
  }
  return result;
}

int CommandInterpreter::run_command_text(std::string_view text, CommandOutput& out,
                                         CommandInput& in, BatchFile* batch, bool& counts) {
  while (!text.empty() && (is_blank(text.front()) || text.front() == '@')) text.remove_prefix(1);
  // An empty line, or a label outside a batch file: nothing to do.
  if (text.empty() || text.front() == ':') {
    counts = false;
    return 0;
  }

  std::size_t name_length = 0;
  if (const InternalCommand* c = find_internal(text, name_length)) {
    std::string_view rest = text.substr(name_length);
    std::string_view tail = rest;
    if (!tail.empty() && is_blank(tail.front())) tail.remove_prefix(1);
    CommandCall call{*this, console_, dos_, out, in, split_command_line(rest),
                     tail,  echo_,    batch, c->counts, rest};
    const int result = c->run(call);
    counts = call.counts;
    return result;
  }

  const std::vector<std::string> words = split_command_line(text);
  if (words.empty()) return 0;  // a line of empty quotes

  // "X:" makes drive X current; so do "X:\" and "X:/" (a batch file's "%1\"
  // with %1 = "C:").
  const std::string& first = words.front();
  if ((first.size() == 2 || (first.size() == 3 && (first[2] == '\\' || first[2] == '/'))) &&
      dos_names::has_drive_prefix(first)) {
    const int drive = dos_names::drive_of_letter(first[0]);
    if (!dos_.is_mapped(drive)) {
      report_failure("Invalid drive\r\n");
      return 1;
    }
    dos_.select_drive(drive);
    return 0;
  }
  return run_program(text, words, out, in, batch, counts);
}

int CommandInterpreter::run_program(std::string_view text, const std::vector<std::string>& words,
                                    CommandOutput& out, CommandInput& in, BatchFile* batch,
                                    bool& counts) {
  // COMMAND and %COMSPEC% name this interpreter, whatever COMMAND.COM a
  // disk may carry.
  const std::string& name = words.front();
  const auto sep = name.find_last_of("\\/:");
  const std::string_view base =
      std::string_view(name).substr(sep == std::string::npos ? 0 : sep + 1);
  if (dos_names::iequals(base, "COMMAND") || dos_names::iequals(base, "COMMAND.COM")) {
    std::string_view rest = text;
    take_command_word(rest);
    return run_shell(rest, out, in);
  }
  const auto program = find_program(dos_, words.front(), environment_.get("PATH").value_or(""),
                                    static_cast<bool>(dos_runner_));
  if (!program) {
    report_failure("Bad command or file name\r\n");
    return 1;
  }
  if (program->batch) {
    // A batch file named inside a batch file takes its place; the rest of
    // the first one does not run (CALL runs one and comes back).
    std::vector<std::string> parameters = split_batch_parameters(text);
    if (batch != nullptr) {
      batch->chain = BatchStart{program->path, std::move(parameters)};
      counts = false;
      return 0;
    }
    return run_batch(program->path, std::move(parameters), out, in);
  }
  // Under CTTY NUL a program's own console output and input are NUL too.
  FilePtr nul_out;
  FilePtr nul_in;
  if (console_is_nul_) {
    if (out.file() == nullptr) nul_out = *open_dos_file(dos_, "NUL", "wb");
    if (in.file() == nullptr) nul_in = *open_dos_file(dos_, "NUL", "rb");
  }
  CommandOutput quiet_out(nul_out.get());
  CommandInput quiet_in(nul_in.get());
  if (program->dos) {
    std::string_view tail = text;
    take_command_word(tail);
    CommandOutput& dos_out = nul_out ? quiet_out : out;
    CommandInput& dos_in = nul_in ? quiet_in : in;
    const DosProgramResult r = dos_runner_(
        DosProgramRun{program->path, std::string(tail), dos_in.file(), dos_out.file()});
    set_error_level(r.code);
    // A program that was stopped failed, whatever its code.
    return r.completed || r.code != 0 ? r.code : 1;
  }
  const int status = run_external(program->path, {words.begin() + 1, words.end()},
                                  nul_out ? quiet_out : out, nul_in ? quiet_in : in);
  set_error_level(status);
  return status;
}

// A | B | C as DOS runs it: one command after the other, each one's output
// kept in a temporary file that the next one reads as its input. The
// result is the last command's.
int CommandInterpreter::run_pipeline(std::string_view line, CommandOutput& out, CommandInput& in,
                                     BatchFile* batch, bool& counts) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i == line.size() || (!quoted && line[i] == '|')) {
      parts.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  for (std::string_view part : parts) {
    if (part.find_first_not_of(" \t") == std::string_view::npos) {
      report_failure("Syntax error\r\n");
      return 1;
    }
  }
  FilePtr previous;
  int result = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    FilePtr next;
    if (i + 1 < parts.size()) {
      next.reset(std::tmpfile());
      if (!next) {
        report_failure("Intermediate file error during pipe\r\n");
        return 1;
      }
    }
    if (previous) std::rewind(previous.get());
    CommandOutput pipe_out(next.get());
    CommandInput pipe_in(previous.get());
    counts = true;
    result = run_line(parts[i], next ? pipe_out : out, previous ? pipe_in : in, batch, counts);
    if (next && (pipe_out.failed() || std::fflush(next.get()) != 0)) {
      report_failure("Intermediate file error during pipe\r\n");
      return 1;
    }
    previous = std::move(next);
  }
  return result;
}

// COMMAND [dir] [/E:nnnn] [/P] /C line: the line runs in an interpreter of
// its own, as a second COMMAND.COM: with a copy of the environment (its SET
// does not reach back), ECHO on, and an EXIT that ends only it.
int CommandInterpreter::run_shell(std::string_view text, CommandOutput& out, CommandInput& in) {
  std::optional<std::string_view> line;
  for (;;) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.empty()) break;
    if (text.size() >= 2 && text[0] == '/' && (text[1] == 'C' || text[1] == 'c')) {
      text.remove_prefix(2);
      while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
      line = text;
      break;
    }
    take_command_word(text);  // the directory of COMMAND.COM, /E:nnnn, /P
  }
  if (!line) {
    report_failure("COMMAND without /C: no second interpreter to start\r\n");
    return 1;
  }
  const DosEnvironment caller_environment = environment_;
  const bool caller_echo = echo_;
  const bool caller_exit = exit_requested_;
  echo_ = true;
  exit_requested_ = false;
  bool counts = true;
  const int result = run_line(*line, out, in, nullptr, counts);
  environment_ = caller_environment;
  echo_ = caller_echo;
  exit_requested_ = caller_exit;
  return result;
}

}  // namespace platform
