// Answer files: the named answers of an unattended run, one `name=value` a
// line (`#` starts a comment), and the record of an interactive run's
// answers in the same form. A program lists the questions it asks; an
// answer is taken where its question is asked, whatever came before it.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/base.h"

namespace platform {

// A question an answer file may answer. A name that ends in '#' is a
// numbered family: "path#" stands for path1 to path<numbers>.
struct Question {
  std::string_view name;
  std::string_view asks;    // what is asked, for messages: "the mode menu"
  std::string_view values;  // what it takes, for messages: "install or deinstall"
  // Whether value is an answer to it; null: any text of printable characters.
  bool (*fits)(std::string_view value) = nullptr;
  int numbers = 0;  // for a family: the highest number
};

// The question that name answers ("path2" is answered by "path#"), or null.
const Question* question_for(std::span<const Question> questions, std::string_view name);

// The longest answer taken; a DOS command line holds no more.
inline constexpr std::size_t answer_max = 255;

class Answers {
 public:
  Answers() = default;
  // Reads the answers of the file at path: lines of name=value, blanks
  // around both ignored; an empty line or one whose first non-blank is '#'
  // is a comment. A line without '=', a name given twice, an over-long
  // line or an unreadable file gives a message that names the file and the
  // line.
  Outcome<void> load(const std::string& path);
  // The same for the text of such a file; messages name it `path`.
  Outcome<void> parse(std::string_view text, const std::string& path);
  // Every answer checked against the questions a run may ask: a message
  // naming the first answer that fits no question or whose value is not one
  // the question takes.
  Outcome<void> check(std::span<const Question> questions) const;

  bool active() const { return active_; }
  const std::string& path() const { return path_; }
  // The answer to name, nullopt when the file gives none.
  std::optional<std::string> find(std::string_view name) const;
  // Tests: answers from memory, as if read from a file named path.
  void set(std::vector<std::pair<std::string, std::string>> answers, std::string path);

 private:
  struct Entry {
    std::string name;
    std::string value;
    int line = 0;
  };
  bool active_ = false;
  std::string path_;
  std::vector<Entry> entries_;
};

// The answers an interactive run gave, written to a file in the form Answers
// reads, so that a second run repeats the first. The file is written whole
// after every answer (a new file renamed over the old), so that a run ended
// early still leaves what it answered.
class AnswerRecord {
 public:
  // Starts the record at path: a message when it cannot be written (a
  // device or a pipe of that name is not replaced).
  Outcome<void> begin(const std::string& path);
  bool active() const { return !path_.empty(); }
  // Who is told that a write failed (the message names the file and the
  // reason). Unset, the message is printed when the run ends, after the
  // terminal is given back.
  using Report = std::function<void(const std::string&)>;
  void set_report(Report report) { report_ = std::move(report); }
  // Notes the answer to name; an answer given again replaces the earlier one
  // in its place. The first write that fails is reported, once; the later
  // answers are still written, so that a disk that has room again gets the
  // whole record.
  void note(std::string_view name, std::string_view value);
  const std::string& path() const { return path_; }

 private:
  Outcome<void> write() const;
  std::string path_;
  std::vector<std::pair<std::string, std::string>> entries_;
  Report report_;
  bool failure_told_ = false;
};

}  // namespace platform
