// The reader's dialogue: the list of documents, the viewer, the printer.
#include <cstring>
#include <string>
#include <vector>

#include "reader/document_reader.h"
#include "platform/console/console.h"
#include "platform/machine/machine.h"
#include "winlib/files_and_devices.h"
#include "winlib/window_manager.h"

namespace reader {

namespace {

constexpr std::uint8_t char_enter = 0x0D;
constexpr std::uint8_t char_esc = 0x1B;
constexpr char marker[] = "\x10";  // the code page 437 arrow

// A message in a red window until a key is pressed.
void tell(const std::string& text) {
  const auto width = static_cast<std::int16_t>(std::min<std::size_t>(text.size() + 4, 76));
  const auto left = static_cast<std::int16_t>((80 - width) / 2);
  winlib::open_window(3, left, 10, static_cast<std::int16_t>(left + width), 14, 1, 1, 14, 4, 1, 8,
                      0, 0, 0);
  winlib::print_at(3, 2, "%.*s", 72, text.c_str());
  winlib::print_at(static_cast<std::int16_t>((width - 13) / 2 + 1), 4, " HIT ANY KEY ");
  platform::keyboard().read_key();
  winlib::close_window(3);
}

void view(const std::string& name) {
  winlib::open_window(2, 1, 1, 80, 25, 1, 0, 14, 1, 0, 0, 0, 0, 0);
  winlib::print_at(winlib::view_keys_column, 25, "%s", winlib::view_keys_hint);
  winlib::print_at(static_cast<std::int16_t>((80 - name.size()) / 2), 1, " %s ", name.c_str());
  const std::int16_t result = winlib::view_text_file(name.c_str(), 1);
  winlib::close_window(2);
  if (result != 0) tell("Can't read " + name + ": " + std::strerror(result));
}

void print(const std::string& name) {
  winlib::open_window(3, 25, 10, 55, 12, 1, 1, 14, 4, 1, 8, 0, 0, 0);
  winlib::print_at(3, 2, "Printing %.16s", name.c_str());
  const std::int16_t result = print_document(name.c_str());
  winlib::close_window(3);
  if (result == platform::key::esc) {
    tell("Printing of " + name + " stopped.");
  } else if (result != 0) {
    tell("Printer error, " + name + " not printed!");
  }
}

struct ListWindow {
  std::int16_t bottom;  // row of the lower frame
  std::int16_t help_row;
};

ListWindow open_list(const std::vector<std::string>& documents) {
  const auto n = static_cast<std::int16_t>(documents.size());
  const ListWindow w{static_cast<std::int16_t>(5 + n + 3), static_cast<std::int16_t>(n + 3)};
  winlib::open_window(1, 20, 5, 60, w.bottom, 2, 1, 15, 1, 1, 8, 0, 0, 0);
  winlib::print_at(15, 1, " Documents ");
  for (std::int16_t k = 0; k < n; ++k) {
    winlib::print_at(4, static_cast<std::int16_t>(k + 2), "%d) %s", k + 1,
                     documents[static_cast<std::size_t>(k)].c_str());
  }
  winlib::print_at(3, w.help_row, "Enter read  P print  Esc back");
  return w;
}

void mark(std::size_t selected, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    winlib::print_at(2, static_cast<std::int16_t>(k + 2), "%s", k == selected ? marker : " ");
  }
}

}  // namespace

int run_reader() {
  winlib::draw_window(1, 1, 80, 25, 1, 0, 14, 1, 0, 0, 0, 0, 0);
  winlib::show_screen_file(0, "tindera.scr");  // without the file the background stays plain
  const std::vector<std::string> documents = list_documents();
  if (documents.empty()) {
    tell("No documents in this folder.");
    return 0;
  }
  open_list(documents);
  std::size_t selected = 0;
  for (;;) {
    mark(selected, documents.size());
    const std::uint16_t key = platform::keyboard().read_key();
    const auto ch = static_cast<std::uint8_t>(key & 0xFF);
    if (ch == char_esc) break;
    if (key == platform::key::up && selected > 0) --selected;
    if (key == platform::key::down && selected + 1 < documents.size()) ++selected;
    if (ch >= '1' && ch <= '9' && static_cast<std::size_t>(ch - '1') < documents.size()) {
      selected = static_cast<std::size_t>(ch - '1');
    }
    if (ch == char_enter) view(documents[selected]);
    if (ch == 'p' || ch == 'P') print(documents[selected]);
  }
  winlib::close_window(1);
  return 0;
}

}  // namespace reader
