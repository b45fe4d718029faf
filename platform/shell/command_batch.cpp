// Batch files: their lines run in turn by the interpreter, and the commands
// that steer them (CALL, GOTO, SHIFT).
#include "platform/shell/batch_file.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/program_lookup.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "platform/base/base.h"

namespace platform {

namespace {

// Batch files called inside one another; a batch that calls itself without
// end stops here with a message instead of using up the stack.
constexpr int batch_depth_max = 32;

using dos_names::is_blank;

class DepthCount {
 public:
  explicit DepthCount(int& depth) : depth_(depth) { ++depth_; }
  ~DepthCount() { --depth_; }
  DepthCount(const DepthCount&) = delete;
  DepthCount& operator=(const DepthCount&) = delete;

 private:
  int& depth_;
};

}  // namespace

int CommandInterpreter::run_batch(std::string path, std::vector<std::string> parameters,
                                  CommandOutput& out, CommandInput& in) {
  if (batch_depth_ >= batch_depth_max) {
    report_failure("Batch files nested too deeply\r\n");
    return 1;
  }
  const DepthCount depth(batch_depth_);
  const bool echo_before = echo_;
  BatchFile batch{std::move(path), std::move(parameters), 0, false, std::nullopt, nullptr};
  int result = 0;
  for (;;) {
    // A batch file that loops for ever can still be ended by a signal, or
    // by Ctrl+C as DOS checks for it before each line; a Ctrl+C that broke
    // off the last line's command (a long COPY) asks the same question.
    long_work_tick();
    if (exit_requested_) break;
    const bool ctrl_c =
        take_break() || (keyboard_ != nullptr && keyboard_->take_waiting_ctrl_c());
    if (batch_stopped_ || (ctrl_c && keyboard_ != nullptr &&
                           (batch_stopped_ = terminate_batch_job()))) {
      result = 1;
      break;
    }
    std::string raw;
    const BatchLine got = read_batch_line(dos_, batch, raw);
    if (got == BatchLine::end) break;
    if (got == BatchLine::missing) {
      report_failure("Batch file missing\r\n");
      result = 1;
      break;
    }
    std::string line = got == BatchLine::line ? expand_parameters(raw, batch.parameters, &environment_) : "";
    if (got == BatchLine::too_long || line.size() > command_line_max) {
      report_failure("Command line too long\r\n");
      result = 1;
      break;
    }
    std::string_view text = line;
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (!text.empty() && text.front() == ':') continue;
    const bool quiet = !text.empty() && text.front() == '@';
    if (echo_ && !quiet) {
      // An empty line shows the prompt alone.
      out.write("\r\n");
      out.write(prompt_text());
      out.line(text);
    }
    if (text.empty()) continue;
    bool counts = true;
    const int r = run_line(text, out, in, &batch, counts);
    // A line that only steered changed no file: the next line may come from
    // the file as last looked at.
    if (batch.source) batch.source->reader.trust_unchanged(only_steers(text));
    if (counts || r != 0) result = r;
    if (batch.chain) {
      BatchStart next = std::move(*batch.chain);
      batch = BatchFile{std::move(next.path), std::move(next.parameters), 0, false, std::nullopt, nullptr};
      continue;
    }
    if (batch.ended || exit_requested_) break;
  }
  // Each batch file gives back the ECHO state it was called with (a called
  // file's ECHO ON does not last into its caller).
  echo_ = echo_before;
  if (batch_depth_ == 1) batch_stopped_ = false;
  return result;
}

// DOS's question after a Ctrl+C in a batch file; true for Y.
bool CommandInterpreter::terminate_batch_job() {
  console_.write_text("^C\r\n");
  for (;;) {
    console_.write_text("Terminate batch job (Y/N)? ");
    const int answer = keyboard_->read_char_echo();
    console_.write_text("\r\n");
    if (answer == 'Y' || answer == 'y') return true;
    if (answer == 'N' || answer == 'n') return false;
  }
}

// CALL name args: a batch file runs to its end and the caller goes on after
// it; any other command runs as it would on a line of its own.
int run_call(CommandCall& call) {
  if (call.words.empty()) {
    call.counts = false;
    return 0;
  }
  if (const auto program = find_program(call.dos, call.words.front(),
                                        call.shell.environment().get("PATH").value_or(""));
      program && program->batch)
    return call.shell.run_batch(program->path, split_batch_parameters(call.tail), call.out,
                                call.in);
  return call.shell.run_command_text(call.tail, call.out, call.in, call.batch, call.counts);
}

// GOTO label: the batch file goes on after the line ":label". A label the
// file does not hold ends the batch file with "Label not found". Outside a
// batch file GOTO does nothing.
int run_goto(CommandCall& call) {
  if (call.batch == nullptr) return 0;
  const std::string label = call.words.empty() ? std::string() : call.words.front();
  if (!find_label(call.dos, *call.batch, label)) {
    call.message("Label not found");
    call.batch->ended = true;
    return 1;
  }
  return 0;
}

// EXIT: ends the batch job (the batch file and those that called it); at a
// command line of its own it does nothing more.
int run_exit(CommandCall& call) {
  call.shell.request_exit();
  if (call.batch != nullptr) call.batch->ended = true;
  return 0;
}

// SHIFT: %1 becomes %0, %2 becomes %1, and so on.
int run_shift(CommandCall& call) {
  if (call.batch != nullptr && !call.batch->parameters.empty())
    call.batch->parameters.erase(call.batch->parameters.begin());
  return 0;
}

}  // namespace platform
