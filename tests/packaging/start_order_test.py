#!/usr/bin/env python3
"""The distribution programs' code is laid out for a short run: in each
program's link map, the sections that packaging/start_order.ld names come
first in .text, before any other, and the list still names the code it was
made for (most of its entries match a section of install or docmenu; when
they do not, scripts/start_order.py makes it anew).

  start_order_test.py BUILD_DIR SOURCE_DIR
"""
import bisect
import fnmatch
import os
import re
import sys

build, source = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(source, "scripts"))
import start_order  # noqa: E402  (the script that makes the list reads the maps)

entries = []
with open(os.path.join(source, "packaging", "start_order.ld")) as f:
    for line in f:
        m = re.match(r"^(\S*?)\((\S+)\)$", line.strip())
        if m:
            entries.append(m.groups())


def assign(sections):
    """For each section, the first entry that names it (as the linker takes
    them), or None."""
    names = sorted((section, k) for k, (_, _, section, _) in enumerate(sections))
    keys = [n for n, _ in names]
    by_name = {}
    for section, k in names:
        by_name.setdefault(section, []).append(k)
    owner = [None] * len(sections)
    for i, (files, pattern) in enumerate(entries):
        if not any(c in pattern for c in "*?["):
            candidates = by_name.get(pattern, [])
        elif pattern.endswith("*") and not any(c in pattern[:-1] for c in "*?["):
            prefix = pattern[:-1]
            at = bisect.bisect_left(keys, prefix)
            candidates = []
            while at < len(keys) and keys[at].startswith(prefix):
                candidates.append(names[at][1])
                at += 1
        else:
            candidates = [k for k, (_, _, section, _) in enumerate(sections)
                          if fnmatch.fnmatchcase(section, pattern)]
        for k in candidates:
            member = re.sub(r"^(.*)\((.*)\)$", r"\1:\2", sections[k][3])
            if owner[k] is None and (files == "*" or fnmatch.fnmatchcase(member, files)):
                owner[k] = i
    return owner


failures = []
used = set()
for program in ("bin/install-program", "bin/docmenu", "bin/tindera.exe"):
    sections = start_order.text_sections(os.path.join(build, program + ".map"))
    owner = assign(sections)
    used.update(i for i in owner if i is not None)
    listed = [(s[0], s[2], s[3]) for s, i in zip(sections, owner) if i is not None]
    others = [(s[0], s[2], s[3]) for s, i in zip(sections, owner) if i is None]
    if not listed:
        failures.append("%s: no section of the start-up order" % program)
        continue
    last = max(listed)
    first_other = min(others) if others else None
    if first_other is not None and first_other[0] < last[0]:
        failures.append("%s: %s (%s) lies before %s (%s), which the start-up order names" %
                        (program, first_other[1], first_other[2], last[1], last[2]))
    print("%s: %d sections first, up to 0x%x" % (program, len(listed), last[0]))

if 2 * len(used) < len(entries):
    failures.append("only %d of the %d entries of packaging/start_order.ld name a section; "
                    "make it anew with scripts/start_order.py" % (len(used), len(entries)))
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
