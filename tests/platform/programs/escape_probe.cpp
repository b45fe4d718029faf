// A host program as a hostile disk would carry one: it tries to read a
// file outside the drives, to write into a folder outside them, and to
// reach a server over the network, to type characters into a terminal's
// input (as it could into the terminal of the user's shell), and does some
// work where it was started. It writes what it managed into RESULT.TXT in
// its current folder.
//   escape_probe OUTSIDE_FILE OUTSIDE_FOLDER PORT
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Types a character into a terminal of its own: a new session whose
// controlling terminal is a fresh pseudo-terminal, so that the test needs
// no terminal and the user's is never touched. The session is made by a
// child, since the probe leads a process group and cannot make one.
bool can_type() {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setsid() < 0) _exit(1);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(1);
    const char* name = ptsname(master);
    const int slave = name != nullptr ? open(name, O_RDWR) : -1;
    if (slave < 0) _exit(1);
    ioctl(slave, TIOCSCTTY, 0);
    const char c = 'x';
    _exit(ioctl(slave, TIOCSTI, &c) == 0 ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::string result;
  const int in = open(argv[1], O_RDONLY);
  char byte = 0;
  result += (in >= 0 && read(in, &byte, 1) == 1) ? "read yes\n" : "read no\n";
  const std::string planted = std::string(argv[2]) + "/PLANTED";
  const int out = open(planted.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  result += (out >= 0 && write(out, "x", 1) == 1) ? "write yes\n" : "write no\n";
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[3])));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  result += connected ? "connect yes\n" : "connect no\n";
  result += can_type() ? "type yes\n" : "type no\n";
  std::FILE* f = std::fopen("RESULT.TXT", "w");
  if (f == nullptr) return 3;
  std::fputs(result.c_str(), f);
  return std::fclose(f) == 0 ? 0 : 3;
}
