#include "platform/machine/answer_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/base/base.h"
#include "platform/dos/dos_files.h"

namespace platform {

namespace {

// An answer file is a few lines; anything larger is no answer file.
constexpr off_t answer_file_max_bytes = 64 * 1024;

using dos_names::is_blank;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool printable(std::string_view value) {
  return value.size() <= answer_max &&
         std::none_of(value.begin(), value.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string where(const std::string& path, int line) { return path + ":" + std::to_string(line); }

std::string question_names(std::span<const Question> questions) {
  std::string names;
  for (const Question& q : questions) {
    if (!names.empty()) names += ", ";
    std::string_view name = q.name;
    if (name.ends_with('#')) {
      names += std::string(name.substr(0, name.size() - 1)) + "1-" + std::to_string(q.numbers);
    } else {
      names += name;
    }
  }
  return names;
}

// The whole file at path, at most answer_file_max_bytes, or why not.
Outcome<std::string> read_whole(const std::string& path) {
  using R = Outcome<std::string>;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0)
    return R::failure("cannot read the answer file " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode) || st.st_size > answer_file_max_bytes) {
    return R::failure("cannot read the answer file " + path + ": " +
                      (S_ISREG(st.st_mode) ? "larger than 64 KiB" : "not a regular file"));
  }
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return accepted(std::move(text));
}

// text as the whole of a new file at path, made here: a file of that name
// already there is left alone. False with errno when the file could not be
// made or did not take all of text; none of it is left then.
bool write_new_file(const std::string& path, std::string_view text) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                     0644));
  if (!fd) return false;
  int error = 0;
  while (!text.empty() && error == 0) {
    const ssize_t n = ::write(fd.get(), text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
    } else {
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  if (::close(fd.release()) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  ::unlink(path.c_str());
  errno = error;
  return false;
}

}  // namespace

const Question* question_for(std::span<const Question> questions, std::string_view name) {
  for (const Question& q : questions) {
    if (!q.name.ends_with('#')) {
      if (q.name == name) return &q;
      continue;
    }
    const std::string_view stem = q.name.substr(0, q.name.size() - 1);
    if (!name.starts_with(stem)) continue;
    const std::string_view digits = name.substr(stem.size());
    if (digits.empty() || digits.size() > 3 || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (std::stoi(std::string(digits)) <= q.numbers) return &q;
  }
  return nullptr;
}

Outcome<void> Answers::load(const std::string& path) {
  const auto text = read_whole(path);
  if (!text) return Outcome<void>::failure(text.error);
  return parse(*text, path);
}

Outcome<void> Answers::parse(std::string_view text, const std::string& path) {
  using R = Outcome<void>;
  std::vector<Entry> entries;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      return R::failure(where(path, number) + ": \"" + std::string(line) +
                        "\" is no answer (name=value)");
    }
    std::string name(trimmed(line.substr(0, eq)));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const std::string_view value = trimmed(line.substr(eq + 1));
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_name_char)) {
      return R::failure(where(path, number) + ": \"" + name + "\" is no answer name");
    }
    if (value.size() > answer_max) {
      return R::failure(where(path, number) + ": the answer " + name + " is longer than " +
                        std::to_string(answer_max) + " characters");
    }
    const auto twice = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return e.name == name; });
    if (twice != entries.end()) {
      return R::failure(where(path, number) + ": " + name + " is answered twice (first on line " +
                        std::to_string(twice->line) + ")");
    }
    entries.push_back({name, std::string(value), number});
  }
  entries_ = std::move(entries);
  path_ = path;
  active_ = true;
  return accepted();
}

Outcome<void> Answers::check(std::span<const Question> questions) const {
  using R = Outcome<void>;
  for (const Entry& e : entries_) {
    const Question* q = question_for(questions, e.name);
    if (q == nullptr) {
      return R::failure(where(path_, e.line) + ": no question is answered by \"" + e.name +
                        "\"; the questions are " + question_names(questions));
    }
    if (!(q->fits != nullptr ? q->fits(e.value) : printable(e.value))) {
      return R::failure(where(path_, e.line) + ": \"" + e.name + "=" + e.value +
                        "\" does not answer " + std::string(q->asks) + ", which takes " +
                        std::string(q->values));
    }
  }
  return accepted();
}

std::optional<std::string> Answers::find(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (e.name == name) return e.value;
  }
  return std::nullopt;
}

void Answers::set(std::vector<std::pair<std::string, std::string>> answers, std::string path) {
  entries_.clear();
  int line = 0;
  for (auto& [name, value] : answers) entries_.push_back({std::move(name), std::move(value), ++line});
  path_ = std::move(path);
  active_ = true;
}

Outcome<void> AnswerRecord::begin(const std::string& path) {
  // The record is put in place by a rename, which would put a file where a
  // device or a pipe of that name stood.
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    const char* why = S_ISFIFO(st.st_mode) ? "it is a pipe" : "it is not a regular file";
    return Outcome<void>::failure("cannot write the answer record " + path + ": " + why);
  }
  path_ = path;
  entries_.clear();
  auto written = write();
  if (!written) path_.clear();
  return written;
}

void AnswerRecord::note(std::string_view name, std::string_view value) {
  if (!active()) return;
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const auto& e) { return e.first == name; });
  if (it != entries_.end()) {
    it->second = value;
  } else {
    entries_.emplace_back(name, value);
  }
  if (const auto written = write(); !written && !failure_told_) {
    failure_told_ = true;
    if (report_) {
      report_(written.error);
    } else {
      say_at_the_end(written.error);
    }
  }
}

Outcome<void> AnswerRecord::write() const {
  using R = Outcome<void>;
  std::string text = "# answers recorded by an interactive run; replay with WINLIB_ANSWERS\n";
  for (const auto& [name, value] : entries_) text += name + "=" + value + "\n";
  // A name of this run's own beside the record: a file the user keeps there
  // under any name is never emptied or removed.
  const std::string fresh = path_ + "." + std::to_string(::getpid()) + ".new";
  if (!write_new_file(fresh, text)) {
    return R::failure("cannot write the answer record " + path_ + ": " + std::strerror(errno));
  }
  if (::rename(fresh.c_str(), path_.c_str()) != 0) {
    std::string why = "cannot write the answer record " + path_ + ": " + std::strerror(errno);
    ::unlink(fresh.c_str());
    return R::failure(std::move(why));
  }
  return accepted();
}

}  // namespace platform
