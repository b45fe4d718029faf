// The curses class behind the terminal backend: it shows the frames, reads
// and decodes the keys, follows resizes and stops, and hands the terminal
// to a child and takes it back. Internal to the terminal backend.
#pragma once

#include <termios.h>

#include <cstdio>
#include <memory>

#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_signals.h"

struct screen;  // curses' SCREEN

namespace platform {

struct TerminalFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TerminalFile = std::unique_ptr<std::FILE, TerminalFileCloser>;

// The backend on the curses screen made on in and out (and set as curses'
// current one); modes are those to give back at the end, outer the
// handlers to put back. Takes the files and the screen.
std::unique_ptr<TerminalBackend> make_curses_terminal(
    Console& console, TerminalFile in, TerminalFile out, struct screen* curses_screen,
    const termios& modes, const terminal_signals::OuterHandlers& outer);

}  // namespace platform
