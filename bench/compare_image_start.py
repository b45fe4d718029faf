#!/usr/bin/env python3
"""What a disk image as a drive costs at the start, against copying its files.

A drive given as an image or an archive is read whole when the program
starts: its files are taken out into a private folder. This script makes a
tree of files (of random bytes, so that nothing compresses) and from it an
ISO 9660 image (xorriso), a zip archive (zip, stored) and a FAT hard-disk
image (mkfs.fat and mcopy), then times install started headless on each with
an empty key script (it ends at once when its first key is read, status 2),
and on the tree itself as a folder. The peer is `cp -r` of the same tree into
the same temporary folder: what a user does by hand with a mounted image.
Each round runs all of them in turn, so that the load of a shared machine
falls on each alike; printed are the medians, the take-out time (the run's
time less the folder run's time) and its ratio to cp -r, and the peak memory.
The files stay in the page cache between rounds: these are warm figures.

  bench/compare_image_start.py [--build DIR] [--mib N] [--runs N] [--brief]

--brief: 8 MiB and 3 rounds, to keep the script working (CI).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_tree(root, mib):
    """mib files of 1 MiB in folders of 64."""
    for i in range(mib):
        folder = os.path.join(root, "D%02d" % (i // 64))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "F%04d.DAT" % i), "wb") as f:
            f.write(os.urandom(1 << 20))


def run(cmd, env=None, cwd=None):
    subprocess.run(cmd, check=True, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_images(work, tree, mib):
    images = {}
    iso = os.path.join(work, "disk.iso")
    run(["xorriso", "-as", "mkisofs", "-quiet", "-V", "BENCH", "-J", "-R", "-o", iso, tree])
    images["iso"] = iso
    zip_path = os.path.join(work, "disk.zip")
    run(["zip", "-q", "-r", "-0", "-X", zip_path, "."], cwd=tree)
    images["zip"] = zip_path
    fat = os.path.join(work, "disk.img")
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    run(["mkfs.fat", "-C", "-n", "BENCH", fat, str(mib * 1024 + mib * 64 + 4096)], env=env)
    for entry in sorted(os.listdir(tree)):
        run(["mcopy", "-s", "-i", fat, os.path.join(tree, entry), "::/"], env=env)
    images["fat"] = fat
    return images


def timed_start(install, work, drive_a):
    """Seconds from start to end of install on drive A, and its peak KiB."""
    tmp = os.path.join(work, "tmp")
    os.makedirs(tmp, exist_ok=True)
    keys = os.path.join(work, "keys")
    open(keys, "w").close()
    c = os.path.join(work, "C")
    os.makedirs(c, exist_ok=True)
    env = dict(os.environ, TMPDIR=tmp, WINLIB_SCREEN="headless", WINLIB_KEYS=keys,
               WINLIB_DRIVES="A=%s,C=%s" % (drive_a, c))
    errors = os.path.join(work, "errors")
    peak_file = os.path.join(work, "peak")
    with open(errors, "wb") as err:
        start = time.perf_counter()
        # GNU time gives the program's own peak (KiB).
        p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, install], env=env,
                           cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=err)
        elapsed = time.perf_counter() - start
    said = open(errors, "rb").read()
    if p.returncode != 2 or b"key script used up" not in said:
        sys.exit("install on %s ended %d: %s" % (drive_a, p.returncode, said.decode()))
    if os.listdir(tmp):
        sys.exit("install on %s left %s behind" % (drive_a, os.listdir(tmp)))
    return elapsed, int(open(peak_file).read().split()[-1])


def timed_copy(work, tree):
    target = os.path.join(work, "tmp", "copy")
    start = time.perf_counter()
    run(["cp", "-r", tree, target])
    elapsed = time.perf_counter() - start
    shutil.rmtree(target)
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--mib", type=int, default=650)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--brief", action="store_true")
    args = parser.parse_args()
    if args.brief:
        args.mib, args.runs = 8, 3
    install = os.path.abspath(os.path.join(args.build, "bin", "install"))
    if not os.access(install, os.X_OK):
        sys.exit("no install program in %s/bin" % args.build)
    with tempfile.TemporaryDirectory(prefix="winlib-bench-images-") as work:
        tree = os.path.join(work, "tree")
        make_tree(tree, args.mib)
        images = make_images(work, tree, args.mib)
        times = {name: [] for name in ["folder", "cp -r"] + list(images)}
        peaks = {name: 0 for name in times}
        for _ in range(args.runs):
            t, peak = timed_start(install, work, tree)
            times["folder"].append(t)
            peaks["folder"] = max(peaks["folder"], peak)
            times["cp -r"].append(timed_copy(work, tree))
            for name, image in images.items():
                t, peak = timed_start(install, work, image)
                times[name].append(t)
                peaks[name] = max(peaks[name], peak)
        median = {name: statistics.median(ts) for name, ts in times.items()}
        base = median["folder"]
        copy = median["cp -r"]
        print("drive A: as an image of %d MiB in %d files, %d rounds (medians, warm cache)"
              % (args.mib, args.mib, args.runs))
        print("%-8s %10s %12s %14s %10s" % ("drive", "start s", "take-out s", "/ cp -r", "peak KiB"))
        print("%-8s %10.3f %12s %14s %10d" % ("folder", base, "-", "-", peaks["folder"]))
        print("%-8s %10.3f %12.3f %14s %10s" % ("cp -r", copy, copy, "1.00", "-"))
        for name in images:
            take_out = median[name] - base
            print("%-8s %10.3f %12.3f %14.2f %10d"
                  % (name, median[name], take_out, take_out / copy if copy > 0 else 0, peaks[name]))


if __name__ == "__main__":
    main()
