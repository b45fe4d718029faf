// Reading a batch file a line at a time, its parameters and its labels.
#include "platform/shell/batch_file.h"

#include <cstdio>

#include "platform/shell/command_files.h"
#include "platform/dos/dos_files.h"

namespace platform {

namespace {

constexpr int dos_end_of_file = 0x1A;  // Ctrl+Z
constexpr std::size_t label_significant = 8;

using dos_names::is_blank;

// A label word: up to a blank or one of DOS's delimiters, its first eight
// characters, upper case.
std::string label_key(std::string_view text) {
  while (!text.empty() && (is_blank(text.front()) || text.front() == ':')) text.remove_prefix(1);
  std::size_t n = 0;
  while (n < text.size() && !is_blank(text[n]) && std::string_view(",;=").find(text[n]) ==
                                                       std::string_view::npos)
    ++n;
  return dos_names::upper(text.substr(0, std::min(n, label_significant)));
}

}  // namespace

BatchLine read_batch_line(const DosFiles& dos, BatchFile& batch, std::string& line) {
  line.clear();
  int error = 0;
  FilePtr f = open_dos_file(dos, batch.path, "rb", error);
  if (!f || std::fseek(f.get(), batch.offset, SEEK_SET) != 0) return BatchLine::missing;
  int c = std::fgetc(f.get());
  if (c == EOF || c == dos_end_of_file) return BatchLine::end;
  bool too_long = false;
  for (; c != EOF && c != '\n' && c != dos_end_of_file; c = std::fgetc(f.get())) {
    if (line.size() <= command_line_max) {
      line += static_cast<char>(c);
    } else {
      too_long = true;
    }
  }
  if (std::ferror(f.get())) return BatchLine::missing;
  // A Ctrl+Z ends the file: the offset stays on it, so the next read ends.
  const long at = std::ftell(f.get());
  batch.offset = c == dos_end_of_file ? at - 1 : at;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (too_long || line.size() > command_line_max) {
    line.clear();
    return BatchLine::too_long;
  }
  return BatchLine::line;
}

std::string expand_parameters(std::string_view line, const std::vector<std::string>& parameters,
                              const DosEnvironment* environment) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (i + 1 >= line.size()) break;  // a lone % at the end
    const char next = line[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '0' && next <= '9') {
      const auto index = static_cast<std::size_t>(next - '0');
      if (index < parameters.size()) out += parameters[index];
      ++i;
    } else {
      // %NAME%, or a % without its partner, which is dropped.
      const auto close = line.find('%', i + 1);
      if (close == std::string_view::npos) continue;
      if (environment != nullptr) {
        if (const auto value = environment->get(line.substr(i + 1, close - i - 1))) out += *value;
      }
      i = close;
    }
  }
  return out;
}

bool find_label(const DosFiles& dos, BatchFile& batch, std::string_view label) {
  const std::string wanted = label_key(label);
  if (wanted.empty()) return false;
  BatchFile scan{batch.path, {}, 0, false, std::nullopt};
  std::string line;
  for (;;) {
    const BatchLine got = read_batch_line(dos, scan, line);
    if (got == BatchLine::end || got == BatchLine::missing) return false;
    if (got == BatchLine::too_long) continue;
    std::string_view text = line;
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (!text.empty() && text.front() == ':' && label_key(text) == wanted) {
      batch.offset = scan.offset;
      return true;
    }
  }
}

}  // namespace platform
