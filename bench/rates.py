#!/usr/bin/env python3
"""Times `wavfx-cli apply resample --rate 48000` of ten minutes of 44.1 kHz 16-bit stereo
beside `sox in out rate -v 48k` on the same file, in one run: each a fresh process timed
from outside, runs interleaved, median seconds and the ratio wavfx/SoX, with the load.

    rates.py WAVFX_CLI INPUT OUT_DIR RUNS
"""
import os
import statistics
import sys

from timing import load_line, timed


def main():
    cli, path, outdir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(outdir, exist_ok=True)
    ours, theirs = os.path.join(outdir, "wavfx-48k.wav"), os.path.join(outdir, "sox-48k.wav")
    cases = [("resample to 48 kHz",
              [cli, "apply", "resample", "--rate", "48000", path, ours],
              ["sox", path, theirs, "rate", "-v", "48k"])]
    times = {name: ([], []) for name, _, _ in cases}
    for _ in range(runs):
        for name, a, b in cases:
            times[name][0].append(timed(a))
            times[name][1].append(timed(b))
    print(load_line(runs))
    print(f"{'case':<24} {'wavfx s':>8} {'sox s':>8} {'ratio':>6}")
    for name, _, _ in cases:
        a, b = (statistics.median(t) for t in times[name])
        print(f"{name:<24} {a:8.3f} {b:8.3f} {a / b:6.2f}")


if __name__ == "__main__":
    main()
