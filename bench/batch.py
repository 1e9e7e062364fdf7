#!/usr/bin/env python3
"""Times wavfx-cli on a folder of files: --out-dir with one job, with one job per core,
and the same files through xargs -P of one-file commands. Runs are interleaved; every
run writes into an emptied folder.

    batch.py WAVFX_CLI INPUT_DIR OUT_DIR RUNS
"""
import os
import shutil
import statistics
import subprocess
import sys
import time


def timed(cmd, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    os.sync()
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    cli, inputs, out, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    files = sorted(os.path.join(inputs, f) for f in os.listdir(inputs) if f.endswith(".wav"))
    cores = os.cpu_count()
    effect = ["normalize", "--db", "-1"]
    # xargs gets IN OUT pairs, so that each one-file command runs without a shell.
    pairs = os.path.join(os.path.dirname(os.path.abspath(out)), "batch-pairs")
    with open(pairs, "wb") as f:
        for path in files:
            f.write(path.encode() + b"\0" + os.path.join(out, os.path.basename(path)).encode() + b"\0")
    variants = [
        ("--out-dir -j1", [cli, "apply", *effect, "--out-dir", out, "-j", "1", *files]),
        (f"--out-dir -j{cores}", [cli, "apply", *effect, "--out-dir", out, "-j", str(cores), *files]),
        (f"xargs -P{cores}", ["sh", "-c", f'xargs -0 -n2 -P{cores} "$0" apply {" ".join(effect)} < "$1"',
                              cli, pairs]),
    ]
    times = {name: [] for name, _ in variants}
    for _ in range(runs):
        for name, cmd in variants:
            times[name].append(timed(cmd, out))
    shutil.rmtree(out, ignore_errors=True)
    os.remove(pairs)
    base = statistics.median(times[variants[0][0]])
    print(f"Batch: {len(files)} files, normalize --db -1, median of {runs} interleaved runs")
    print(f"{'variant':<20} {'seconds':>8} {'speed-up':>9}")
    for name, _ in variants:
        m = statistics.median(times[name])
        print(f"{name:<20} {m:>8.3f} {base / m:>8.2f}x")


if __name__ == "__main__":
    main()
