// Small DOS disks for command tests: entries written as "C:DEMO\A.TXT=text"
// (a file and its bytes) or "C:DEMO\" (a directory), laid out below the
// drives of a headless machine and read back in the same form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "tests/support/headless_machine.h"

namespace testing_support {

// Makes the entries; host names are spelt as written.
void lay_out(const HeadlessMachine& m, const std::vector<std::string>& entries);
// Every file and directory below the drives named, sorted by their text.
std::vector<std::string> disk_entries(const HeadlessMachine& m, std::string_view drives = "AC");
// The screen's rows from the first to the cursor's, trailing blanks cut,
// joined by "\n"; empty rows at the end left out.
std::string screen_text(const platform::Console& console);

}  // namespace testing_support
