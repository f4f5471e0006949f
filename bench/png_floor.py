#!/usr/bin/env python3
"""The measuring half of bench/png_floor.sh, which makes the pictures and
runs this as

    png_floor.py IMG2VEXA PNG_FLOOR CACHE WxH...

CACHE holding, for each size, WxH.png (plain), WxH-adam7.png and WxH.sums
(what `png_floor make` printed of them).  Each picture is given to four
runners, each run free and pinned to core 0:

    img2vexa PICTURE out.vxa
    png_floor decode PICTURE       libpng's plain row decode
    png_floor inflate PICTURE      zlib's inflate of the image data alone
    vipsthumbnail PICTURE -s 48 -o out.png

First each runs once under GNU time, for its peak memory (the maximum
resident set), and its output is checked: the decode's byte sum and the
inflate's byte count against the picture's, img2vexa's 576 bytes,
vipsthumbnail's PNG.  Then the wall: the clock around each run, the median
of BENCH_RUNS runs (default 5), all the runners of a size taking turns.
Pinned runs inherit this script's affinity, set to core 0 around them as
taskset -c 0 sets it, so that no taskset of their own is timed.

Prints a table per size and the ratios img2vexa is held to, each marked met
or missed.  An img2vexa that refuses a picture as past its bounds (status 2,
"too large" or "needs more than") misses that picture's targets; any other
failure, or a floor runner's wrong output, ends the bench with status 1.
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

RUNS = int(os.environ.get("BENCH_RUNS", "5"))
CORE = 0
MIB_KB = 1024  # GNU time counts the resident set in KiB

# Each ratio of img2vexa's wall to a floor's, and its target.
WALL_TARGETS = [("decode", "libpng row decode", 1.1), ("inflate", "inflate alone", 1.25),
                ("vips", "vipsthumbnail -s 48", 0.9)]
PEAK_TARGET_KB = 1 * MIB_KB  # Adam7 peak less plain peak, img2vexa's


class Failure(Exception):
    pass


class Pinned:
    """This process (and so what it starts) on core CORE for a while."""

    def __enter__(self):
        self.was = os.sched_getaffinity(0)
        os.sched_setaffinity(0, {CORE})

    def __exit__(self, *_):
        os.sched_setaffinity(0, self.was)


def spawn_timed(argv):
    """The wall of one run, its output thrown away; None when it fails."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status, _ = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.close(devnull)
    return wall if os.waitstatus_to_exitcode(status) == 0 else None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


class Picture:
    def __init__(self, cache, size):
        self.size = size
        self.w, self.h = (int(n) for n in size.split("x"))
        with open(os.path.join(cache, size + ".sums")) as f:
            words = f.read().split()
        # "sum S stored P A"
        if len(words) != 5 or words[0] != "sum" or words[2] != "stored":
            raise Failure("%s.sums: not what png_floor make prints" % size)
        self.sum = int(words[1])
        self.files = {"plain": os.path.join(cache, size + ".png"), "adam7": os.path.join(cache, size + "-adam7.png")}
        self.stored = {"plain": int(words[3]), "adam7": int(words[4])}
        # The rows libpng's reader hands out: a plain picture's, or each
        # pass's that has pixels.
        passes = [(0, 8, 0, 8), (4, 8, 0, 8), (0, 4, 4, 8), (2, 4, 0, 4), (0, 2, 2, 4), (1, 2, 0, 2), (0, 1, 1, 2)]
        self.rows = {"plain": self.h,
                     "adam7": sum((self.h - y0 + dy - 1) // dy for x0, dx, y0, dy in passes
                                  if self.w > x0 and self.h > y0)}


class Runner:
    def __init__(self, key, name, argv_of, check):
        self.key, self.name, self.argv_of, self.check = key, name, argv_of, check


def runners(img2vexa, tool, work):
    out_vxa, out_png = os.path.join(work, "out.vxa"), os.path.join(work, "out.png")

    def check_img2vexa(pic, kind, out):
        size = os.path.getsize(out_vxa) if os.path.exists(out_vxa) else -1
        return None if size == 576 else "wrote %d bytes, not 576" % size

    def check_decode(pic, kind, out):
        want = "rows %d sum %d" % (pic.rows[kind], pic.sum)
        return None if out.strip() == want else "printed %r, not %r" % (out.strip(), want)

    def check_inflate(pic, kind, out):
        want = "stored %d" % pic.stored[kind]
        return None if out.strip() == want else "printed %r, not %r" % (out.strip(), want)

    def check_vips(pic, kind, out):
        got = png_size(out_png) if os.path.exists(out_png) else None
        return None if got is not None and max(got) == 48 else "wrote no PNG 48 pixels on its longer side"

    return [
        Runner("img2vexa", "img2vexa", lambda p: [img2vexa, p, out_vxa], check_img2vexa),
        Runner("decode", "libpng row decode", lambda p: [tool, "decode", p], check_decode),
        Runner("inflate", "inflate alone", lambda p: [tool, "inflate", p], check_inflate),
        Runner("vips", "vipsthumbnail -s 48", lambda p: ["/usr/bin/vipsthumbnail", p, "-s", "48", "-o", out_png],
               check_vips),
    ]


def refused(runner, status, err):
    return runner.key == "img2vexa" and status == 2 and ("too large" in err or "needs more than" in err)


def peak_run(runner, pic, kind, work):
    """(peak KB, None) from one checked run under GNU time, or (None, the
    line of a refusal)."""
    for leftover in ("out.vxa", "out.png"):
        if os.path.exists(os.path.join(work, leftover)):
            os.remove(os.path.join(work, leftover))
    peak_file = os.path.join(work, "peak")
    argv = runner.argv_of(pic.files[kind])
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + argv, capture_output=True, text=True)
    if refused(runner, done.returncode, done.stderr):
        return None, done.stderr.strip().splitlines()[-1]
    if done.returncode != 0:
        raise Failure("%s failed (status %d): %s" % (" ".join(argv), done.returncode, done.stderr.strip()))
    fault = runner.check(pic, kind, done.stdout)
    if fault:
        raise Failure("%s %s" % (" ".join(argv), fault))
    with open(peak_file) as f:
        return int(f.read().split()[-1]), None


def measure(pic, all_runners, work):
    """{(runner key, kind, pinned): (median wall or None, peak KB or None,
    refusal or None)}"""
    results, timed = {}, []
    for kind in ("plain", "adam7"):
        for r in all_runners:
            for pinned in (False, True):
                if pinned:
                    with Pinned():
                        peak, refusal = peak_run(r, pic, kind, work)
                else:
                    peak, refusal = peak_run(r, pic, kind, work)
                results[(r.key, kind, pinned)] = [None, peak, refusal]
                if refusal is None:
                    timed.append((r, kind, pinned))
    walls = {t: [] for t in timed}
    for _ in range(RUNS):
        for t in timed:
            r, kind, pinned = t
            argv = r.argv_of(pic.files[kind])
            if pinned:
                with Pinned():
                    wall = spawn_timed(argv)
            else:
                wall = spawn_timed(argv)
            if wall is None:
                raise Failure("%s failed in a timed run" % " ".join(argv))
            walls[t].append(wall)
    for (r, kind, pinned), w in walls.items():
        results[(r.key, kind, pinned)][0] = statistics.median(w)
    return results


def mark(ok):
    return "met" if ok else "**missed**"


def report(pic, all_runners, results, tally):
    sizes = {k: os.path.getsize(f) for k, f in pic.files.items()}
    print("\n### %d x %d\n" % (pic.w, pic.h))
    print("plain %d bytes, Adam7 %d bytes; %d and %d bytes of image data\n"
          % (sizes["plain"], sizes["adam7"], pic.stored["plain"], pic.stored["adam7"]))
    print("| runner | plain wall | plain peak | Adam7 wall | Adam7 peak |")
    print("|---|---|---|---|---|")
    for r in all_runners:
        for pinned in (False, True):
            cells = []
            for kind in ("plain", "adam7"):
                wall, peak, refusal = results[(r.key, kind, pinned)]
                if refusal is not None:
                    cells += ["refused", "refused"]
                else:
                    cells += ["%.4f s" % wall, "%d KB" % peak]
            print("| %s%s | %s |" % (r.name, ", core %d" % CORE if pinned else "", " | ".join(cells)))
    for kind in ("plain", "adam7"):
        for pinned in (False, True):
            refusal = results[("img2vexa", kind, pinned)][2]
            if refusal is not None:
                print("\nimg2vexa, %s%s: %s" % (kind, ", core %d" % CORE if pinned else "", refusal))
                break

    print("\n| img2vexa's | target | plain | Adam7 |")
    print("|---|---|---|---|")
    for key, name, target in WALL_TARGETS:
        for pinned in (False, True):
            cells = []
            for kind in ("plain", "adam7"):
                mine = results[("img2vexa", kind, pinned)][0]
                floor = results[(key, kind, pinned)][0]
                label = "%s %s wall / %s%s" % (pic.size, kind, name, ", core %d" % CORE if pinned else "")
                if mine is None:
                    cells.append("refused, **missed**")
                    tally.append((label, False))
                else:
                    ratio = mine / floor
                    cells.append("%.3f %s" % (ratio, mark(ratio <= target)))
                    tally.append((label, ratio <= target))
            print("| wall / %s%s | at most %g | %s |"
                  % (name, ", core %d" % CORE if pinned else "", target, " | ".join(cells)))
    plain_peak, adam7_peak = results[("img2vexa", "plain", False)][1], results[("img2vexa", "adam7", False)][1]
    label = "%s Adam7 peak - plain peak" % pic.size
    if plain_peak is None or adam7_peak is None:
        cell = "refused, **missed**"
        tally.append((label, False))
    else:
        gap = adam7_peak - plain_peak
        cell = "%d KB %s" % (gap, mark(gap <= PEAK_TARGET_KB))
        tally.append((label, gap <= PEAK_TARGET_KB))
    print("| Adam7 peak - plain peak | at most %d KB | | %s |" % (PEAK_TARGET_KB, cell))
    sys.stdout.flush()


def main():
    img2vexa, tool, cache, sizes = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    load = os.getloadavg()
    vips = subprocess.run(["/usr/bin/vipsthumbnail", "--vips-version"], capture_output=True, text=True).stdout.strip()
    print("PNG decode floor: %s against libpng's row decode, zlib's inflate alone and %s" % (img2vexa, vips))
    print("median wall of %d runs taking turns; peak = GNU time's maximum resident set; load average %.2f at the start"
          % (RUNS, load[0]))
    tally = []
    with tempfile.TemporaryDirectory() as work:
        all_runners = runners(img2vexa, tool, work)
        try:
            for size in sizes:
                pic = Picture(cache, size)
                report(pic, all_runners, measure(pic, all_runners, work), tally)
        except Failure as e:
            print("png_floor: %s" % e, file=sys.stderr)
            return 1
    missed = [label for label, ok in tally if not ok]
    print("\nTargets met: %d of %d; load average %.2f at the end" % (len(tally) - len(missed), len(tally),
                                                                    os.getloadavg()[0]))
    for label in missed:
        print("  missed: %s" % label)
    return 0


if __name__ == "__main__":
    sys.exit(main())
