// On DOS the library hooks interrupt 24h so that a failing disk or device
// request returns to its caller as failed instead of prompting the user. Here
// the host reports such failures as the request's errno, which the I/O error
// rule picks up, so there is nothing to hook and the handler does nothing.
#include "winlib/window_manager.h"

namespace winlib {

void critical_error_handler() {}

}  // namespace winlib
