// The internal commands of the command interpreter. Each is a function of
// its own, listed in the table of command_interpreter.cpp; a new command is a
// new function and a new row there. Internal to platform/.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CommandInterpreter;
class Console;
class DosFiles;
class Keyboard;

// The longest command line the interpreter takes, after a batch file's
// parameters are put in: the installer's command_line holds 255 characters.
// A longer line is refused whole, never cut: a cut line could run or touch
// something else.
inline constexpr std::size_t command_line_max = 255;

// The DOS version the interpreter answers with (VER, PROMPT's $V).
inline constexpr std::string_view dos_version_text = "DOS Version 5.00";

// Where a command's output goes: the console, or the file or device that a
// ">" or ">>" named. Messages about failures go to the console itself.
class CommandOutput {
 public:
  // muted: while it points to true (CTTY NUL), console output goes nowhere.
  explicit CommandOutput(Console& console, const bool* muted = nullptr)
      : console_(&console), muted_(muted) {}
  explicit CommandOutput(std::FILE* file) : file_(file) {}

  void write(std::string_view text);
  void line(std::string_view text) {
    write(text);
    write("\r\n");
  }
  // A write to the file failed (a full disk): the command must fail.
  bool failed() const { return failed_; }
  std::FILE* file() const { return file_; }

 private:
  Console* console_ = nullptr;
  const bool* muted_ = nullptr;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// Where a command's input comes from: the keyboard, or the file that a "<"
// named. Without either, the input is at its end.
class CommandInput {
 public:
  // muted: while it points to true (CTTY NUL), the keyboard input is at its end.
  explicit CommandInput(Keyboard* keyboard, const bool* muted = nullptr)
      : keyboard_(keyboard), muted_(muted) {}
  explicit CommandInput(std::FILE* file) : file_(file) {}

  // The next character typed or read; -1 at the end of the input.
  int read_char();
  std::FILE* file() const { return file_; }
  // The keyboard, when the input is not redirected; null otherwise.
  Keyboard* keyboard() const {
    return file_ == nullptr && !(muted_ != nullptr && *muted_) ? keyboard_ : nullptr;
  }

 private:
  Keyboard* keyboard_ = nullptr;
  const bool* muted_ = nullptr;
  std::FILE* file_ = nullptr;
};

// A batch file that another line asks to run instead of the current one (a
// batch named without CALL from inside a batch file).
struct BatchStart {
  std::string path;                     // full DOS path
  std::vector<std::string> parameters;  // %0 (the name as typed), %1, ...
};

struct BatchSource;

// The batch file being run. It is read afresh from the disk at every line,
// as DOS reads it, so that a change to the file is seen at its next line.
struct BatchFile {
  std::string path;                     // full DOS path
  std::vector<std::string> parameters;  // %0 (the name as typed), %1, ...
  long offset = 0;                      // of the next line to run
  bool ended = false;                   // stop after the current line
  std::optional<BatchStart> chain;      // run this batch file in its place
  // The open file and the labels found in it (batch_file.h); made at the
  // first read.
  std::shared_ptr<BatchSource> source;
};

struct CommandCall {
  CommandInterpreter& shell;
  Console& console;  // the screen, for messages that must be seen
  DosFiles& dos;
  CommandOutput& out;
  CommandInput& in;
  std::vector<std::string> words;  // the arguments, split as split_command_line splits
  std::string_view tail;           // the line after the command name and one delimiter
  bool& echo;                      // the ECHO ON / OFF state
  BatchFile* batch;                // the batch file of this line; null outside one
  // Whether a result of 0 replaces the error level. Commands that only steer
  // or show (REM, ECHO, GOTO, an IF whose test fails, ...) leave it, so that
  // a batch file that ends with "ECHO copy failed" still reports the failure.
  // A failure always counts.
  bool counts = true;
  std::string_view after_name;     // the line after the command name, nothing skipped

  // Shows a message on the console, followed by CR LF.
  void message(std::string_view text) const;
  // A tool's refusal: its message, its error level, and the command's
  // failure (1) as the result.
  int refuse(std::string_view text, int error_level) const;
  // True when count names lie in least..most; otherwise shows DOS's message
  // ("Required parameter missing", or too_many) and answers false.
  bool has_names(std::size_t count, std::size_t least, std::size_t most,
                 std::string_view too_many = "Too many parameters") const;
};

// The lines of a command's input (a pipe, a "<" file, or the keyboard up to
// Ctrl+Z), each without its CR LF. False when there are more than
// filter_input_max bytes: the filters hold their input in memory.
inline constexpr std::size_t filter_input_max = 1024 * 1024;
bool read_input_lines(CommandInput& in, std::vector<std::string>& lines);

// 0 on success, non-zero on failure; messages go to the console.
int run_call(CommandCall& call);
int run_break(CommandCall& call);
int run_cd(CommandCall& call);
int run_choice(CommandCall& call);
int run_cls(CommandCall& call);
int run_copy(CommandCall& call);
int run_ctty(CommandCall& call);
int run_del(CommandCall& call);
int run_dir(CommandCall& call);
int run_echo(CommandCall& call);
int run_exit(CommandCall& call);
int run_find(CommandCall& call);
int run_for(CommandCall& call);
int run_goto(CommandCall& call);
int run_if(CommandCall& call);
int run_loadhigh(CommandCall& call);
int run_md(CommandCall& call);
int run_more(CommandCall& call);
int run_path(CommandCall& call);
int run_pause(CommandCall& call);
int run_prompt(CommandCall& call);
int run_rd(CommandCall& call);
int run_rem(CommandCall& call);
int run_ren(CommandCall& call);
int run_set(CommandCall& call);
int run_shift(CommandCall& call);
int run_sort(CommandCall& call);
int run_truename(CommandCall& call);
int run_type(CommandCall& call);
int run_ver(CommandCall& call);
int run_verify(CommandCall& call);
int run_xcopy(CommandCall& call);

}  // namespace platform
