// The printer of a run, from its setting.
#include <string_view>

#include "platform/devices/printer.h"

namespace platform {

namespace {

// The words of a command, split at blanks as a stream's >> splits them.
// (A string stream here would bring the whole of iostreams into every
// program, and their set-up into every start.)
std::vector<std::string> split_words(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  std::vector<std::string> words;
  std::size_t at = text.find_first_not_of(blanks);
  while (at != std::string_view::npos) {
    const std::size_t end = text.find_first_of(blanks, at);
    words.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? end : text.find_first_not_of(blanks, end);
  }
  return words;
}

}  // namespace

Outcome<std::unique_ptr<Printer>> make_printer(const std::string& setting,
                                               const std::string& print_command) {
  using Made = Outcome<std::unique_ptr<Printer>>;
  if (setting.empty() || setting == "none") return accepted<std::unique_ptr<Printer>>(std::make_unique<NoPrinter>());
  if (setting == "queue" || setting.starts_with("queue:")) {
    std::vector<std::string> argv = split_words(print_command);
    if (argv.empty()) argv.emplace_back("lp");
    if (setting.size() > 6) {
      argv.emplace_back("-d");
      argv.push_back(setting.substr(6));
    }
    return accepted<std::unique_ptr<Printer>>(std::make_unique<QueuePrinter>(std::move(argv)));
  }
  if (setting.starts_with("file:") && setting.size() > 5) {
    return accepted<std::unique_ptr<Printer>>(std::make_unique<FilePrinter>(setting.substr(5)));
  }
  return Made::failure("the printer setting must be none, queue, queue:NAME or file:PATH, not \"" +
                       setting + "\"");
}

}  // namespace platform
