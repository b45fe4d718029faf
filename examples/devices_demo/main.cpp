// devices_demo: the window library's print page, record files, printer and
// tune player at work. Run it in a directory that holds DEMO.TUN.
#include "examples/devices_demo/devices_demo.h"
#include "platform/machine/machine.h"
#include "platform/base/base.h"

int main(int, char** argv) {
  platform::start_machine(platform::Settings::from_environment(), argv[0]);
  platform::end_program(devices_demo::run_devices_demo());
}
