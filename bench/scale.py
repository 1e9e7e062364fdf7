#!/usr/bin/env python3
"""Times wavfx-cli at scale beside the closest SoX commands: a ten-minute 24-bit stereo
FLAC to FLAC, results written over existing outputs, a folder of 1,000 clips of 50 ms,
and a file of 1,024 channels. Each side's peak resident memory (the largest of its
processes) and peak temporary space (the files its processes hold open in the
temporary folder, deleted or not) are shown beside its median time of interleaved runs.

    scale.py WAVFX_CLI DATA_DIR OUT_DIR RUNS
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

TMP = os.environ.get("TMPDIR", "/tmp")


def descendants(pid):
    found = [pid]
    for p in found:
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    found += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return found


def temporary_bytes(pids):
    """The bytes of the files in the temporary folder that the processes hold open."""
    total, seen = 0, set()
    for pid in pids:
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
        except OSError:
            continue
        for fd in fds:
            path = f"/proc/{pid}/fd/{fd}"
            try:
                target = os.readlink(path)
                if not target.startswith(TMP + "/"):
                    continue
                st = os.stat(path)
            except OSError:
                continue
            if (st.st_dev, st.st_ino) not in seen:
                seen.add((st.st_dev, st.st_ino))
                total += st.st_blocks * 512
    return total


def run(cmd):
    """Runs a command; returns (seconds, peak temporary MiB), the latter polled."""
    os.sync()
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak_tmp = 0
    while proc.poll() is None:
        peak_tmp = max(peak_tmp, temporary_bytes(descendants(proc.pid)))
        time.sleep(0.005)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return seconds, peak_tmp / 2**20


def peak_rss(cmd):
    """The peak resident memory, MiB, of the largest process of a command and those it
    waited for (GNU time), in a run of its own."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *cmd], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True).stderr
    return int(out.strip().splitlines()[-1]) / 1024.0


def dc_offset(path):
    out = subprocess.run(["sox", path, "-n", "stats"], capture_output=True, text=True).stderr
    return float(re.search(r"DC offset\s+(-?[0-9.e+-]+)", out).group(1))


def table(title, rows, runs, prepare=lambda: None):
    """rows: (name, wavfx commands, SoX commands); every command runs `runs` times,
    interleaved; `prepare` runs before each command."""
    times = {(name, side): [] for name, *_ in rows for side in ("wavfx", "sox")}
    temps = {key: 0.0 for key in times}
    for _ in range(runs):
        for name, wavfx, sox in rows:
            for side, commands in (("wavfx", wavfx), ("sox", sox)):
                total = 0.0
                for cmd in commands:
                    prepare()
                    seconds, tmp = run(cmd)
                    total += seconds
                    temps[(name, side)] = max(temps[(name, side)], tmp)
                times[(name, side)].append(total)
    print(f"\n{title}: median seconds of {runs} interleaved runs; peak resident and temporary MiB;"
          f" load {os.getloadavg()[0]:.2f}")
    print(f"{'operation':<22} {'wavfx s':>8} {'sox s':>8} {'ratio':>6} {'wavfx MiB':>9} {'sox MiB':>8}"
          f" {'wavfx tmp':>9} {'sox tmp':>8}")
    for name, wavfx, sox in rows:
        w, x = statistics.median(times[(name, "wavfx")]), statistics.median(times[(name, "sox")])
        peaks = []
        for commands in (wavfx, sox):
            prepare()
            peaks.append(max(peak_rss(cmd) for cmd in commands))
        mw, mx = peaks
        print(f"{name:<22} {w:>8.3f} {x:>8.3f} {w / x:>6.2f} {mw:>9.0f} {mx:>8.0f}"
              f" {temps[(name, 'wavfx')]:>9.0f} {temps[(name, 'sox')]:>8.0f}", flush=True)


def effects(cli, path, out, wavfx_extra=()):
    sox = ["sox", "-D", path, out]
    return [
        ("remove-dc", [[cli, "apply", "remove-dc", path, out, *wavfx_extra]],
         [["sox", path, "-n", "stats"], sox + ["dcshift", f"{-dc_offset(path):.12f}"]]),
        ("normalize", [[cli, "apply", "normalize", path, out, *wavfx_extra]], [sox + ["gain", "-n", "0"]]),
        ("amplify", [[cli, "apply", "amplify", path, out, *wavfx_extra]], [sox + ["gain", "-n", "-6.0206"]]),
        ("reverse", [[cli, "apply", "reverse", path, out, *wavfx_extra]], [sox + ["reverse"]]),
        ("echo", [[cli, "apply", "echo", path, out, *wavfx_extra]],
         [sox + ["echos", "1", "1", "300", "0.5", "600", "0.25", "900", "0.125"]]),
        ("speed 1.5", [[cli, "apply", "speed", "--rate", "1.5", path, out, *wavfx_extra]], [sox + ["speed", "1.5"]]),
    ]


def main():
    cli, data, outdir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(outdir, exist_ok=True)

    out = os.path.join(outdir, "out.flac")
    remove = lambda: os.path.exists(out) and os.remove(out)
    table("FLAC to FLAC, ten minutes of 24-bit stereo at 48 kHz",
          effects(cli, os.path.join(data, "ten-48000-2-24.flac"), out), runs, remove)
    remove()

    # Each run writes over the output the one before it left.
    out = os.path.join(outdir, "existing.wav")
    stereo = os.path.join(data, "ten-44100-2-16.wav")
    shutil.copyfile(stereo, out)
    table("Replacing an existing output, ten minutes of 16-bit stereo",
          [row for row in effects(cli, stereo, out) if row[0] != "speed 1.5"], runs)
    os.remove(out)

    clips = os.path.join(data, "clips")
    files = sorted(os.path.join(clips, f) for f in os.listdir(clips))
    folder = os.path.join(outdir, "clips")
    list_file = os.path.join(outdir, "clips.list")
    with open(list_file, "w") as f:
        f.write("\n".join(files) + "\n")

    def empty_folder():
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)

    loop = f'while read -r f; do sox -D "$f" "{folder}/${{f##*/}}" gain -n -1 || exit 1; done < {list_file}'
    xargs = f'xargs -P2 -I{{}} sh -c \'sox -D "$1" "{folder}/${{1##*/}}" gain -n -1\' _ {{}} < {list_file}'
    table(f"{len(files)} clips of 50 ms, normalize to -1 dB (SoX: a shell loop of one command a file)",
          [("--out-dir -j1", [[cli, "apply", "normalize", "--db", "-1", "--out-dir", folder, "-j", "1", *files]],
            [["sh", "-c", loop]]),
           ("--out-dir -j2", [[cli, "apply", "normalize", "--db", "-1", "--out-dir", folder, "-j", "2", *files]],
            [["sh", "-c", xargs]])],
          runs, empty_folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.remove(list_file)

    out = os.path.join(outdir, "many.wav")
    many = os.path.join(data, "ten-ms-44100-1024-16.wav")
    table("1,024 channels, ten milliseconds of 16-bit (0.9 MB)",
          [row for row in effects(cli, many, out) if row[0] in ("echo", "reverse", "normalize")], runs, remove)
    os.path.exists(out) and os.remove(out)


if __name__ == "__main__":
    main()
