#!/usr/bin/env python3
"""Whole-process and in-process benchmarks of the vexa tools, side by side
with cat and memset, in one run.  Prints a table of medians, ratios,
instruction counts and peak memory, and whether each target holds."""

import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOLS = os.path.join(ROOT, "build", "bench", "bin")
MICRO = os.path.join(ROOT, "build", "bench", "bench", "vexa_micro_bench")
RUNS = int(os.environ.get("BENCH_RUNS", "1000"))


def hyperfine(cmds, runs, env=None, rounds=10):
    """Medians in seconds.  The commands are measured in turn, in rounds of
    runs / rounds runs each whose order flips every round, so that a drift
    of the machine falls on all of them alike."""
    per_round = max(runs // rounds, 1)
    times = [[] for _ in cmds]
    for r in range(rounds):
        order = list(range(len(cmds)))
        if r % 2:
            order.reverse()
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            args = ["hyperfine", "-N", "-i", "--warmup", str(max(per_round // 5, 3)), "--runs", str(per_round),
                    "--export-json", out.name] + [cmds[i] for i in order]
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


def peak_kib(cmd, env=None):
    p = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    return int(p.stderr.strip().splitlines()[-1])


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
    pairs = [
        ("vexadump face48.vxa", [os.path.join(TOOLS, "vexadump"), face], ["cat", face]),
        ("txt2vexa face48.txt (2,400 bytes)", [os.path.join(TOOLS, "txt2vexa"), text, os.path.join(work, "o.vxa")],
         ["cat", text]),
        ("vexashow face48.vxa 101 37", [os.path.join(TOOLS, "vexashow"), face, "101", "37"], ["cat", face]),
    ]
    for name, prog, cat in pairs:
        t_prog, t_cat = hyperfine([" ".join(prog), " ".join(cat)], RUNS, env)
        i_prog, how = instructions(prog, env)
        i_cat, _ = instructions(cat, env)
        m_prog, m_cat = peak_kib(prog, env), peak_kib(cat, env)
        rows.append((name, t_prog, t_cat, i_prog, i_cat, how, m_prog, m_cat))
        targets.append((f"{name}: time <= 1.0 x cat", t_prog / t_cat, 1.0))
        if i_prog and i_cat:
            targets.append((f"{name}: instructions <= cat", i_prog / i_cat, 1.0))
        targets.append((f"{name}: peak memory <= cat", m_prog / m_cat, 1.0))

    sparse = os.path.join(work, "sparse.vxa")
    with open(sparse, "wb") as f:
        f.truncate(1 << 30)
    t_big, t_small = hyperfine([f"{TOOLS}/vexadump {sparse}", f"{TOOLS}/vexadump {face}"], RUNS)
    targets.append(("vexadump 1 GiB sparse file vs 576-byte file <= 1.1", t_big / t_small, 1.1))

    blank = os.path.join(work, "blank.txt")
    with open(blank, "wb") as f:
        chunk = b"\n" * (1 << 20)
        for _ in range(256):
            f.write(chunk)
    t_blank, t_cat = hyperfine([f"{TOOLS}/txt2vexa {blank} {work}/b.vxa", f"cat {blank}"], 20, rounds=4)
    targets.append(("txt2vexa 256 MiB of blank lines vs cat <= 4", t_blank / t_cat, 4.0))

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
    print(f"vexadump on 1 GiB sparse: {t_big * 1e3:.3f} ms, on 576 bytes: {t_small * 1e3:.3f} ms")
    print(f"txt2vexa on 256 MiB blank lines: {t_blank * 1e3:.1f} ms, cat: {t_cat * 1e3:.1f} ms")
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
