// The DOS test programs of tests/dos_programs, as this build made them.
#pragma once

#include <string>

#include "tests/support/headless_machine.h"

namespace testing_support {

// The bytes of a DOS test program ("HELLO.COM").
std::string dos_test_program(const std::string& name);
// Copies DOS test programs onto a drive's root.
void put_dos_programs(const HeadlessMachine& m, char drive, std::initializer_list<const char*> names);

}  // namespace testing_support
