// A host program as a hostile disk would carry one: it tries to read a
// file outside the drives, to write into a folder outside them, and to
// reach a server over the network, and does some work where it was started.
// It writes what it managed into RESULT.TXT in its current folder.
//   escape_probe OUTSIDE_FILE OUTSIDE_FOLDER PORT
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
  std::FILE* f = std::fopen("RESULT.TXT", "w");
  if (f == nullptr) return 3;
  std::fputs(result.c_str(), f);
  return std::fclose(f) == 0 ? 0 : 3;
}
