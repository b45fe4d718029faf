// Devices for tests: a speaker that records each tone and how long it
// sounded without taking any time, and a printer whose status answers the
// test scripts and which records the bytes it took. Installed on the
// platform's devices for the life of the object.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace testing_support {

struct Tone {
  std::uint32_t hz = 0;  // 0: silence
  std::uint32_t ms = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class ToneRecorder : public platform::Speaker {
 public:
  void tone(std::uint32_t hz) override {
    hz_ = hz;
    segments_.push_back({hz, 0});
  }
  void wait(std::uint32_t ms) override {
    if (segments_.empty()) segments_.push_back({hz_, 0});
    segments_.back().ms += ms;
  }
  void sounded(std::uint32_t ms) override { wait(ms); }
  // What sounded, in order: every tone and silence that took time (a tone
  // started and stopped at once leaves nothing).
  std::vector<Tone> played() const {
    std::vector<Tone> out;
    for (const Tone& t : segments_)
      if (t.ms > 0) out.push_back(t);
    return out;
  }
  bool sounding() const { return hz_ != 0; }
  void clear() { segments_.clear(); }

 private:
  std::uint32_t hz_ = 0;
  std::vector<Tone> segments_;
};

class ScriptedPrinter : public platform::Printer {
 public:
  // Answers of the status and print requests, used up one per request;
  // when empty the printer is ready and takes every byte.
  std::deque<std::uint8_t> status_answers;
  std::deque<std::uint8_t> print_answers;
  // Called with the count of bytes taken after each byte is taken.
  std::function<void(std::size_t)> on_byte;
  std::string taken;
  int jobs_ended = 0;
  std::uint64_t status_requests = 0;
  std::uint64_t print_requests = 0;

  std::uint8_t status() override {
    ++status_requests;
    return next(status_answers);
  }
  std::uint8_t print(std::uint8_t byte) override {
    ++print_requests;
    const std::uint8_t s = next(print_answers);
    if ((s & platform::printer_status::selected) != 0) {
      taken.push_back(static_cast<char>(byte));
      if (on_byte) on_byte(taken.size());
    }
    return s;
  }
  void end_job() override { ++jobs_ended; }

 private:
  static std::uint8_t next(std::deque<std::uint8_t>& answers) {
    if (answers.empty()) return platform::printer_status::ready;
    const std::uint8_t s = answers.front();
    answers.pop_front();
    return s;
  }
};

// Puts a printer and a speaker in place of the devices' own and gives the
// originals back at the end.
class InstalledDevices {
 public:
  InstalledDevices(std::unique_ptr<platform::Printer> printer,
                   std::unique_ptr<platform::Speaker> speaker) {
    platform::Devices& d = platform::devices();
    printer_ = std::exchange(d.printer, std::move(printer));
    speaker_ = std::exchange(d.speaker, std::move(speaker));
  }
  ~InstalledDevices() {
    platform::Devices& d = platform::devices();
    d.printer = std::move(printer_);
    d.speaker = std::move(speaker_);
  }
  InstalledDevices(const InstalledDevices&) = delete;
  InstalledDevices& operator=(const InstalledDevices&) = delete;

 private:
  std::unique_ptr<platform::Printer> printer_;
  std::unique_ptr<platform::Speaker> speaker_;
};

}  // namespace testing_support
