// The answers of a run: the answer file's, taken at their questions, and the
// record of those given.
#include <errno.h>

#include <array>

#include "platform/machine/disk_change.h"
#include "platform/machine/machine.h"

namespace platform {

std::span<const Question> platform_questions() {
  // A batch file's PAUSE, where installers on floppies ask for the next disk.
  static const std::array<Question, 1> own{pause_question};
  return own;
}

Outcome<void> accept_answers(std::span<const Question> program_questions) {
  const Answers& answers = machine().answers;
  if (!answers.active()) return accepted();
  std::vector<Question> all(program_questions.begin(), program_questions.end());
  const std::span<const Question> own = platform_questions();
  all.insert(all.end(), own.begin(), own.end());
  return answers.check(all);
}

bool answering() { return machine().answers.active(); }

std::optional<std::string> answer_to(const Question& q, std::string_view name) {
  const Answers& answers = machine().answers;
  if (!answers.active()) return std::nullopt;
  if (std::optional<std::string> answer = answers.find(name)) return answer;
  end_program(1, std::string(program_invocation_short_name) + ": the answer file " +
                     answers.path() + " has no answer to " + std::string(name) + " (" +
                     std::string(q.asks) + ": " + std::string(q.values) + ")");
}

void refuse_answer(std::string_view why) {
  end_program(1, std::string(program_invocation_short_name) + ": " + machine().answers.path() +
                     ": " + std::string(why));
}

void record_answer(std::string_view name, std::string_view value) {
  machine().answer_record.note(name, value);
}

}  // namespace platform
