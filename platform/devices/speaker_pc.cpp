// The Linux PC speaker. The kernel offers it as the pcspkr input device,
// which takes EV_SND/SND_TONE events with the frequency in hertz, and on a
// virtual console as the KIOCSOUND ioctl, which takes the divisor of the
// PC's 1193180 Hz timer. The waits are the clock's.
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/devices/speaker.h"

namespace platform {

namespace {

constexpr const char* pcspkr_device = "/dev/input/by-path/platform-pcspkr-event-spkr";
constexpr std::uint32_t timer_hz = 1193180;

class PcSpeaker : public Speaker {
 public:
  PcSpeaker(int fd, bool console, Clock& clock) : fd_(fd), console_(console), clock_(clock) {}
  ~PcSpeaker() override {
    tone(0);
    ::close(fd_);
  }
  PcSpeaker(const PcSpeaker&) = delete;
  PcSpeaker& operator=(const PcSpeaker&) = delete;

  void tone(std::uint32_t hz) override {
    if (console_) {
      // Below 19 Hz the divisor no longer fits the timer's 16 bits.
      const unsigned long divisor = hz >= 19 ? timer_hz / hz : 0;
      ioctl(fd_, KIOCSOUND, divisor);
      return;
    }
    input_event ev{};
    ev.type = EV_SND;
    ev.code = SND_TONE;
    ev.value = static_cast<std::int32_t>(hz);
    // A lost event costs one tone, nothing more; the tune goes on.
    if (::write(fd_, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) return;
  }
  void wait(std::uint32_t ms) override { clock_.wait(std::chrono::milliseconds(ms)); }

 private:
  int fd_;
  bool console_;
  Clock& clock_;
};

}  // namespace

Outcome<std::unique_ptr<Speaker>> make_pc_speaker(const std::string& path, Clock& clock) {
  using Made = Outcome<std::unique_ptr<Speaker>>;
  const auto made = [](std::unique_ptr<Speaker> s) { return accepted(std::move(s)); };
  const bool chosen = !path.empty();
  if (chosen) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      return Made::failure("cannot open the PC speaker " + path + ": " + std::strerror(errno));
    }
    const bool console = isatty(fd) != 0;
    // Only a virtual console sounds the tone; another terminal would take
    // the tune in silence.
    if (console && ioctl(fd, KIOCSOUND, 0UL) != 0) {
      ::close(fd);
      return Made::failure("the terminal " + path +
                           " has no console tone (it is not a virtual console)");
    }
    return made(std::make_unique<PcSpeaker>(fd, console, clock));
  }
  if (const int fd = ::open(pcspkr_device, O_WRONLY | O_CLOEXEC); fd >= 0) {
    return made(std::make_unique<PcSpeaker>(fd, false, clock));
  }
  for (const char* console : {"/dev/tty0", "/dev/console"}) {
    const int fd = ::open(console, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    if (ioctl(fd, KIOCSOUND, 0UL) == 0) return made(std::make_unique<PcSpeaker>(fd, true, clock));
    ::close(fd);
  }
  return Made::failure(std::string("this machine offers no PC speaker (neither ") + pcspkr_device +
                       " nor the console's tone ioctl)");
}

}  // namespace platform
