// The BIOS printer service of LPT1 (int 17h): a status request and a print
// request, both answering with the BIOS status byte. Where the bytes go is a
// setting of the run, chosen once at start:
//   queue[:NAME]  the machine's print queue: a print command (lp unless
//                 told otherwise) started without a shell, "-d NAME" added
//                 when a queue is named, gets each job on its standard input
//   file:PATH     a host file (appended to, created when missing) or a
//                 device node such as /dev/usb/lp0, written as bytes arrive
//   none          no printer: every request answers I/O error at once
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/base.h"

namespace platform {

namespace printer_status {
inline constexpr std::uint8_t time_out = 0x01;
inline constexpr std::uint8_t io_error = 0x08;
inline constexpr std::uint8_t selected = 0x10;
inline constexpr std::uint8_t out_of_paper = 0x20;
inline constexpr std::uint8_t acknowledge = 0x40;
inline constexpr std::uint8_t not_busy = 0x80;
inline constexpr std::uint8_t ready = not_busy | selected;  // 0x90
// Selected but busy: the answer while a device cannot take a byte.
inline constexpr std::uint8_t busy = selected;
// The print request's answer when the byte was not taken: neither selected
// nor ready, so the caller hands the byte over again.
inline constexpr std::uint8_t not_taken = 0x00;
}  // namespace printer_status

class Printer {
 public:
  virtual ~Printer() = default;
  // Status request (int 17h function 2).
  virtual std::uint8_t status() = 0;
  // Print request (function 0): hands one byte over; the status that says
  // whether it was taken (selected bit set).
  virtual std::uint8_t print(std::uint8_t byte) = 0;
  // The end of a job (a print page, or the characters sent before the
  // window system stops): a print queue gets what was sent as one job.
  virtual void end_job() {}
};

// How a busy device is polled. The library's wait counts up to ten million
// polls; only every polls_per_look-th one looks at the device, and that look
// waits up to look_wait for it to become ready. The default gives a device
// that never gets ready about 10 s before the library's time-out, with the
// processor asleep nearly all the time.
struct BusyPacing {
  std::uint32_t polls_per_look = 1000;
  Clock::Duration look_wait = std::chrono::milliseconds(1);
};

// The polls of one wait on a device's descriptor, paced as BusyPacing says;
// shared by the backends that write to a descriptor.
class PacedPolls {
 public:
  enum class Answer { ready, busy, failed };
  explicit PacedPolls(BusyPacing pacing);
  // True when this poll may look at the device; a poll that may not is
  // counted as busy.
  bool may_look();
  // How long a look waits: nothing at the first poll of a wait.
  Clock::Duration look_wait() const;
  void busy() { ++polls_; }
  void reset() { polls_ = 0; }
  // Status request on fd: ready to take a byte, busy, or failed (the other
  // end gone, the descriptor broken).
  Answer status(int fd);
  // Print request: the byte taken (ready), not taken yet (busy), or failed.
  Answer print(int fd, std::uint8_t byte);

 private:
  BusyPacing pacing_;
  std::uint32_t polls_ = 0;
};

// No printer: I/O error at every request.
class NoPrinter : public Printer {
 public:
  std::uint8_t status() override { return printer_status::io_error; }
  std::uint8_t print(std::uint8_t) override { return printer_status::io_error; }
};

// A host file or device node, opened at the first request and again after
// a failure (a printer plugged back in).
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path, BusyPacing pacing = {});
  ~FilePrinter() override;
  FilePrinter(const FilePrinter&) = delete;
  FilePrinter& operator=(const FilePrinter&) = delete;
  std::uint8_t status() override;
  std::uint8_t print(std::uint8_t byte) override;

 private:
  bool open_device();
  void close_device();
  std::string path_;
  PacedPolls polls_;
  int fd_ = -1;
};

// The print queue: one run of the print command per job.
class QueuePrinter : public Printer {
 public:
  // argv: the print command and its arguments (argv[0] looked up on PATH).
  explicit QueuePrinter(std::vector<std::string> argv, BusyPacing pacing = {});
  ~QueuePrinter() override;
  QueuePrinter(const QueuePrinter&) = delete;
  QueuePrinter& operator=(const QueuePrinter&) = delete;
  std::uint8_t status() override;
  std::uint8_t print(std::uint8_t byte) override;
  void end_job() override;

 private:
  bool start_job();
  void fail_job();
  // Takes the exit of a finished command, waiting up to wait for it; true
  // while it still runs.
  bool command_running(Clock::Duration wait);
  std::vector<std::string> argv_;
  PacedPolls polls_;
  int pipe_ = -1;    // write end of the job's standard input; -1: no job open
  pid_t pid_ = -1;   // the command of the current or last job
  int pidfd_ = -1;   // readable when pid_ has ended (-1 where not offered)
  bool failed_ = false;  // the last job failed; reported at the next request
};

// The printer of a setting (see the top of this file); print_command is the
// print command and its fixed arguments separated by blanks ("" for lp).
// A message for a setting it does not understand.
Outcome<std::unique_ptr<Printer>> make_printer(const std::string& setting,
                                               const std::string& print_command);

}  // namespace platform
