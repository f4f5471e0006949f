#!/usr/bin/env python3
"""Whole-process and in-process benchmarks of the vexa tools, side by side
with cat, cp, netpbm and memset, in one run.  Prints a table of medians,
ratios, instruction counts and peak memory, and whether each target holds.

Builds measured: build/bench (the default release build of the programs),
build/bench-static (the same with VEXA_STATIC)."""

import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOLS = os.path.join(ROOT, "build", "bench", "bin")
STATIC = os.path.join(ROOT, "build", "bench-static", "bin")
MICRO = os.path.join(ROOT, "build", "bench", "bench", "vexa_micro_bench")
WINDOW_TEST = os.path.join(ROOT, "build", "bench", "tests", "vexascreen", "vexascreen_window_test")
KEY_TEST = os.path.join(ROOT, "build", "bench", "tests", "font", "key_pty_test")
RUNS = int(os.environ.get("BENCH_RUNS", "1000"))
# A folder with the programs of an earlier build (say, of the main branch) to
# hold this one against: "no slower and no bigger than before".
BASELINE = os.environ.get("BENCH_BASELINE")


def hyperfine(cmds, runs, env=None, rounds=10, prepare=None):
    """Medians in seconds.  The commands are measured in turn, in rounds of
    runs / rounds runs each whose order flips every round, so that a drift
    of the machine falls on all of them alike.  prepare, when given, runs
    before every run of every command, untimed."""
    per_round = max(runs // rounds, 1)
    times = [[] for _ in cmds]
    for r in range(rounds):
        order = list(range(len(cmds)))
        if r % 2:
            order.reverse()
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            args = ["hyperfine", "-N", "-i", "--warmup", str(max(per_round // 5, 3)), "--runs", str(per_round),
                    "--export-json", out.name] + (["--prepare", prepare] if prepare else []) + [cmds[i] for i in order]
            subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            data = json.load(open(out.name))
        for i, result in zip(order, data["results"]):
            times[i].extend(result["times"])
    return [statistics.median(t) for t in times]


def instructions(cmd, env=None):
    """User-space instructions of one run: perf where it counts them, else callgrind."""
    p = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u"] + cmd, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in p.stderr.splitlines():
        field = line.split(",")[0]
        if "instructions" in line and field.isdigit():
            return int(field), "perf"
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "cg.out")
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + cmd, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        for line in p.stderr.splitlines():
            if "Collected :" in line:
                return int(line.split(":")[-1].strip()), "callgrind"
    return None, "none"


def peak_kib(cmd, env=None, runs=7):
    """Median peak resident memory of a few runs (one run's figure varies by
    a page table or two)."""
    seen = []
    for _ in range(runs):
        p = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        seen.append(int(p.stderr.strip().splitlines()[-1]))
    return int(statistics.median(seen))


def loaded_objects(cmd, env):
    """How many shared objects the dynamic loader maps for one run."""
    e = dict(env, LD_DEBUG="files")
    p = subprocess.run(cmd, env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return len({line.split("file=")[1].split()[0] for line in p.stderr.splitlines() if "file=" in line})


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total


def idle_cpu(vs, env, work, seconds=30):
    """Per cent of one core that vexascreen show uses over a while in which
    nothing changes, on an Xvfb server of its own; None when none can run."""
    if shutil.which("Xvfb") is None or not os.path.exists(os.path.join(TOOLS, "vexascreen-show")):
        return None
    r, w = os.pipe()
    xlog = open(os.path.join(work, "xvfb.log"), "w+")
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1400x600x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=xlog)
    os.close(w)
    display = os.read(r, 32).decode().strip()
    os.close(r)
    show = None
    try:
        e = dict(env, DISPLAY=":" + display, SDL_VIDEODRIVER="x11")
        show = subprocess.Popen([vs, "show"], env=e, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        import time
        time.sleep(4)  # up, drawn once and settled
        start, t0 = cpu_ns(show.pid), time.monotonic()
        time.sleep(seconds)
        used, elapsed = cpu_ns(show.pid) - start, time.monotonic() - t0
        # A window that has gone uses nothing: that is no measurement.
        if show.poll() is not None:
            xlog.seek(0)
            raise RuntimeError("vexascreen show ended during the idle measurement (status "
                               f"{show.returncode}): {show.stderr.read().decode(errors='replace').strip()}\n"
                               f"Xvfb on :{display} (status {xvfb.poll()}) said:\n{xlog.read()}")
        return 100.0 * used / (elapsed * 1e9)
    finally:
        if show is not None:
            show.terminate()
            show.wait()
        xvfb.terminate()
        xvfb.wait()
        xlog.close()


def term_idle_cpu(vs, env, seconds=10):
    """Per cent of one core that vexascreen term -follow uses while nothing
    changes, with a pseudo-terminal as its terminal (its picture going to
    /dev/null); None when it does not keep running."""
    import fcntl
    import termios
    import time
    master, slave = os.openpty()
    term = subprocess.Popen([vs, "term", "-follow"], env=env, stdin=slave, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True,
                            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    try:
        time.sleep(2)  # up, drawn once and settled
        if term.poll() is not None:
            return None
        start, t0 = cpu_ns(term.pid), time.monotonic()
        time.sleep(seconds)
        used, elapsed = cpu_ns(term.pid) - start, time.monotonic() - t0
        if term.poll() is not None:
            return None
        return 100.0 * used / (elapsed * 1e9)
    finally:
        os.write(master, b"q")
        try:
            term.wait(5)
        except subprocess.TimeoutExpired:
            term.kill()
            term.wait()
        os.close(master)


def key_poll_times(runs=10):
    """How long one gr_getkey poll takes with no key waiting, in ms, as the
    key test measures it (three polls a run)."""
    if not os.path.exists(KEY_TEST):
        return []
    seen = []
    for _ in range(runs):
        p = subprocess.run([KEY_TEST, "--gtest_filter=key_terminal.a_poll_with_no_key_waiting_returns_minus_1_at_once"],
                           capture_output=True, text=True)
        m = re.search(r"a poll with no key waiting returned after \(us\): ([0-9 ]+)", p.stdout)
        if m:
            seen += [int(x) / 1000.0 for x in m.group(1).split()]
    return seen


def window_latencies(runs=4):
    """Draw-to-window times in ms, as the window test measures them: changes
    one after another (five a run), and changes after the window has been
    still for a while (three a run)."""
    if not os.path.exists(WINDOW_TEST) or shutil.which("Xvfb") is None:
        return [], []
    busy, still = [], []
    for _ in range(runs):
        p = subprocess.run([WINDOW_TEST, "--gtest_filter=window_test.FollowsTheScreenAsItIsDrawn:"
                            "window_test.AChangeAfterAStillSpellIsSeen"],
                           env=dict(os.environ, VEXA_BIN_DIR=TOOLS), capture_output=True, text=True)
        for pattern, seen in ((r"change seen in the window after \(ms\): ([0-9. ]+)", busy),
                              (r"change seen after a still spell \(ms\): ([0-9. ]+)", still)):
            m = re.search(pattern, p.stdout)
            if m:
                seen += [float(x) for x in m.group(1).split()]
    return busy, still


def floor_program(work):
    """An empty statically linked C program, the least any process costs
    here: the static builds are read against it.  None without a C compiler
    that links statically."""
    cc = shutil.which("cc") or shutil.which("gcc")
    if cc is None:
        return None
    src, exe = os.path.join(work, "floor.c"), os.path.join(work, "floor")
    with open(src, "w") as f:
        f.write("int main(void) { return 0; }\n")
    p = subprocess.run([cc, "-O2", "-static", src, "-o", exe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return exe if p.returncode == 0 else None


def main():
    work = tempfile.mkdtemp(prefix="vexa-bench-")
    try:
        return run(work)
    finally:
        shutil.rmtree(work)


def run(work):
    face = os.path.join(work, "face48.vxa")
    shutil.copy(os.path.join(ROOT, "samples", "face48.vxa"), face)
    text = os.path.join(work, "face48.txt")
    with open(text, "wb") as f:
        subprocess.run([os.path.join(TOOLS, "vexadump"), face], stdout=f, check=True)
    env = dict(os.environ, VEXA_SCREEN=os.path.join(work, "screen"))
    subprocess.run([os.path.join(TOOLS, "vexashow"), face, "0", "0"], env=env, check=True)

    rows = []
    targets = []
    baseline_rows = []
    floor = floor_program(work)
    floor_rows = []
    out = os.path.join(work, "o.vxa")
    shutil.copy(face, out)  # txt2vexa and cp replace an existing file
    pairs = [
        ("vexadump face48.vxa", ["vexadump", face], ["cat", face]),
        ("txt2vexa face48.txt (2,400 bytes)", ["txt2vexa", text, out], ["cat", text]),
        ("vexashow face48.vxa 101 37", ["vexashow", face, "101", "37"], ["cat", face]),
    ]
    for name, prog, cat in pairs:
        dyn = [os.path.join(TOOLS, prog[0])] + prog[1:]
        static = [os.path.join(STATIC, prog[0])] + prog[1:]
        cmds = [" ".join(dyn), " ".join(cat), " ".join(static)]
        if prog[0] == "txt2vexa":
            cmds.append(f"cp {face} {out}")
        floor_at = len(cmds)
        if floor:
            cmds.append(floor)
        if BASELINE:
            before = [os.path.join(BASELINE, prog[0])] + prog[1:]
            cmds.append(" ".join(before))
        times = hyperfine(cmds, RUNS, env)
        t_prog, t_cat, t_static = times[:3]
        if floor:
            floor_rows.append((name, times[floor_at], t_cat))
        if BASELINE:
            t_before, m_before = times[-1], peak_kib(before, env)
            baseline_rows.append((name, t_before, m_before))
            targets.append((f"{name}: time <= the earlier build's", t_prog / t_before, 1.0))
            targets.append((f"{name}: peak memory <= the earlier build's", peak_kib(dyn, env) / m_before, 1.0))
        i_prog, how = instructions(dyn, env)
        i_static, _ = instructions(static, env)
        i_cat, _ = instructions(cat, env)
        m_prog, m_cat, m_static = peak_kib(dyn, env), peak_kib(cat, env), peak_kib(static, env)
        rows.append((name, t_prog, t_cat, i_prog, i_cat, how, m_prog, m_cat))
        rows.append((name + ", static", t_static, t_cat, i_static, i_cat, how, m_static, m_cat))
        if prog[0] == "txt2vexa":
            # Replacing a file whole costs what the file system asks for a
            # rename over an existing file; cp replacing the same file is the
            # yardstick of that.
            targets.append((f"{name}: time <= 1.0 x cp replacing a file", t_prog / times[3], 1.0))
        else:
            targets.append((f"{name}: time <= 1.0 x cat", t_prog / t_cat, 1.0))
        targets.append((f"{name}: peak memory <= cat", m_prog / m_cat, 1.0))
        targets.append((f"{name}, static: peak memory <= cat", m_static / m_cat, 1.0))
        if i_prog and i_cat:
            targets.append((f"{name}: instructions <= cat", i_prog / i_cat, 1.0))
            targets.append((f"{name}: instructions <= 0.6 x cat", i_prog / i_cat, 0.6))
            targets.append((f"{name}, static: instructions <= 0.3 x cat", i_static / i_cat, 0.3))
        if prog[0] == "txt2vexa":
            cp_time = times[3]
            targets.append((f"{name}, static: time <= 0.7 x cp replacing a file", t_static / cp_time, 0.7))
        else:
            targets.append((f"{name}, static: time <= 0.6 x cat", t_static / t_cat, 0.6))

    # The row above draws the sample over itself, which writes nothing; here
    # the screen is cleared before every run, so each drawing changes it and
    # makes its pages dirty.
    vs = os.path.join(TOOLS, "vexascreen")
    t_cat_c, t_changing = hyperfine([f"cat {face}", f"{STATIC}/vexashow {face} 101 37"], RUNS, env,
                                    prepare=f"{vs} clear 0")

    sparse = os.path.join(work, "sparse.vxa")
    with open(sparse, "wb") as f:
        f.truncate(1 << 30)
    t_big, t_small = hyperfine([f"{TOOLS}/vexadump {sparse}", f"{TOOLS}/vexadump {face}"], RUNS)
    targets.append(("vexadump 1 GiB sparse file vs 576-byte file <= 1.1", t_big / t_small, 1.1))

    blank_rows = []
    for label, unit in (("LF", b"\n"), ("CR LF", b"\r\n")):
        blank = os.path.join(work, "blank.txt")
        with open(blank, "wb") as f:
            chunk = unit * ((1 << 20) // len(unit))
            for _ in range(256):
                f.write(chunk)
        t_blank, t_cat = hyperfine([f"{TOOLS}/txt2vexa {blank} {work}/b.vxa", f"cat {blank}"], 40, rounds=4)
        m_blank, m_cat = peak_kib([f"{TOOLS}/txt2vexa", blank, f"{work}/b.vxa"]), peak_kib(["cat", blank])
        if BASELINE:
            m_before = peak_kib([f"{BASELINE}/txt2vexa", blank, f"{work}/b.vxa"])
            targets.append((f"txt2vexa 256 MiB of {label} blank lines: peak memory <= the earlier build's",
                            m_blank / m_before, 1.0))
        blank_rows.append((label, t_blank, t_cat, m_blank, m_cat))
        if label == "LF":
            targets.append(("txt2vexa 256 MiB of blank lines vs cat <= 4", t_blank / t_cat, 4.0))
        targets.append((f"txt2vexa 256 MiB of {label} blank lines vs cat <= 1.5", t_blank / t_cat, 1.5))
        targets.append((f"txt2vexa 256 MiB of {label} blank lines: peak memory <= cat", m_blank / m_cat, 1.0))
        os.remove(blank)

    # vexascreen: the modes that open no window, against cat and netpbm.
    screen = env["VEXA_SCREEN"]
    grey = os.path.join(work, "grey.raw")
    with open(screen, "rb") as f:
        mem = f.read()
    shades = bytes((255, 170, 85, 0))
    with open(grey, "wb") as f:
        f.write(bytes(shades[(b >> (2 * k)) & 3] for y in range(240) for b in mem[y * 256:y * 256 + 160]
                      for k in range(4)))
    t_term, t_cat_screen = hyperfine([f"{vs} term", f"cat {screen}"], RUNS, env)
    # Both through sh, which the pipe needs.
    t_png, t_netpbm = hyperfine([f"sh -c '{vs} png {work}/v.png'",
                                 f"sh -c 'rawtopgm 640 240 {grey} | pnmtopng > {work}/n.png'"], max(RUNS // 4, 10), env)
    targets.append(("vexascreen term vs cat of the screen <= 2", t_term / t_cat_screen, 2.0))
    targets.append(("vexascreen png vs rawtopgm | pnmtopng <= 1.0", t_png / t_netpbm, 1.0))
    libs_term = loaded_objects([vs, "term"], env)

    idle = idle_cpu(vs, env, work)
    latencies, still_latencies = window_latencies()
    term_idle = term_idle_cpu(vs, env)
    if term_idle is not None:
        targets.append(("vexascreen term -follow idle CPU <= 0.5 % of a core", term_idle, 0.5))
    # No display: the reason at once, never a wait.
    no_display_env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                                                  "SDL_VIDEODRIVER")}
    (t_no_display,) = hyperfine([f"{vs} show"], max(RUNS // 10, 10), no_display_env)
    targets.append(("vexascreen show with no display: ends within 1 s", t_no_display, 1.0))
    key_polls = key_poll_times()
    if key_polls:
        targets.append(("gr_getkey poll with no key waiting: max <= 20 ms", max(key_polls), 20.0))
    if idle is not None:
        targets.append(("vexascreen show idle CPU <= 0.3 % of a core", idle, 0.3))
    if latencies:
        targets.append(("vexascreen show draw-to-window median <= 20 ms", statistics.median(latencies), 20.0))
        targets.append(("vexascreen show draw-to-window max <= 50 ms", max(latencies + still_latencies), 50.0))

    micro = subprocess.run([MICRO, "--benchmark_format=json", "--benchmark_repetitions=5",
                            "--benchmark_report_aggregates_only=true"], check=True, capture_output=True, text=True)
    bench = {b["name"]: b["real_time"] for b in json.loads(micro.stdout)["benchmarks"]
             if b.get("aggregate_name") == "median"}
    clear = bench["BM_gr_clear_median"]
    memset = bench["BM_memset_visible_area_median"]
    targets.append(("gr_clear vs memset of the visible area <= 1.5", clear / memset, 1.5))

    cpu = platform.processor() or platform.machine()
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    print(f"machine: {cpu}, {os.cpu_count()} cpus, {platform.system()} {platform.release()}")
    print()
    print("| command | median | cat median | instructions | cat instructions | peak KiB | cat peak KiB |")
    print("|---|---|---|---|---|---|---|")
    for name, tp, tc, ip, ic, how, mp, mc in rows:
        print(f"| {name} | {tp * 1e3:.3f} ms | {tc * 1e3:.3f} ms | {ip} ({how}) | {ic} | {mp} | {mc} |")
    print()
    for name, tb, mb in baseline_rows:
        print(f"earlier build ({BASELINE}): {name}: {tb * 1e3:.3f} ms, {mb} KiB")
    for name, tf, tc in floor_rows:
        print(f"an empty static C program, in the rounds of {name}: {tf * 1e3:.3f} ms, {tf / tc:.3f} of cat")
    if floor:
        i_floor, how = instructions([floor])
        print(f"an empty static C program: {i_floor} instructions ({how})")
    print(f"static vexashow drawing onto a cleared screen (each run changes it): {t_changing * 1e3:.3f} ms, "
          f"{t_changing / t_cat_c:.3f} of cat")
    print(f"`cp` replacing a 576-byte file: {cp_time * 1e3:.3f} ms")
    print(f"vexadump on 1 GiB sparse: {t_big * 1e3:.3f} ms, on 576 bytes: {t_small * 1e3:.3f} ms")
    print()
    print("| txt2vexa on 256 MiB of blank lines | median | cat median | peak KiB | cat peak KiB |")
    print("|---|---|---|---|---|")
    for label, tb, tc, mb, mc in blank_rows:
        print(f"| {label} | {tb * 1e3:.1f} ms | {tc * 1e3:.1f} ms | {mb} | {mc} |")
    print()
    print(f"vexascreen term: {t_term * 1e3:.3f} ms, cat of the screen: {t_cat_screen * 1e3:.3f} ms; "
          f"shared objects loaded by term: {libs_term}")
    print(f"vexascreen png (through sh): {t_png * 1e3:.3f} ms, rawtopgm | pnmtopng: {t_netpbm * 1e3:.3f} ms")
    if term_idle is not None:
        print(f"vexascreen term -follow, idle: {term_idle:.3f} % of one core")
    else:
        print("vexascreen term -follow, idle: not measured (it did not keep running)")
    print(f"vexascreen show with no display: {t_no_display * 1e3:.1f} ms")
    if key_polls:
        print(f"gr_getkey poll with no key waiting ({len(key_polls)} polls): median "
              f"{statistics.median(key_polls):.3f} ms, max {max(key_polls):.3f} ms")
    else:
        print("gr_getkey poll with no key waiting: not measured (no key test)")
    if idle is not None:
        print(f"vexascreen show, idle: {idle:.3f} % of one core")
    else:
        print("vexascreen show, idle: not measured (no Xvfb or no vexascreen-show)")
    if latencies:
        print(f"vexascreen show, draw to window ({len(latencies)} changes): median {statistics.median(latencies):.1f} ms, "
              f"max {max(latencies):.1f} ms")
    if still_latencies:
        print(f"vexascreen show, draw to window after two and a half seconds still ({len(still_latencies)} changes): "
              f"median {statistics.median(still_latencies):.1f} ms, max {max(still_latencies):.1f} ms")
    else:
        print("vexascreen show, draw to window: not measured (no window test)")
    print()
    print("| micro-benchmark | median ns |")
    print("|---|---|")
    for name, t in sorted(bench.items()):
        print(f"| {name.replace('_median', '')} | {t:.1f} |")
    print()
    print("| target | ratio | bound | holds |")
    print("|---|---|---|---|")
    ok = True
    for name, ratio, bound in targets:
        holds = ratio <= bound
        ok &= holds
        print(f"| {name} | {ratio:.3f} | {bound} | {'yes' if holds else 'NO'} |")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
