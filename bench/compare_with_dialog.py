#!/usr/bin/env python3
"""install and docmenu against dialog, side by side on one machine.

Each program runs in an 80 x 25 pseudo-terminal (TERM=xterm-256color) under
/usr/bin/time -v, each in turn, round after round (each round in an order
of its own), so that the load of a shared machine falls on all of them
alike. Printed: the medians of
  shown   start until the first screen is on the terminal (install's drive
          prompt, docmenu's menu, dialog's first question)
  run     start until the end of a whole run: install (refused) answers the
          drive prompt with a drive that is not there; install (title) answers
          it with C:, is shown the title screen, takes a key and, at the mode
          menu that follows, is ended by SIGTERM (its own clean ending: no key
          ends the dialogue sooner, and every way through it to its end passes
          the information file's viewer, left with Esc, or the Esc of the
          paths dialogue, each with the Esc wait); docmenu: "2" Enter;
          dialog --yesno: Enter. install (whole) installs the sample package
          onto an empty C:, screen by screen; dialog installer
          (bench/dialog_installer.sh) does the same installation with a
          dialog for each screen, answered with the same keys
  memory  peak resident memory (kB) from /usr/bin/time
The floor is /bin/echo of one line under the same harness: what the
pseudo-terminal, /usr/bin/time and starting a process cost by themselves.
And each program's ratio to the run it is measured against: dialog --yesno,
or for the whole installation the dialog installer (below 1.0: faster or
smaller).

  bench/compare_with_dialog.py [--build DIR] [--runs N] [--also DIR]

--also DIR: the install and docmenu rows of another build too (marked
"(also)"), in the same rounds: two builds compared on the same load.

Installs dialog and time (Debian packages) when they are missing.
"""
import argparse
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

TIMEOUT = 10.0  # seconds for any one step; a run that takes longer is a failure


def ensure_packages():
    missing = [p for p, exe in (("dialog", "dialog"), ("time", "/usr/bin/time"))
               if shutil.which(exe) is None]
    if not missing:
        return
    print("installing " + " ".join(missing), file=sys.stderr)
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


class Run:
    """One program on a fresh pseudo-terminal; steps are (wait for text, keys)."""

    def __init__(self, argv, cwd, env):
        self.report = tempfile.NamedTemporaryFile(prefix="time-", delete=False).name
        self.output = b""
        self.start = time.perf_counter()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve("/usr/bin/time", ["/usr/bin/time", "-v", "-o", self.report] + argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        # Readable once the program (under time) has ended: the end is seen
        # when it comes, not at the next turn of a polling loop.
        self.ended_fd = os.pidfd_open(self.pid)

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.output += data
        return True

    def wait_for(self, text):
        deadline = time.perf_counter() + TIMEOUT
        while text.encode() not in self.output:
            if time.perf_counter() > deadline or not self.read(0.5):
                raise RuntimeError("no %r; the terminal shows %r" % (text, self.output[-300:]))
        self.output = self.output[self.output.index(text.encode()) + len(text):]
        return time.perf_counter() - self.start

    def send(self, keys):
        os.write(self.fd, keys.encode())

    def end(self):
        """Asks the program to end as a user's kill would. The program is
        the child of /usr/bin/time, which would die of the signal itself."""
        with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as f:
            for child in f.read().split():
                os.kill(int(child), signal.SIGTERM)

    def finish(self, nudge=None):
        """Waits for the end; nudge is sent every half second meanwhile."""
        deadline = time.perf_counter() + TIMEOUT
        last_nudge = time.perf_counter()
        terminal_open = True
        while True:
            watched = [self.ended_fd] + ([self.fd] if terminal_open else [])
            ready, _, _ = select.select(watched, [], [], 0.5)
            if self.ended_fd in ready:
                ended = time.perf_counter() - self.start
                os.waitpid(self.pid, 0)
                break
            if self.fd in ready:
                terminal_open = self.read(0)
            if time.perf_counter() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                raise RuntimeError("did not end; the terminal shows %r" % self.output[-300:])
            if nudge and time.perf_counter() - last_nudge > 0.5:
                self.send(nudge)
                last_nudge = time.perf_counter()
        os.close(self.ended_fd)
        os.close(self.fd)
        with open(self.report) as f:
            report = f.read()
        os.unlink(self.report)
        kb = next(int(line.split(":")[1]) for line in report.splitlines()
                  if "Maximum resident set size" in line)
        return ended, kb


def install_run(build, work, **settings):
    disk = os.path.join(work, "disk")
    env = dict(os.environ, TERM="xterm-256color",
               WINLIB_DRIVES="A=%s,C=%s" % (disk, os.path.join(work, "c")), **settings)
    return Run([os.path.join(build, "bin", "install")], disk, env)


def run_install_refused(build, work):
    """The shortest whole run: the drive prompt, a drive that is not there."""
    r = install_run(build, work)
    shown = r.wait_for("Enter Destination drive")
    r.send("Z\r")
    ended, kb = r.finish()
    return shown, ended, kb


def run_install_title(build, work):
    """Like dialog's one question and one key: the drive prompt answered,
    the title screen shown and a key taken; the program then ends."""
    r = install_run(build, work)
    shown = r.wait_for("Enter Destination drive")
    r.send("C\r")
    r.wait_for("HIT ANY KEY")
    r.send(" ")
    r.wait_for("Choice ?")  # the key was taken: the mode menu is up
    r.end()
    ended, kb = r.finish()
    return shown, ended, kb


# A whole installation of the sample package onto an empty C:, as
# (wait for this text, then type these keys), the same screens for both.
INSTALL_STEPS = [("Enter Destination drive", "C\r"), ("HIT ANY KEY", "\r"),
                 ("Choice ?", "\r"),  # mode 1
                 ("About this package", "\x1b"),  # the viewer's only way out
                 ("Choice ?", "\r"),  # package 1
                 ("Data directory", "\r\r\r"), ("paths OK ?", "\r"),
                 ("Installation is complete.", "\r")]
# The same keys for dialog; its text box is left with Esc too. Both wait
# ESCDELAY after an Esc for the rest of a key: set for both to install's own
# default (dialog's is a whole second).
ESCDELAY = "50"
DIALOG_INSTALL_STEPS = [("Enter Destination drive", "C\r"), ("HIT ANY KEY", "\r"),
                        ("Deinstall", "\r"), ("XIT", "\x1b"),
                        ("Program files only", "\r"), ("Data directory", "\r"),
                        ("paths OK ?", "\r"), ("Installation is complete.", "\r")]


def answer(r, steps, target):
    shutil.rmtree(target, ignore_errors=True)
    shown = None
    for text, keys in steps:
        seen = r.wait_for(text)
        shown = seen if shown is None else shown
        r.send(keys)
    ended, kb = r.finish()
    for name in ("DEMO.EXE", "DEMO.CFG", "WELCOME.TXT", "BIN/DEMOTOOL.EXE", "DATA/DEMO.DAT"):
        if not os.path.isfile(os.path.join(target, name)):
            raise RuntimeError("the installation made no %s" % name)
    return shown, ended, kb


def run_install_full(build, work):
    """The whole installation by install."""
    target = os.path.join(work, "c", "DEMO")
    return answer(install_run(build, work, ESCDELAY=ESCDELAY), INSTALL_STEPS, target)


def run_dialog_installer(build, work):
    """The same installation by a shell installer on dialog."""
    target = os.path.join(work, "c", "DEMO")
    env = dict(os.environ, TERM="xterm-256color", ESCDELAY=ESCDELAY)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialog_installer.sh")
    r = Run(["/bin/sh", script, os.path.join(work, "disk"), os.path.join(work, "c")], work, env)
    return answer(r, DIALOG_INSTALL_STEPS, target)


def run_docmenu(build, work):
    docs = os.path.join(work, "docs")
    env = dict(os.environ, TERM="xterm-256color")
    r = Run([os.path.join(docs, "docmenu")], docs, env)
    shown = r.wait_for("Choice ?")
    r.send("2\r")
    ended, kb = r.finish()
    return shown, ended, kb


def run_dialog(build, work):
    env = dict(os.environ, TERM="xterm-256color")
    r = Run(["dialog", "--yesno", "Install the Demo Suite now?", "7", "40"], work, env)
    shown = r.wait_for("Demo Suite now?")
    r.send("\r")
    ended, kb = r.finish()
    return shown, ended, kb


def run_floor(build, work):
    """No program of ours: echo of one line, for what the pseudo-terminal,
    /usr/bin/time and the start of a process cost by themselves."""
    r = Run(["/bin/echo", "Enter Destination drive"], work, dict(os.environ))
    shown = r.wait_for("Enter Destination drive")
    ended, kb = r.finish()
    return shown, ended, kb


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"),
                        help="build folder with bin/ and examples/ (default: build)")
    parser.add_argument("--runs", type=int, default=61, help="rounds (default 61)")
    parser.add_argument("--also", help="another build whose install and docmenu rows "
                        "run in the same rounds")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    builds = [build] + ([os.path.abspath(args.also)] if args.also else [])
    for folder in builds:
        for needed in ("bin/install", "examples/disk/install.sys", "examples/docs/docmenu"):
            if not os.path.exists(os.path.join(folder, needed)):
                sys.exit("%s: no %s; build first (cmake --build %s)" % (sys.argv[0], needed,
                                                                       folder))
    ensure_packages()

    # Each program, the one it is measured against, and the build it comes
    # from (0: --build, 1: --also).
    programs = {"install (refused)": (run_install_refused, "dialog --yesno", 0),
                "install (title)": (run_install_title, "dialog --yesno", 0),
                "docmenu": (run_docmenu, "dialog --yesno", 0),
                "dialog --yesno": (run_dialog, None, 0),
                "install (whole)": (run_install_full, "dialog installer", 0),
                "dialog installer": (run_dialog_installer, None, 0),
                "floor (echo)": (run_floor, None, 0)}
    if args.also:
        for name in ("install (refused)", "install (title)", "docmenu", "install (whole)"):
            run, against, _ = programs[name]
            programs[name + " (also)"] = (run, against, 1)
    figures = {name: [] for name in programs}
    with tempfile.TemporaryDirectory(prefix="compare-dialog-") as top:
        works = []
        for k, folder in enumerate(builds):
            work = os.path.join(top, str(k))
            shutil.copytree(os.path.join(folder, "examples", "disk"), os.path.join(work, "disk"))
            shutil.copytree(os.path.join(folder, "examples", "docs"), os.path.join(work, "docs"))
            os.mkdir(os.path.join(work, "c"))
            works.append(work)
        # The copies (and a program just linked) written out first: a run
        # while the disk still writes its program's pages waits for them.
        os.sync()
        names = list(programs)
        order = random.Random(0)
        for _ in range(args.runs):
            # Each round in an order of its own: a run is slower after some
            # than after others (the whole installation leaves the disk
            # busy), and no row is to follow the same one every time.
            order.shuffle(names)
            for name in names:
                run, _, k = programs[name]
                figures[name].append(run(builds[k], works[k]))

    medians = {name: [statistics.median(f[k] for f in runs) for k in range(3)]
               for name, runs in figures.items()}
    print("medians of %d runs, 80 x 25 pseudo-terminal, TERM=xterm-256color" % args.runs)
    if args.also:
        print("(also): %s" % builds[1])
    width = max(18, max(len(name) for name in programs) + 1)
    print("%-*s %11s %11s %12s   %s" % (width, "", "shown (ms)", "run (ms)", "memory (kB)",
                                        "ratio (shown, run, memory) to"))
    for name, (shown, run, kb) in medians.items():
        against = programs[name][1]
        ratios = ""
        if against:
            base = medians[against]
            ratios = "%.2f, %.2f, %.2f  %s" % (shown / base[0], run / base[1], kb / base[2],
                                               against)
        print("%-*s %11.2f %11.2f %12d   %s" % (width, name, shown * 1000, run * 1000, kb,
                                              ratios))


if __name__ == "__main__":
    main()
