#!/usr/bin/env python3
"""Times `wavfx-cli apply resample --rate 48000` of ten minutes of 44.1 kHz 16-bit stereo
beside `sox in out rate -v 48k` on the same file, in one run: each a fresh process timed
from outside, runs interleaved, median seconds and the ratio wavfx/SoX, with the load.

    rates.py WAVFX_CLI INPUT OUT_DIR RUNS
"""
import os
import sys

from timing import compare, timed


def main():
    cli, path, outdir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(outdir, exist_ok=True)
    ours, theirs = os.path.join(outdir, "wavfx-48k.wav"), os.path.join(outdir, "sox-48k.wav")
    cases = [("resample to 48 kHz",
              [cli, "apply", "resample", "--rate", "48000", path, ours],
              ["sox", path, theirs, "rate", "-v", "48k"])]
    compare(cases, runs, timed, "sox")

if __name__ == "__main__":
    main()
