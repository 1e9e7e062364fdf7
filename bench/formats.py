#!/usr/bin/env python3
"""Times wavfx-cli where it keeps the input's format (stereo 16-bit in, stereo 16-bit
out) beside the closest SoX commands doing the same work, without dither as wavfx-cli
does not dither: two passes where wavfx-cli measures first (SoX's gain -n for Normalize
and Amplify; stats, then dcshift, for Remove DC), reverse, and echos for Echo.

Runs are interleaved as in bench.py; the table shows median seconds, the ratio
wavfx/SoX, and the peak resident memory of each.

    formats.py WAVFX_CLI DATA_DIR OUT_DIR RUNS INPUT...
"""
import os
import re
import statistics
import subprocess
import sys
import time



def run(cmd, out):
    """Runs a command writing a new output file; returns (seconds, peak resident MiB).
    The peak is GNU time's, of the command alone (a child of this script would count the
    script's own memory before it starts the command)."""
    if os.path.exists(out):
        os.remove(out)
    os.sync()
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return seconds, int(proc.stderr.strip().splitlines()[-1]) / 1024.0


def dc_offset(path):
    """The mean of the first channel, as SoX's stats reports it, for dcshift."""
    out = subprocess.run(["sox", path, "-n", "stats"], capture_output=True, text=True).stderr
    return float(re.search(r"DC offset\s+(-?[0-9.e+-]+)", out).group(1))


def operations(cli, path, out):
    """(name, wavfx commands, SoX commands): each side may take several commands in turn."""
    sox = ["sox", "-D", path, out]
    return [
        ("remove-dc", [[cli, "apply", "remove-dc", path, out]],
         [["sox", path, "-n", "stats"], sox + ["dcshift", f"{-dc_offset(path):.12f}"]]),
        ("normalize", [[cli, "apply", "normalize", "--db", "0", path, out]], [sox + ["gain", "-n", "0"]]),
        ("amplify", [[cli, "apply", "amplify", path, out]], [sox + ["gain", "-n", "-6.0206"]]),
        ("reverse", [[cli, "apply", "reverse", path, out]], [sox + ["reverse"]]),
        ("echo", [[cli, "apply", "echo", path, out]],
         [sox + ["echos", "1", "1", "300", "0.5", "600", "0.25", "900", "0.125"]]),
    ]


def main():
    cli, data, outdir, runs, inputs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
    os.makedirs(outdir, exist_ok=True)
    print(f"Keeping the format: median seconds of {runs} interleaved runs each; peak resident memory in MiB.")
    print(f"{'input':<28} {'operation':<12} {'wavfx s':>8} {'sox s':>8} {'ratio':>6} {'wavfx MiB':>9} {'sox MiB':>8}")
    for name in inputs:
        path = os.path.join(data, name)
        out = os.path.join(outdir, "out.wav")
        ops = operations(cli, path, out)
        times = {(op[0], tool): [] for op in ops for tool in ("wavfx", "sox")}
        peaks = {key: 0.0 for key in times}
        for _ in range(runs):
            for op in ops:
                for tool, commands in (("wavfx", op[1]), ("sox", op[2])):
                    seconds = 0.0
                    for cmd in commands:
                        s, peak = run(cmd, out)
                        seconds += s
                        peaks[(op[0], tool)] = max(peaks[(op[0], tool)], peak)
                    times[(op[0], tool)].append(seconds)
        for op in ops:
            w = statistics.median(times[(op[0], "wavfx")])
            x = statistics.median(times[(op[0], "sox")])
            print(f"{name:<28} {op[0]:<12} {w:>8.3f} {x:>8.3f} {w / x:>6.2f} "
                  f"{peaks[(op[0], 'wavfx')]:>9.0f} {peaks[(op[0], 'sox')]:>8.0f}", flush=True)
        if os.path.exists(out):
            os.remove(out)


if __name__ == "__main__":
    main()
