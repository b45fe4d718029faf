// The printer of a run, from its setting.
#include <sstream>

#include "platform/printer.h"

namespace platform {

std::unique_ptr<Printer> make_printer(const std::string& setting, const std::string& print_command,
                                      std::string& error) {
  if (setting.empty() || setting == "none") return std::make_unique<NoPrinter>();
  if (setting == "queue" || setting.starts_with("queue:")) {
    std::vector<std::string> argv;
    std::istringstream words(print_command.empty() ? std::string("lp") : print_command);
    for (std::string w; words >> w;) argv.push_back(w);
    if (argv.empty()) argv.emplace_back("lp");
    if (setting.size() > 6) {
      argv.emplace_back("-d");
      argv.push_back(setting.substr(6));
    }
    return std::make_unique<QueuePrinter>(std::move(argv));
  }
  if (setting.starts_with("file:") && setting.size() > 5) {
    return std::make_unique<FilePrinter>(setting.substr(5));
  }
  error = "the printer setting must be none, queue, queue:NAME or file:PATH, not \"" + setting +
          "\"";
  return nullptr;
}

}  // namespace platform
