#include "platform/shell/host_sandbox.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

// The top-level folders that merged /usr systems keep as links into /usr
// (Debian's /bin -> usr/bin): the same links inside, or the folder itself
// read-only where a system keeps a real one.
constexpr const char* usr_links[] = {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};

// What of /etc programs need to start and to name users and times; the
// rest (keys, passwords, the machine's configuration) stays out.
constexpr const char* etc_files[] = {
    "/etc/alternatives",  "/etc/ld.so.cache", "/etc/ld.so.conf", "/etc/ld.so.conf.d",
    "/etc/localtime",     "/etc/passwd",      "/etc/group",      "/etc/nsswitch.conf",
    "/etc/terminfo",      "/etc/os-release",  "/etc/debian_version",
};

// The private home and temporary folder inside.
constexpr const char* private_home = "/tmp/home";

}  // namespace

std::vector<std::string> sandbox_command(const std::string& bwrap,
                                         const std::vector<SandboxFolder>& folders,
                                         const std::string& cwd,
                                         const std::vector<std::string>& command,
                                         int filter_fd) {
  std::vector<std::string> v{bwrap,
                             // No network, no view of the host's processes,
                             // IPC or name; gone when the run that started it goes.
                             "--unshare-all", "--die-with-parent",
                             "--cap-drop", "ALL",
                             "--ro-bind", "/usr", "/usr"};
  for (const char* top : usr_links) {
    std::array<char, 256> target{};
    const ssize_t n = readlink(top, target.data(), target.size() - 1);
    if (n > 0) {
      v.insert(v.end(), {"--symlink", std::string(target.data(), static_cast<std::size_t>(n)), top});
    } else {
      v.insert(v.end(), {"--ro-bind-try", top, top});
    }
  }
  for (const char* f : etc_files) v.insert(v.end(), {"--ro-bind-try", f, f});
  v.insert(v.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--dir", private_home,
                     "--setenv", "HOME", private_home, "--setenv", "TMPDIR", "/tmp"});
  for (const char* leak : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "SSH_AUTH_SOCK",
                           "GPG_AGENT_INFO", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
    v.insert(v.end(), {"--unsetenv", leak});
  // The drives last: they may lie below /tmp or /usr.
  for (const SandboxFolder& f : folders) {
    // A file the program may write that is not there yet (a printer file
    // before the first page) is made, so that there is something to bind.
    if (f.may_be_missing && !f.read_only) {
      const int fd = open(f.host.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
      if (fd >= 0) close(fd);
    }
    const char* how = f.read_only ? (f.may_be_missing ? "--ro-bind-try" : "--ro-bind")
                                  : (f.may_be_missing ? "--bind-try" : "--bind");
    v.insert(v.end(), {how, f.host, f.host});
  }
  // Nothing else of the tree may be written (the folders made for the
  // mounts above included).
  v.insert(v.end(), {"--remount-ro", "/", "--chdir", cwd});
  if (filter_fd >= 0) v.insert(v.end(), {"--seccomp", std::to_string(filter_fd)});
  v.push_back("--");
  v.insert(v.end(), command.begin(), command.end());
  return v;
}

bool typing_filter_needed() {
#if defined(__x86_64__)
  return true;
#else
  return false;
#endif
}

int typing_filter() {
#if defined(__x86_64__)
  // ioctl(fd, TIOCSTI, ...) fails with EPERM, for 64-bit and for 32-bit
  // programs; every other call passes.
  constexpr std::uint32_t x86_64_ioctl = 16, i386_ioctl = 54;
  const sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, x86_64_ioctl, 3, 5),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, i386_ioctl, 0, 2),
      // The request is an unsigned int: the low half of the argument.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + sizeof(std::uint64_t)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TIOCSTI, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
  };
  const int fd = static_cast<int>(syscall(SYS_memfd_create, "sandbox-filter", MFD_CLOEXEC));
  if (fd < 0) return -1;
  if (write(fd, program, sizeof program) != static_cast<ssize_t>(sizeof program) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
#else
  return -1;
#endif
}

bool script_interpreter_missing(const std::string& host) {
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return false;
  std::array<char, 256> line{};
  const bool got = std::fgets(line.data(), static_cast<int>(line.size()), f) != nullptr;
  std::fclose(f);
  if (!got || line[0] != '#' || line[1] != '!') return false;
  std::string_view rest(line.data() + 2);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  const std::string interpreter(rest.substr(0, rest.find_first_of(" \t\r\n")));
  return interpreter.empty() || access(interpreter.c_str(), X_OK) != 0;
}

std::string sandbox_unavailable(const std::string& bwrap) {
  struct stat st {};
  if (stat(bwrap.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(bwrap.c_str(), X_OK) != 0)
    return bwrap + " (bubblewrap) is not installed";
  std::array<int, 2> out{};
  if (pipe2(out.data(), O_CLOEXEC) != 0) return std::string("no pipe: ") + std::strerror(errno);
  const std::vector<std::string> probe =
      sandbox_command(bwrap, {}, "/", {"/usr/bin/true"});
  std::vector<char*> argv;
  for (const std::string& a : probe) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    execv(bwrap.c_str(), argv.data());
    end_forked_child(127);
  }
  close(out[1]);
  std::string said;
  if (pid > 0) {
    std::array<char, 512> buffer{};
    for (;;) {
      const ssize_t n = read(out[0], buffer.data(), buffer.size());
      if (n > 0 && said.size() < 2048) said.append(buffer.data(), static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
  }
  close(out[0]);
  if (pid < 0) return std::string("cannot start bwrap: ") + std::strerror(errno);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  return said.empty() ? std::string("bwrap cannot run here") : said;
}

}  // namespace platform
