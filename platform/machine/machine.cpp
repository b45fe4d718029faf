// The one machine of the process: how a program run is set up from its
// settings, and what its end does with the screen and the terminal.
#include "platform/machine/machine.h"
#include "platform/machine/bottom_notice.h"
#include "platform/machine/disk_change.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/emulator/emulator.h"
#include "platform/machine/device_links.h"
#include "platform/console/console.h"
#include "platform/terminal/terminal_backend.h"

namespace platform {

namespace {

// The keys of a key script, then (when there is one) those of the terminal.
class MachineKeys : public KeySource {
 public:
  MachineKeys(std::vector<std::uint16_t> script, KeySource* terminal, std::string no_more)
      : script_(std::move(script)), terminal_(terminal), no_more_(std::move(no_more)) {}
  std::optional<std::uint16_t> next_key(bool wait) override {
    if (script_.left() > 0) return script_.next_key(wait);
    return terminal_ != nullptr ? terminal_->next_key(wait) : std::nullopt;
  }
  bool key_waiting() override {
    return script_.left() > 0 || (terminal_ != nullptr && terminal_->key_waiting());
  }
  int peek_key() override {
    if (script_.left() > 0) return script_.peek_key();
    return terminal_ != nullptr ? terminal_->peek_key() : no_key_waiting;
  }
  std::string used_up_message() const override {
    return terminal_ != nullptr ? "no more keys: the terminal was closed" : no_more_;
  }

 private:
  KeyQueue script_;
  KeySource* terminal_;
  std::string no_more_;
};

std::unique_ptr<Display> make_headless_display(const MachineSetup& setup, Console& console,
                                               const TerminalBackend* terminal) {
  if (terminal != nullptr || setup.screen_dump.empty()) return nullptr;
  return std::make_unique<HeadlessDisplay>(console, setup.screen_dump);
}

std::unique_ptr<KeySource> make_keys(MachineSetup& setup, TerminalBackend* terminal) {
  std::vector<std::uint16_t> script;
  if (setup.key_script) script = std::move(*setup.key_script);
  return std::make_unique<MachineKeys>(std::move(script), terminal, setup.no_more_keys);
}

std::string program_name(const char* program_path) {
  if (program_path == nullptr || *program_path == '\0') return "program";
  return std::filesystem::path(program_path).filename().string();
}

[[noreturn]] void fail_start(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  end_program(1);
}

std::string home_directory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

// The emulated screen as text on the user's terminal after it has been given
// back: the rows from the first non-blank one to the last non-blank one up
// to the cursor row, trailing blanks cut. A screen cleared at the end gives
// nothing.
void print_screen_text(const Console& console, std::FILE* out) {
  std::vector<std::string> rows;
  for (int y = 1; y <= std::min(console.cursor_row(), screen_rows); ++y) {
    std::string text = console.row_text(y);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(std::move(text));
  }
  const auto first = std::find_if(rows.begin(), rows.end(), [](auto& r) { return !r.empty(); });
  const auto last = std::find_if(rows.rbegin(), rows.rend(), [](auto& r) { return !r.empty(); });
  if (first == rows.end()) return;
  for (auto it = first; it != last.base(); ++it) std::fprintf(out, "%s\n", it->c_str());
  std::fflush(out);
}

struct MachineState {
  std::unique_ptr<Machine> machine;
  // A program started the machine, or a test installed one: the stand-in
  // that machine() makes when asked first does not count.
  bool chosen = false;
};

MachineState& state() {
  static MachineState s;
  return s;
}

// Tells the run's ending what the machine's end does with its screen.
void hand_end_to(Machine& m) {
  RunEnd end;
  end.last_picture = [&m] { m.console.flush(); };
  end.terminal = m.terminal.get();
  // A failed run leaves its text on standard error, where the user and a
  // script look for a program's complaints: with a terminal, in the shell
  // it is given back to; headless, also when a screen dump records the
  // screen. Never on standard output, which may be a pipe of data.
  end.leave_text = [&m] { print_screen_text(m.console, stderr); };
  set_run_end(std::move(end));
}

// The no-keys message of a run without a terminal: it says how to give keys.
std::string no_more_keys_message(bool scripted, bool input_redirected) {
  if (scripted) return "key script used up; no terminal to read keys from";
  if (input_redirected) {
    return "no keys to read: there is no terminal and no key script, and standard input "
           "(a pipe or file) gives only the answers a program reads as text; put the keys "
           "in a key script and name it in WINLIB_KEYS";
  }
  return "no keys to read: a headless run takes its keys from a key script named in "
         "WINLIB_KEYS";
}

// The host files the settings name, for the programs in the sandbox: host
// path, and whether they are only read.
std::vector<std::pair<std::string, bool>> sandbox_files_of(const Settings& settings) {
  std::vector<std::pair<std::string, bool>> files;
  auto add = [&](const std::string& path, bool read_only) {
    if (path.empty()) return;
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    files.emplace_back(ec ? path : full.lexically_normal().string(), read_only);
  };
  add(settings.key_script, true);
  add(settings.answers, true);
  add(settings.screen_dump, false);
  add(settings.record, false);
  if (settings.printer.starts_with("file:")) add(settings.printer.substr(5), false);
  if (settings.speaker.starts_with("wav:")) add(settings.speaker.substr(4), false);
  return files;
}

}  // namespace

namespace {

// DOS programs run on the emulated PC, served by this machine; EXEC of a
// batch file or COMMAND.COM /C comes back to its interpreter.
void wire_dos_programs(Machine& m) {
  m.commands.set_dos_program_runner([&m](const DosProgramRun& run) {
    DosProgramServices services{
        m.console,
        m.keyboard,
        m.dos,
        *m.devices.speaker,
        [&m](std::string_view line) { return m.commands.run(line); },
        [&m] {
          const std::vector<std::uint8_t> block = m.commands.environment().block();
          return std::string(block.begin(), block.end());
        },
        [&m](std::string_view line) {
          if (m.note_dos_program) m.note_dos_program(line);
        }};
    const DosProgramEnd end =
        run_dos_program(services, DosProgramStart{run.path, run.tail, run.input, run.output});
    return DosProgramResult{end.code, end.completed};
  });
}

}  // namespace

Machine::Machine(MachineSetup setup)
    : devices(std::move(setup.devices)),
      dos(std::move(setup.dos)),
      terminal(setup.open_terminal ? setup.open_terminal(console) : nullptr),
      headless_display(make_headless_display(setup, console, terminal.get())),
      keyboard(make_keys(setup, terminal.get()), console),
      commands(console, dos, terminal.get(), &keyboard),
      redirected_input(setup.redirected_input),
      answers(std::move(setup.answers)),
      answer_record(std::move(setup.answer_record)) {
  if (terminal) {
    console.attach(terminal.get());
  } else {
    console.attach(headless_display.get());
  }
  dos.set_devices(machine_device_links(console, keyboard));
  if (setup.dos_programs) wire_dos_programs(*this);
  if (dos.changeable_drive() >= 0) {
    keyboard.set_machine_key([this](std::uint16_t code) {
      if (code != disk_change_key) return false;
      change_disk_shown(*this);
      return true;
    });
  }
  answer_pauses(*this);
  // A record that stops taking answers in the middle of the run is said on
  // the screen, where standard error would write over the program's
  // picture, and again when the run has ended, since the record is read
  // after it.
  answer_record.set_report([this](const std::string& message) {
    show_notice(*this, message);
    say_at_the_end(std::string(program_invocation_short_name) + ": " + message);
  });
}

Machine::~Machine() = default;

void start_machine(const Settings& settings, const char* program_path) {
  const std::string program = program_name(program_path);
  install_ending_handlers();
  // A start that fails leaves only its message, never a screen of before.
  set_run_end({});

  if (!settings.dos_programs.empty() && settings.dos_programs != "on" &&
      settings.dos_programs != "off") {
    fail_start(program, "WINLIB_DOS_PROGRAMS must be \"on\" or \"off\", not \"" +
                            settings.dos_programs + "\"");
  }
  if (!settings.screen.empty() && settings.screen != "terminal" && !settings.headless()) {
    fail_start(program, "WINLIB_SCREEN must be \"terminal\" or \"headless\", not \"" +
                            settings.screen + "\"");
  }
  const std::optional<HostPrograms> host_programs = host_programs_of(settings.host_programs);
  if (!host_programs) {
    fail_start(program, "WINLIB_HOST_PROGRAMS must be \"sandbox\", \"direct\" or \"off\", not \"" +
                            settings.host_programs + "\"");
  }
  MachineSetup setup;
  setup.dos_programs = settings.dos_programs != "off";
  std::error_code ec;
  const std::string start_dir = std::filesystem::current_path(ec).string();
  if (ec) fail_start(program, "cannot find the current directory: " + ec.message());
  if (auto started = setup.dos.start(settings.drives, start_dir, home_directory()); !started) {
    // Taking an image's files out is the one long step here: an ending
    // signal that cut it short ends the run as a signal does.
    check_signals();
    fail_start(program, started.error);
  }
  // From here a failed start also removes the files taken out of images,
  // which the drives hold until the machine that owns them ends.
  const auto fail_after_drives = [&setup, &program](const std::string& message) {
    setup.dos = DosFiles();
    fail_start(program, message);
  };

  const bool scripted = !settings.key_script.empty();
  if (scripted) {
    auto script = load_key_script(settings.key_script);
    // The read of a key script is short, but an ending signal that came
    // during it is honoured before anything else starts.
    if (pending_signal_number() != 0) setup.dos = DosFiles();
    check_signals();
    if (!script) fail_after_drives(script.error);
    setup.key_script = std::move(*script);
  }
  if (settings.headless() && !settings.screen_dump.empty()) {
    if (auto begun = begin_screen_dump(settings.screen_dump); !begun) {
      fail_after_drives(begun.error);
    }
    setup.screen_dump = settings.screen_dump;
  }
  if (!settings.answers.empty()) {
    if (auto loaded = setup.answers.load(settings.answers); !loaded)
      fail_start(program, loaded.error);
  }
  if (!settings.record.empty()) {
    if (auto begun = setup.answer_record.begin(settings.record); !begun)
      fail_start(program, begun.error);
  }
  // The printer and the speaker: a device that cannot be opened is said now,
  // while the terminal is in its normal state.
  const DeviceSettings device_settings{settings.printer, settings.print_command, settings.speaker};
  if (auto started = setup.devices.start(device_settings); !started) {
    fail_after_drives(started.error);
  }
  setup.redirected_input = (!scripted && isatty(STDIN_FILENO) == 0) ? stdin : nullptr;
  setup.no_more_keys = no_more_keys_message(scripted, setup.redirected_input != nullptr);
  // Unbuffered: the wait for a pipe then never sleeps while the next line is
  // already read ahead, and what a line leaves is there for a program that
  // the command interpreter runs next.
  if (setup.redirected_input != nullptr) std::setvbuf(stdin, nullptr, _IONBF, 0);

  // The terminal is opened last: every message above is printed while the
  // terminal is still in its normal state.
  std::string terminal_error;
  if (!settings.headless()) {
    setup.open_terminal = [&terminal_error](Console& console) {
      auto opened = open_terminal(console);
      if (!opened) terminal_error = std::move(opened.error);
      return std::move(*opened);
    };
  }
  auto m = std::make_unique<Machine>(std::move(setup));
  if (!settings.headless() && !m->terminal) {
    // Whatever kept the terminal from being used, the way to run without
    // one is named, unless the message names it already.
    if (terminal_error.find("WINLIB_SCREEN") == std::string::npos) {
      terminal_error +=
          "; to run without a terminal, set WINLIB_SCREEN=headless and give the keys in a key "
          "script (WINLIB_KEYS)";
    }
    m.reset();
    fail_start(program, terminal_error);
  }
  m->commands.set_host_programs(*host_programs);
  m->commands.set_sandbox_files(sandbox_files_of(settings));
  give_programs_the_drive_map(*m);
  install_machine(std::move(m));
}

void install_machine(std::unique_ptr<Machine> m) {
  MachineState& s = state();
  if (!m) m = std::make_unique<Machine>();
  s.machine = std::move(m);
  s.chosen = true;
  hand_end_to(*s.machine);
  // Long commands look for a Ctrl+C typed while they work, and a terminal
  // shows what they write as they go (a copy of many files never waits,
  // where the screen is otherwise drawn): what changed, at most one frame
  // every screen_interval; nothing when nothing changed. A headless run
  // records its screen at the waits alone, so that its dump stays small.
  set_long_work_hook([&m = *s.machine, last = std::chrono::steady_clock::time_point{}]() mutable {
    if (m.terminal) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= long_work_screen_interval) {
        last = now;
        m.console.flush();
      }
    }
    return m.keyboard.take_typed_ahead_ctrl_c();
  });
}

Machine& machine() {
  MachineState& s = state();
  if (!s.machine) {
    install_machine(nullptr);
    s.chosen = false;
  }
  return *s.machine;
}

bool machine_chosen() { return state().chosen; }

void start_machine_once() {
  if (machine_chosen()) return;
  start_machine(Settings::from_environment(), program_invocation_name);
}

int run_command(std::string_view line) {
  const int result = machine().commands.run(line);
  check_signals();
  return result;
}

}  // namespace platform
