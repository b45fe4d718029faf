#!/usr/bin/env python3
"""Lays out the distribution programs' code for a short run.

A program's code is mapped from its file as it runs, in blocks of many
pages: a run that touches a hundred functions spread over the whole program
text maps most of it. This script runs the short runs of
bench/compare_with_dialog.py (install refused at the drive prompt, install
up to the mode menu, docmenu's menu and its ending) under valgrind's
callgrind, takes the functions each program ran, looks up the input sections
that hold them in the programs' link maps (the build writes one beside each
distribution program), and writes packaging/start_order.ld: the list of
those sections, which the build puts at the head of the program text
(CMakeLists.txt). Run it again when the start-up path has changed much; a
function it does not name is laid out as before, and a name that is gone
matches nothing.

  scripts/start_order.py [--build DIR]

DIR: the optimised build the benchmarks use (default build-bench, made and
brought up to date here as scripts/bench.sh makes it). Installs valgrind
(a Debian package) when it is missing.
"""
import argparse
import bisect
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "bench"))
import compare_with_dialog as bench  # noqa: E402

# The programs profiled: the name they run under, the file the link map is
# beside (relative to the build).
PROGRAMS = {"install": "bin/install-program", "docmenu": "bin/docmenu"}
OUTPUT = os.path.join(ROOT, "packaging", "start_order.ld")
ROUNDS = 4


def build(folder):
    subprocess.run(["bash", os.path.join(HERE, "install-deps.sh"), "bench"], check=True)
    if shutil.which("valgrind") is None:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "valgrind"], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        subprocess.run(["cmake", "-G", "Ninja", "-S", ROOT, "-B", folder,
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DWINLIB_BENCH=ON",
                        "-DWINLIB_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder], check=True)


def profile(folder, out_dir):
    """The benchmark's short runs, each program under callgrind."""
    class ProfiledRun(bench.Run):
        def __init__(self, argv, cwd, env):
            super().__init__(["valgrind", "--tool=callgrind", "--demangle=no", "-q",
                              "--callgrind-out-file=%s/callgrind.%%p" % out_dir] + argv,
                             cwd, env)
    bench.Run = ProfiledRun
    bench.TIMEOUT = 120.0  # valgrind starts slowly
    with tempfile.TemporaryDirectory(prefix="start-order-") as work:
        shutil.copytree(os.path.join(folder, "examples", "disk"), os.path.join(work, "disk"))
        shutil.copytree(os.path.join(folder, "examples", "docs"), os.path.join(work, "docs"))
        os.mkdir(os.path.join(work, "c"))
        # Some code runs only now and then (a wait for a key that has not
        # come yet): the runs go a few rounds, and what any of them ran counts.
        for _ in range(ROUNDS):
            for run in (bench.run_install_refused, bench.run_install_title, bench.run_docmenu):
                run(folder, work)


def functions_run(callgrind_file):
    """{program name: set of symbols it ran}, from one callgrind file. The
    file names each object and function once in full, then by number."""
    names = {"ob": {}, "fn": {}}
    ran = {}
    current = None
    with open(callgrind_file, errors="replace") as f:
        for line in f:
            m = re.match(r"^(c?)(ob|fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if not m:
                continue
            called, kind, number, name = m.groups()
            if name is not None:
                names[kind][number] = name
            if called:
                continue
            if kind == "ob":
                current = os.path.basename(names["ob"][number])
            elif current in PROGRAMS:
                ran.setdefault(current, set()).add(names["fn"][number])
    return ran


def text_sections(map_file):
    """The input sections of the program text, sorted by address:
    (address, size, section name, file)."""
    sections = []
    in_text = False
    with open(map_file) as f:
        lines = f.read().splitlines()
    place = r"\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$"
    for i, line in enumerate(lines):
        if re.match(r"^\.\S", line):
            in_text = re.match(r"^\.text\s", line + " ") is not None
        if not in_text:
            continue
        m = re.match(r"^ (\.text\S*)" + place, line)
        if m is None:
            head = re.match(r"^ (\.text\S*)\s*$", line)
            spot = re.match(r"^" + place, lines[i + 1]) if head and i + 1 < len(lines) else None
            if spot is None:
                continue
            name, (address, size, where) = head.group(1), spot.groups()
        else:
            name, address, size, where = m.groups()
        if int(size, 16) > 0:
            sections.append((int(address, 16), int(size, 16), name, where))
    sections.sort()
    return sections


def symbols(program):
    found = {}
    listing = subprocess.run(["nm", program], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            found.setdefault(parts[2], int(parts[0], 16))
    return found


def function_prefix(mangled):
    """A mangled function name up to its parameters: _ZN8platform7Console5flushEv
    gives _ZN8platform7Console5flushE. A pattern of it still matches when
    the parameters change, and takes in the function's overloads and the
    compiler's clones of it (.isra.0, .part.0). None where the name is not a
    plain one (templates, local entities, thunks, C names)."""
    if mangled.startswith("_ZN"):
        i = 3
        while i < len(mangled) and mangled[i] in "KVrRO":
            i += 1
        while i < len(mangled):
            c = mangled[i]
            if c.isdigit():
                j = i
                while j < len(mangled) and mangled[j].isdigit():
                    j += 1
                i = j + int(mangled[i:j])
            elif c == "B":  # an ABI tag
                i += 1
                j = i
                while j < len(mangled) and mangled[j].isdigit():
                    j += 1
                if j == i:
                    return None
                i = j + int(mangled[i:j])
            elif mangled[i:i + 2] in ("C1", "C2", "D0", "D1", "D2", "St"):
                i += 2
            elif c == "E":
                return mangled[:i + 1]
            elif mangled[i:i + 2].isalpha() and mangled[i:i + 2].islower() and \
                    mangled[i:i + 2] != "cv":
                i += 2  # an operator
            else:
                return None
        return None
    m = re.match(r"^_Z(\d+)", mangled)
    if m:
        end = m.end() + int(m.group(1))
        return mangled[:end] if end < len(mangled) else None
    return None


def pattern(section, where):
    """The linker script's input section description for one section: by
    name where the compiler gave each function a section of its own (by the
    name without its parameters where it has a plain one), by archive member
    (the system's static libraries) where it did not."""
    if section.startswith(".text._Z"):
        prefix = function_prefix(section[len(".text."):])
        return "*(.text.%s*)" % prefix if prefix else "*(%s)" % section
    if section != ".text":
        return "*(%s)" % section
    m = re.match(r"^(.*)\((.*)\)$", where)
    if m is None:
        return None  # a loose object's plain .text: nothing of ours
    return "*%s:%s(.text)" % (os.path.basename(m.group(1)), m.group(2))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"),
                        help="optimised build folder (default: build-bench)")
    args = parser.parse_args()
    folder = os.path.abspath(args.build)
    build(folder)

    ran = {}
    with tempfile.TemporaryDirectory(prefix="start-order-profile-") as out_dir:
        profile(folder, out_dir)
        for callgrind_file in glob.glob(os.path.join(out_dir, "callgrind.*")):
            for program, functions in functions_run(callgrind_file).items():
                ran.setdefault(program, set()).update(functions)

    entries = set()
    for program, binary in PROGRAMS.items():
        if program not in ran:
            sys.exit("%s: no profile of %s" % (sys.argv[0], program))
        binary = os.path.join(folder, binary)
        sections = text_sections(binary + ".map")
        starts = [s[0] for s in sections]
        addresses = symbols(binary)
        placed = 0
        for function in ran[program]:
            address = addresses.get(function)
            if address is None:
                continue  # in a shared library, or the dynamic linker's
            k = bisect.bisect_right(starts, address) - 1
            if k < 0 or address >= sections[k][0] + sections[k][1]:
                continue
            entry = pattern(sections[k][2], sections[k][3])
            if entry is not None:
                entries.add(entry)
                placed += 1
        print("%s: %d functions run, %d of them in the program's own text" %
              (program, len(ran[program]), placed))

    with open(OUTPUT, "w") as f:
        f.write("/* The code a short run of the distribution programs runs: starting, the\n"
                "   first screen, a key and the ending (made by scripts/start_order.py;\n"
                "   do not edit). The build puts it at the head of .text, together, so\n"
                "   that such a run maps little more of the program text than this. */\n")
        for entry in sorted(entries):
            f.write("%s\n" % entry)
    print("%s: %d sections" % (os.path.relpath(OUTPUT, ROOT), len(entries)))


if __name__ == "__main__":
    main()
