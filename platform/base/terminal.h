// The controlling terminal while a program runs on it: handed over to a
// child program and taken back, and restored at every way out.
#pragma once

namespace platform {

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void hand_over() = 0;  // give the terminal to a child program
  virtual void take_back() = 0;  // after the child: raw mode again, repaint
  virtual void restore() = 0;    // normal state for good (exit, signal)
};

}  // namespace platform
