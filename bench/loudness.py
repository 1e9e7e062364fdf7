#!/usr/bin/env python3
"""Times wavfx-cli's loudness work beside ffmpeg's on the same files, in one run:

  - `loudness` of ten minutes of 24-bit 48 kHz stereo (WAV and FLAC) against
    `ffmpeg -i F -af ebur128=peak=true -f null -`;
  - `apply normalize --lufs -16 --true-peak -1` to FLAC against ffmpeg's two passes of
    loudnorm in linear mode (the first measures, the second applies what it measured),
    the rate and the sample format kept;
  - 1,000 clips of three seconds: `apply normalize --lufs -16 --out-dir DIR` (its jobs one
    per core) against a loop of ffmpeg's single-pass linear loudnorm, and `loudness` of
    them all against a loop of ffmpeg's ebur128;
  - `tag --album` of the same clips as FLAC against `loudgain -a -s e` (each on a fresh
    copy, made before the clock starts), and `loudness` of 200 of them at -j 4 against -j 1.

Each command runs as a fresh process, timed from outside; runs are interleaved, one of
every command a round, and the table gives median seconds and the ratio wavfx/ffmpeg.
The load average and the cores the process may use are printed with it.

    loudness.py WAVFX_CLI DATA_DIR OUT_DIR RUNS
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

from timing import compare

FFMPEG = ["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "info", "-y"]


def seconds(step):
    """Seconds of a step; of (prepare, step), the step's alone."""
    if isinstance(step, tuple):
        step[0]()
        step = step[1]
    start = time.perf_counter()
    step()
    return time.perf_counter() - start


def quiet(cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{done.stderr[-2000:]}")
    return done


def loudnorm_two_passes(path, out):
    first = quiet(FFMPEG + ["-i", path, "-af", "loudnorm=I=-16:TP=-1:print_format=json", "-f", "null", "-"])
    measured = json.loads(re.search(r"\{[^{}]*\"input_i\"[^{}]*\}", first.stderr).group(0))
    fit = (f"loudnorm=I=-16:TP=-1:linear=true:measured_I={measured['input_i']}"
           f":measured_TP={measured['input_tp']}:measured_LRA={measured['input_lra']}"
           f":measured_thresh={measured['input_thresh']}:offset={measured['target_offset']}")
    quiet(FFMPEG + ["-i", path, "-af", fit, "-ar", "48000", "-sample_fmt", "s32", "-c:a", "flac", out])


def main():
    cli, data, outdir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(outdir, exist_ok=True)
    wav, flac = os.path.join(data, "ten-48000-2-24.wav"), os.path.join(data, "ten-48000-2-24.flac")
    clips = sorted(glob.glob(os.path.join(data, "loudness-clips", "*.wav")))
    out_flac = os.path.join(outdir, "normalized.flac")
    clips_out = os.path.join(outdir, "clips")

    def fresh_clips_out():
        shutil.rmtree(clips_out, ignore_errors=True)
        os.makedirs(clips_out)

    def ffmpeg_clip_loop(filter_, to_file):
        for clip in clips:
            target = os.path.join(clips_out, os.path.basename(clip)) if to_file else None
            quiet(FFMPEG + ["-i", clip, "-af", filter_] +
                  (["-ar", "44100", "-c:a", "pcm_s16le", target] if to_file else ["-f", "null", "-"]))

    flac_clips = sorted(glob.glob(os.path.join(data, "tag-clips", "*.flac")))
    tagged = os.path.join(outdir, "tagged")

    def fresh_tagged():
        shutil.rmtree(tagged, ignore_errors=True)
        shutil.copytree(os.path.join(data, "tag-clips"), tagged)
        return sorted(glob.glob(os.path.join(tagged, "*.flac")))

    cases = [
        ("loudness, 10 min WAV",
         lambda: quiet([cli, "loudness", wav]),
         lambda: quiet(FFMPEG + ["-i", wav, "-af", "ebur128=peak=true", "-f", "null", "-"])),
        ("loudness, 10 min FLAC",
         lambda: quiet([cli, "loudness", flac]),
         lambda: quiet(FFMPEG + ["-i", flac, "-af", "ebur128=peak=true", "-f", "null", "-"])),
        ("normalize -16 LUFS to FLAC",
         lambda: quiet([cli, "apply", "normalize", "--lufs", "-16", "--true-peak", "-1", wav, out_flac]),
         lambda: loudnorm_two_passes(wav, out_flac)),
        (f"normalize {len(clips)} clips",
         lambda: (fresh_clips_out(), quiet([cli, "-q", "apply", "normalize", "--lufs", "-16",
                                            "--out-dir", clips_out] + clips)),
         lambda: (fresh_clips_out(), ffmpeg_clip_loop("loudnorm=I=-16:linear=true", True))),
        (f"loudness of {len(clips)} clips",
         lambda: quiet([cli, "loudness", "--json"] + clips),
         lambda: ffmpeg_clip_loop("ebur128=peak=true", False)),
    ]
    compare(cases, runs, seconds, "ffmpeg")

    names = [os.path.join(tagged, os.path.basename(c)) for c in flac_clips]
    print()
    compare([(f"tag --album of {len(flac_clips)} FLAC clips",
              (fresh_tagged, lambda: quiet([cli, "-q", "tag", "--album"] + names)),
              (fresh_tagged, lambda: quiet(["loudgain", "-q", "-a", "-s", "e"] + names)))],
            runs, seconds, "loudgain")
    print()
    some = clips[:200]
    compare([(f"loudness of {len(some)} clips, -j 4 against -j 1",
              lambda: quiet([cli, "loudness", "-j", "4"] + some),
              lambda: quiet([cli, "loudness", "-j", "1"] + some))],
            runs, seconds, "-j 1")

if __name__ == "__main__":
    main()
