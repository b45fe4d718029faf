// The floor of the platform: what every other floor builds on, and nothing
// of the project below it. Results and descriptors, code page 437, the clock,
// the run's ending and the signals it holds back, libraries loaded when
// first needed, and the controlling terminal as the ending sees it.
#pragma once

#include "platform/base/clock.h"
#include "platform/base/cp437.h"
#include "platform/base/held_signals.h"
#include "platform/base/loaded_library.h"
#include "platform/base/long_work.h"
#include "platform/base/result.h"
#include "platform/base/run_ending.h"
#include "platform/base/setting_file.h"
#include "platform/base/terminal.h"
#include "platform/base/unique_fd.h"
