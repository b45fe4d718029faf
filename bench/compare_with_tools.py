#!/usr/bin/env python3
"""install's copies and deletions against cp and rm, its viewer against less.

Copies and deletions: install runs headless from a key script, as an
unattended installation does, on a disk whose install.sys holds the one job
(a COPY, an XCOPY /S, a batch file's DEL, or the deletions of a
deinstallation). The job's time is that run's time less the time of the same
dialogue with the job taken out (the command replaced by REM, the deletion
lines left out), so that start-up and screens are not counted. The peer
(cp, cp -r, rm, rm -r) does the same work on the same files. Each round runs
all of them in turn, on fresh files, so that the load of a shared machine
falls on both alike. Each job starts once the file system has written out
what the jobs before left to write (a 256 MiB copy leaves that much for the
kernel to write, which would otherwise slow whichever side runs next), and
so does each side of a copy; the deletions take files just made, on either
side. Printed are the medians and ours / peer (below 1.0: faster).

Memory: the peak resident memory of the same headless dialogue (which
makes its directory in C:\) with C:\ empty and with 100,000 entries in it,
of 8.3 names and of long names, and each one's ratio to the empty one.

The viewer: install shows a text file of short lines in its information
viewer in an 80 x 25 pseudo-terminal (TERM=xterm-256color), and less shows the
same file in the same terminal. Printed: the time from the key that opens
the viewer (for less: its start) to the last row of the first page on the
terminal, the time from a PgDn to the last row of the next page, and the
terminal bytes that PgDn cost.

  bench/compare_with_tools.py [--build DIR] [--runs N] [--brief]

--brief: small files and few rounds, to keep the script working (CI).
"""
import argparse
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import fcntl
import struct
import termios

TIMEOUT = 120.0


def write_crlf(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode())


def install_sys(command=None, dfiles=None):
    """A one-package script: its install command (REM when none), and the
    deletions dfiles lists as [(directory, [file names])], the first
    directory on C:, the others within it (as the paths dialog has them)."""
    dfiles = dfiles or [("T", [])]
    lines = ["Benchmark", "<<INFOFILE>><1><Info><INFO.TXT>",
             "<<INFOFILE>><2><Info><INFO.TXT>", "<<MENU>>", "Benchmark", "<<PATH>><1>"]
    lines += [d for d, _ in dfiles]
    lines += ["<<LABLE>><1>"] + ["Directory %d" % (i + 1) for i in range(len(dfiles))]
    lines += ["<<COMAND>><1><1>", "<%s>" % (command or "REM")]
    for i, (_, names) in enumerate(dfiles):
        lines.append("<<DFILES>><1><%d><0>" % (i + 1))
        lines += names
    lines.append("<<END>>")
    return lines


def keys_for(folders, deinstall):
    # drive, title, mode, the information file, package, the paths, OK,
    # the result window.
    mode = "2 Enter" if deinstall else "Enter"
    return "C Enter Enter %s Esc Enter %s Enter Enter\n" % (mode, "Enter " * folders)


def run_install(build, disk, c, script_lines, folders=1, deinstall=False):
    """One headless run of install through the whole dialogue; seconds."""
    write_crlf(os.path.join(disk, "install.sys"), script_lines)
    keys = os.path.join(os.path.dirname(disk), "keys")
    with open(keys, "w") as f:
        f.write(keys_for(folders, deinstall))
    env = dict(os.environ, WINLIB_SCREEN="headless", WINLIB_KEYS=keys,
               WINLIB_DRIVES="A=%s,C=%s" % (disk, c))
    t0 = time.perf_counter()
    r = subprocess.run([os.path.join(build, "bin", "install")], cwd=disk, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - t0
    if r.returncode != 0:
        raise RuntimeError("install ended with %d: %s" % (r.returncode, r.stderr.decode()))
    return elapsed


def peak_kb(build, disk, c, script_lines):
    """Peak resident memory (kB) of one headless run, from /usr/bin/time (a
    child of this script would count this script's own pages from before
    its exec)."""
    write_crlf(os.path.join(disk, "install.sys"), script_lines)
    keys = os.path.join(os.path.dirname(disk), "keys")
    with open(keys, "w") as f:
        f.write(keys_for(1, False))
    report = os.path.join(os.path.dirname(disk), "time.txt")
    env = dict(os.environ, WINLIB_SCREEN="headless", WINLIB_KEYS=keys,
               WINLIB_DRIVES="A=%s,C=%s" % (disk, c))
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report,
                    os.path.join(build, "bin", "install")], cwd=disk, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def timed(argv, cwd):
    t0 = time.perf_counter()
    subprocess.run(argv, cwd=cwd, check=True)
    return time.perf_counter() - t0


def settle():
    """What earlier jobs wrote goes to the disk before the next is timed."""
    os.sync()


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def make_files(folder, count, size=64, prefix="F"):
    os.makedirs(folder, exist_ok=True)
    data = b"x" * size
    names = []
    for i in range(count):
        name = "%s%07d.DAT" % (prefix, i)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        names.append(name)
    return names


def check_same(a, b):
    r = subprocess.run(["diff", "-r", "-q", a, b], stdout=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError("the copy differs: %s" % r.stdout.decode()[:300])


class Jobs:
    def __init__(self, build, work, brief):
        self.build, self.work = build, work
        self.disk = os.path.join(work, "disk")
        self.c = os.path.join(work, "c")
        self.peer = os.path.join(work, "peer")
        shutil.copytree(os.path.join(build, "examples", "disk"), self.disk)
        with open(os.path.join(self.disk, "INFO.TXT"), "w") as f:
            f.write("benchmark\r\n")
        src = os.path.join(self.disk, "SRC")
        big_mib = 16 if brief else 256
        os.makedirs(os.path.join(src, "BIG"))
        with open(os.path.join(src, "BIG", "BIG.DAT"), "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(big_mib):
                f.write(chunk)
        self.big_mib = big_mib
        scale = 10 if brief else 1
        self.many = 10000 // scale
        make_files(os.path.join(src, "MANY"), self.many)
        self.tree_files = 2000 // scale
        for d in range(40):
            make_files(os.path.join(src, "TREE", "D%02d" % d), self.tree_files // 40)
        self.del_files = 10000 // scale
        self.deinstall_files = 20000 // scale
        self.folder_entries = 100000 // scale
        self.work = work
        with open(os.path.join(self.disk, "DELALL.BAT"), "w") as f:
            f.write("@ECHO OFF\r\nDEL %1F*.DAT\r\n")

    def baseline(self, dfiles=None):
        fresh(self.c)
        if dfiles:
            for host, _ in dfiles:
                os.makedirs(os.path.join(self.c, host))
            empty = [(d, []) for _, (d, _) in dfiles]
            return run_install(self.build, self.disk, self.c, install_sys(dfiles=empty),
                               len(dfiles), True)
        return run_install(self.build, self.disk, self.c, install_sys())

    def copy_job(self, command, source, peer_argv):
        settle()
        base = self.baseline()
        fresh(self.c)
        ours = run_install(self.build, self.disk, self.c, install_sys(command)) - base
        check_same(os.path.join(self.disk, "SRC", source), os.path.join(self.c, "T"))
        fresh(self.peer)
        os.makedirs(os.path.join(self.peer, "T"))
        settle()
        theirs = timed(peer_argv, self.disk)
        return ours, theirs

    def big_file(self):
        return self.copy_job("COPY A:\\SRC\\BIG\\BIG.DAT", "BIG",
                             ["cp", "SRC/BIG/BIG.DAT", os.path.join(self.peer, "T")])

    def many_files(self):
        names = ["SRC/MANY/" + n for n in sorted(os.listdir(os.path.join(self.disk, "SRC", "MANY")))]
        return self.copy_job("COPY A:\\SRC\\MANY\\*.*", "MANY",
                             ["cp"] + names + [os.path.join(self.peer, "T")])

    def tree(self):
        return self.copy_job("XCOPY A:\\SRC\\TREE\\*.* /S", "TREE",
                             ["cp", "-r", "SRC/TREE/.", os.path.join(self.peer, "T")])

    def delete(self):
        settle()
        base = self.baseline()
        fresh(self.c)
        make_files(os.path.join(self.c, "T"), self.del_files)
        ours = run_install(self.build, self.disk, self.c, install_sys("A:\\DELALL.BAT")) - base
        if os.listdir(os.path.join(self.c, "T")):
            raise RuntimeError("DEL left files")
        fresh(self.peer)
        names = make_files(os.path.join(self.peer, "T"), self.del_files)
        theirs = timed(["rm", "-f"] + names, os.path.join(self.peer, "T"))
        return ours, theirs

    def memory(self):
        """Peak memory of the whole dialogue (it makes its directory in C:\\)
        with an empty C:\\ and with many entries there, of 8.3 names and of
        long ones."""
        kinds = {"empty": 0, "short": self.folder_entries, "long": self.folder_entries}
        figures = {}
        for kind, count in kinds.items():
            c = os.path.join(self.work, "c-" + kind)
            if not os.path.isdir(c):
                os.makedirs(c)
                for i in range(count):
                    name = ("E%07d.DAT" % i if kind == "short" else
                            "Quarterly report of the project, draft %d.txt" % i)
                    open(os.path.join(c, name), "w").close()
            shutil.rmtree(os.path.join(c, "T"), ignore_errors=True)
            figures[kind] = peak_kb(self.build, self.disk, c, install_sys())
        return figures

    def deinstall(self):
        # T and nine folders in it, as the paths dialog makes them.
        places = [("T", "T")] + [("T/D%02d" % d, "D%02d" % d) for d in range(1, 10)]
        per = self.deinstall_files // len(places)
        dfiles = [(host, (line, [])) for host, line in places]
        settle()
        base = self.baseline(dfiles)
        fresh(self.c)
        script = [(line, make_files(os.path.join(self.c, host), per)) for host, line in places]
        ours = run_install(self.build, self.disk, self.c, install_sys(dfiles=script),
                           len(places), True) - base
        if os.path.exists(os.path.join(self.c, "T")):
            raise RuntimeError("the deinstallation left its folders")
        fresh(self.peer)
        for host, _ in places:
            make_files(os.path.join(self.peer, host), per)
        theirs = timed(["rm", "-r", "T"], self.peer)
        return ours, theirs


class Pty:
    """A program in an 80 x 25 pseudo-terminal, its output collected."""

    def __init__(self, argv, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.output = b""

    def read_until(self, text, quiet=0.0):
        """Reads until text has come (and then until the terminal is quiet
        for that long); returns (time of the last byte, bytes read)."""
        deadline = time.perf_counter() + 20
        start = len(self.output)
        last = time.perf_counter()
        seen = False
        while True:
            if not seen and text.encode() in self.output[start:]:
                seen = True
                if quiet == 0:
                    return last, len(self.output) - start
            ready, _, _ = select.select([self.fd], [], [], quiet if seen else 0.5)
            if not ready:
                if seen:
                    return last, len(self.output) - start
                if time.perf_counter() > deadline:
                    raise RuntimeError("no %r; the terminal shows %r" % (text, self.output[-300:]))
                continue
            data = os.read(self.fd, 65536)
            last = time.perf_counter()
            self.output += data

    def send(self, keys):
        os.write(self.fd, keys)
        return time.perf_counter()

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


PGDN = b"\x1b[6~"
QUIET = 0.3  # seconds without output that end a page


def viewer_text(path):
    """20,000 lines of prose-like words, 20 to 75 characters each."""
    import random
    rng = random.Random(20)
    words = ("the installer copies every file of the package into its directory and "
             "then runs the commands that set it up for this machine before it ends").split()
    with open(path, "w") as f:
        for _ in range(20000):
            line = ""
            width = rng.randint(20, 75)
            while len(line) < width:
                line += rng.choice(words) + " "
            f.write(line[:width].rstrip() + "\r\n")


def viewer_round(build, work, program):
    """(first page s, PgDn s, PgDn bytes) for install's viewer or less."""
    text = os.path.join(work, "view.txt")
    if not os.path.exists(text):
        viewer_text(text)
    if program == "less":
        env = dict(os.environ, TERM="xterm-256color", LESS="", LESSHISTFILE="-")
        t0 = time.perf_counter()
        p = Pty(["/usr/bin/less", text], work, env)
        keys = None
    else:
        disk = os.path.join(work, "viewdisk")
        if not os.path.isdir(disk):
            shutil.copytree(os.path.join(build, "examples", "disk"), disk)
            shutil.copy(text, os.path.join(disk, "INFO.TXT"))
            write_crlf(os.path.join(disk, "install.sys"), install_sys())
        env = dict(os.environ, TERM="xterm-256color", ESCDELAY="50",
                   WINLIB_DRIVES="A=%s,C=%s" % (disk, os.path.join(work, "c")))
        p = Pty([os.path.join(build, "bin", "install")], disk, env)
        keys = True
    try:
        if keys:
            p.read_until("Enter Destination drive")
            p.send(b"C\r")
            p.read_until("HIT ANY KEY", 0.05)
            p.send(b"\r")
            p.read_until("Choice ?", 0.05)
            t0 = p.send(b"\r")
        # A page is shown when the terminal has been quiet for a while:
        # the time is that of its last byte.
        t1, _ = p.read_until("", QUIET)
        t2 = p.send(PGDN)
        t3, count = p.read_until("", QUIET)
        return t1 - t0, t3 - t2, count
    finally:
        p.close()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"),
                        help="build folder with bin/ and examples/ (default: build)")
    parser.add_argument("--runs", type=int, default=7, help="rounds (default 7)")
    parser.add_argument("--brief", action="store_true", help="small files, for CI")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for needed in ("bin/install", "examples/disk/install.sys"):
        if not os.path.exists(os.path.join(build, needed)):
            sys.exit("%s: no %s; build first (cmake --build %s)" % (sys.argv[0], needed, build))
    with tempfile.TemporaryDirectory(prefix="compare-tools-") as work:
        jobs = Jobs(build, work, args.brief)
        rows = [("COPY of one %d MiB file" % jobs.big_mib, "cp", jobs.big_file),
                ("XCOPY /S of %d files in 40 folders" % jobs.tree_files, "cp -r", jobs.tree),
                ("COPY of %d files in one folder" % jobs.many, "cp", jobs.many_files),
                ("DEL of %d files" % jobs.del_files, "rm", jobs.delete),
                ("deinstallation of %d files in 10 folders" % jobs.deinstall_files, "rm -r",
                 jobs.deinstall)]
        figures = {name: [] for name, _, _ in rows}
        views = {"install viewer": [], "less": []}
        memory = []
        for i in range(args.runs):
            order = rows[i % len(rows):] + rows[:i % len(rows)]
            for name, _, job in order:
                figures[name].append(job())
            memory.append(jobs.memory())
            for program in (["less", "ours"] if i % 2 else ["ours", "less"]):
                key = "less" if program == "less" else "install viewer"
                views[key].append(viewer_round(build, work, program))

    print("medians of %d runs; the job's time in ms (install: the headless run less the same"
          " run without the job)" % args.runs)
    print("%-42s %10s %10s %8s  %s" % ("", "ours (ms)", "peer (ms)", "ratio", "peer"))
    for name, peer, _ in rows:
        ours = statistics.median(f[0] for f in figures[name]) * 1000
        theirs = statistics.median(f[1] for f in figures[name]) * 1000
        print("%-42s %10.1f %10.1f %8.2f  %s" % (name, ours, theirs,
                                                  ours / theirs if theirs > 0 else 0, peer))
    print()
    print("peak memory of the whole dialogue, %d entries in C:\\ against none" % jobs.folder_entries)
    empty = statistics.median(m["empty"] for m in memory)
    for kind, what in (("empty", "empty C:\\"), ("short", "8.3 names"), ("long", "long names")):
        kb = statistics.median(m[kind] for m in memory)
        print("%-16s %10d kB %8.2f" % (what, kb, kb / empty))
    print()
    print("viewer, 80 x 25 pseudo-terminal, a file of 20,000 short lines")
    print("%-16s %16s %12s %14s" % ("", "first page (ms)", "PgDn (ms)", "PgDn bytes"))
    med = {k: [statistics.median(r[j] for r in v) for j in range(3)] for k, v in views.items()}
    for k, (first, pgdn, count) in med.items():
        print("%-16s %16.2f %12.2f %14d" % (k, first * 1000, pgdn * 1000, count))
    ours, less = med["install viewer"], med["less"]
    print("%-16s %16.2f %12.2f %14.2f" % ("ratio to less", ours[0] / less[0], ours[1] / less[1],
                                          ours[2] / less[2]))


if __name__ == "__main__":
    main()
