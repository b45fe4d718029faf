// Reading a batch file a line at a time, its parameters and its labels.
#include "platform/shell/batch_file.h"

#include <array>
#include <cstdio>
#include <memory>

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

namespace {

BatchSource& source_of(const DosFiles& dos, BatchFile& batch) {
  if (!batch.source || batch.source->reader.path() != batch.path)
    batch.source = std::make_shared<BatchSource>(dos, batch.path);
  return *batch.source;
}

// Reads the line at offset, a block at a time, and moves offset past it.
BatchLine read_line_at(DosFileReader& reader, long& offset, std::string& line) {
  line.clear();
  constexpr std::size_t block_size = 512;
  std::array<char, block_size> block{};
  std::int64_t at = offset;
  bool too_long = false;
  // The line ends at `end`: without its carriage return, and empty when
  // it was longer than a command line may be.
  const auto ended_at = [&](std::int64_t end) {
    offset = static_cast<long>(end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (too_long || line.size() > command_line_max) {
      line.clear();
      return BatchLine::too_long;
    }
    return BatchLine::line;
  };
  for (bool first = true;; first = false) {
    const auto got = reader.read(block.data(), block.size(), at);
    if (!got) return BatchLine::missing;
    if (*got == 0) {
      if (first) return BatchLine::end;
      break;  // a last line without its line feed
    }
    if (first && block[0] == dos_end_of_file) return BatchLine::end;
    for (std::size_t i = 0; i < *got; ++i) {
      const char c = block[i];
      if (c == '\n' || c == dos_end_of_file) {
        // A Ctrl+Z ends the file: the offset stays on it, so the next read ends.
        return ended_at(at + static_cast<std::int64_t>(c == '\n' ? i + 1 : i));
      }
      if (line.size() <= command_line_max) {
        line += c;
      } else {
        too_long = true;
      }
    }
    at += static_cast<std::int64_t>(*got);
    if (*got < block.size()) break;
  }
  return ended_at(at);
}

}  // namespace

bool only_steers(std::string_view line) {
  if (line.find_first_of("<>|") != std::string_view::npos) return false;
  // The next word, up to a blank.
  const auto take_word = [&line] {
    while (!line.empty() && (is_blank(line.front()) || line.front() == '@')) line.remove_prefix(1);
    std::size_t n = 0;
    while (n < line.size() && !is_blank(line[n])) ++n;
    const std::string_view word = line.substr(0, n);
    line.remove_prefix(n);
    return word;
  };
  const auto is = [](std::string_view word, std::string_view name) {
    return dos_names::iequals(word, name);
  };
  for (;;) {
    std::string_view word = take_word();
    // ECHO. and ECHO: are ECHO too.
    if (word.size() > 4 && is(word.substr(0, 4), "ECHO") &&
        std::string_view(".:").find(word[4]) != std::string_view::npos)
      return true;
    if (is(word, "GOTO") || is(word, "SHIFT") || is(word, "REM") || is(word, "ECHO")) return true;
    if (!is(word, "IF")) return false;
    word = take_word();
    if (is(word, "NOT")) word = take_word();
    if (is(word, "EXIST") || is(word, "ERRORLEVEL")) {
      if (take_word().empty()) return false;
    } else {
      const auto equals = word.find("==");
      if (equals == std::string_view::npos) return false;  // a test written apart
    }
  }
}

BatchLine read_batch_line(const DosFiles& dos, BatchFile& batch, std::string& line) {
  return read_line_at(source_of(dos, batch).reader, batch.offset, line);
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
  BatchSource& source = source_of(dos, batch);
  const auto version = source.reader.version();
  if (!version) return false;
  if (!source.labels_known || source.labels_of != *version) {
    source.labels.clear();
    source.labels_scanned_to = 0;
    source.labels_complete = false;
    source.labels_known = true;
    source.labels_of = *version;
  }
  for (const auto& [key, after] : source.labels) {
    if (key == wanted) {
      batch.offset = after;
      return true;
    }
  }
  if (source.labels_complete) return false;

  // The lines not looked at yet, from where the last search stopped.
  long offset = source.labels_scanned_to;
  std::string line;
  bool found = false;
  for (;;) {
    const BatchLine got = read_line_at(source.reader, offset, line);
    if (got == BatchLine::missing) {
      source.labels_known = false;
      return false;
    }
    if (got == BatchLine::end) {
      source.labels_complete = true;
      break;
    }
    source.labels_scanned_to = offset;
    if (got == BatchLine::too_long) continue;
    std::string_view text = line;
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.empty() || text.front() != ':') continue;
    std::string key = label_key(text);
    if (key.empty()) continue;
    bool known = false;
    for (const auto& entry : source.labels) known = known || entry.first == key;
    if (!known) source.labels.emplace_back(key, offset);
    if (key == wanted) {
      batch.offset = offset;
      found = true;
      break;
    }
  }
  // A file that changed while it was read: what was found holds for this
  // GOTO, as DOS would have read it, but not for the next.
  const auto after = source.reader.version();
  if (!after || *after != source.labels_of) source.labels_known = false;
  return found;
}

}  // namespace platform
