#!/usr/bin/env python3
"""Times a three-step chain of wavfx-cli (normalize --db -1, reverse, echo) on ten minutes
of 16-bit stereo beside SoX's chain of the nearest effects and beside the same three
wavfx-cli commands through pipes, in one run: fresh processes timed from outside, runs
interleaved, median seconds and the ratios, with the load.

    chains.py WAVFX_CLI INPUT OUT_DIR RUNS
"""
import os
import statistics
import sys

from timing import load_line, timed


def main():
    cli, path, outdir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(outdir, exist_ok=True)
    out = os.path.join(outdir, "chain.wav")
    chain = [cli, "apply", "normalize", "--db", "-1", "reverse", "echo", path, out]
    sox = ["sox", path, out, "gain", "-n", "-1", "reverse", "echo", "1", "1", "300", "0.5",
           "600", "0.25", "900", "0.125"]
    pipes = (f"'{cli}' apply normalize --db -1 '{path}' - | '{cli}' apply reverse - - | "
             f"'{cli}' apply echo - '{out}'")
    times = {"chain": [], "sox": [], "pipes": []}
    for _ in range(runs):
        times["chain"].append(timed(chain))
        times["sox"].append(timed(sox))
        times["pipes"].append(timed(pipes, shell=True))
    median = {k: statistics.median(v) for k, v in times.items()}
    print(load_line(runs))
    print(f"three-step chain {median['chain']:.3f} s, SoX's chain {median['sox']:.3f} s "
          f"({median['chain'] / median['sox']:.2f}), through pipes {median['pipes']:.3f} s "
          f"({median['chain'] / median['pipes']:.2f})")


if __name__ == "__main__":
    main()
