#include "install/installer_state.h"

namespace installer {

InstallerState& state() {
  static InstallerState the_state;
  return the_state;
}

}  // namespace installer
