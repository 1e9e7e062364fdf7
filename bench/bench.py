#!/usr/bin/env python3
"""Times each wavfx-cli operation as the window makes it (--as-window: mono, 44100 Hz,
64-bit floats) beside the closest SoX command on the same input.

Runs are interleaved (one run of every command per round), so that the machine's
drifts hit all commands alike. Every run writes a new output file: when it replaces an
existing file, wavfx also flushes the new one to disk before moving it into place,
which SoX (overwriting in place) does not. The table shows median seconds, the ratio
wavfx/SoX, and the peak resident memory of each beside the ideal (input plus output
samples as 8-byte doubles). Before every run the previous output is removed and the
page cache written back (sync), so that no command pays for another's writes.

    bench.py WAVFX_CLI DATA_DIR OUT_DIR RUNS INPUT...
"""
import json
import os
import statistics
import subprocess
import sys
import time


def run(cmd, out):
    """Runs a command writing a new output file; returns (seconds, peak resident MiB)."""
    if os.path.exists(out):
        os.remove(out)
    # Each run starts with the previous output written back, so that no command pays
    # for another's dirty pages.
    os.sync()
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return seconds, usage.ru_maxrss / 1024.0


def frames(cli, path):
    out = subprocess.run([cli, "stats", "--json", path], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def operations(cli, path, out):
    """(name, wavfx command, SoX command, output samples per input sample, extra samples)."""
    s = frames(cli, path)
    f64 = ["-e", "floating-point", "-b", "64"]
    mono = ["-c", "1", "-r", "44100"]
    dc = -s["dc_offset"]
    gain = 0.5 / s["max_level"]
    return [
        ("stats", [cli, "stats", path], ["sox", path, "-n", "stats"], None, 0),
        ("reverse", [cli, "apply", "reverse", "--as-window", path, out], ["sox", path, *f64, *mono, out, "reverse"], 1, 0),
        ("echo", [cli, "apply", "echo", "--as-window", path, out],
         ["sox", path, *f64, *mono, out, "echo", "1", "1", "300", "0.5", "600", "0.25", "900", "0.125"], 1, 105840),
        ("normalize", [cli, "apply", "normalize", "--db", "0", "--as-window", path, out],
         ["sox", path, *f64, *mono, out, "norm", "0"], 1, 0),
        ("speed 1.5", [cli, "apply", "speed", "--rate", "1.5", "--as-window", path, out],
         ["sox", path, *f64, *mono, out, "speed", "1.5"], 1 / 1.5, 0),
        ("remove-dc", [cli, "apply", "remove-dc", "--as-window", path, out],
         ["sox", path, *f64, *mono, out, "dcshift", f"{dc:.12f}"], 1, 0),
        ("amplify", [cli, "apply", "amplify", "--as-window", path, out], ["sox", path, *f64, *mono, out, "vol", f"{gain:.12f}"], 1, 0),
        ("convert (ref)", None, ["sox", path, *f64, *mono, out], 1, 0),
    ], s["samples"]


def main():
    cli, data, outdir, runs, inputs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
    os.makedirs(outdir, exist_ok=True)
    print(f"Median seconds of {runs} interleaved runs each; peak resident memory in MiB.")
    print(f"{'input':<28} {'operation':<14} {'wavfx s':>8} {'sox s':>8} {'ratio':>6} "
          f"{'wavfx MiB':>9} {'sox MiB':>8} {'ideal MiB':>9}")
    for name in inputs:
        path = os.path.join(data, name)
        out = os.path.join(outdir, "out.wav")
        ops, n = operations(cli, path, out)
        times = {(op[0], tool): [] for op in ops for tool in ("wavfx", "sox")}
        peaks = {key: 0.0 for key in times}
        for _ in range(runs):
            for op in ops:
                for tool, cmd in (("wavfx", op[1]), ("sox", op[2])):
                    if cmd is None:
                        continue
                    seconds, peak = run(cmd, out)
                    times[(op[0], tool)].append(seconds)
                    peaks[(op[0], tool)] = max(peaks[(op[0], tool)], peak)
        for op in ops:
            w, x = times[(op[0], "wavfx")], times[(op[0], "sox")]
            wm = statistics.median(w) if w else None
            xm = statistics.median(x)
            ideal = "-" if op[3] is None else f"{(n + n * op[3] + op[4]) * 8 / 2**20:.0f}"
            wavfx = (f"{wm:>8.3f}", f"{wm / xm:>6.2f}", f"{peaks[(op[0], 'wavfx')]:>9.0f}") if w \
                else (f"{'-':>8}", f"{'-':>6}", f"{'-':>9}")
            print(f"{name:<28} {op[0]:<14} {wavfx[0]} {xm:>8.3f} {wavfx[1]} {wavfx[2]} "
                  f"{peaks[(op[0], 'sox')]:>8.0f} {ideal:>9}", flush=True)
        if os.path.exists(out):
            os.remove(out)


if __name__ == "__main__":
    main()
