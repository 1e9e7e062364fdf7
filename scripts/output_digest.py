#!/usr/bin/env python3
"""Runs wavfx-cli over a corpus of inputs and writes one line for each run: the command,
its exit status and a digest of everything it gave (standard output, standard error,
the result file). Two digests of two builds, compared with diff, show whether a change
that should change no result changed any.

    output_digest.py WAVFX_CLI DIGEST [--corpus FOLDER] [-j N]

The inputs are made with SoX (every container and encoding wavfx-cli writes that SoX
writes too, mono, stereo and four channels, Vorbis comments) and taken from FOLDER (by
default ../shared/corpus beside the project: other projects' files, with their tags,
cue points, odd headers and damage). Each input goes through info and stats (text and
JSON) and every effect, kept in its own container, as the window (--as-window), to
standard output, to FLAC and to 24-bit WAV; then its loudness, normalized to one,
resampled and dithered. Names of the scratch folder in messages
are replaced by a placeholder, so that two runs compare.
"""
import argparse
import concurrent.futures
import hashlib
import os
import subprocess
import sys
import tempfile

EFFECTS = [
    ["remove-dc"],
    ["normalize", "--db", "-3"],
    ["amplify", "--peak", "0.7"],
    ["reverse"],
    ["echo", "--count", "2", "--delay", "40", "--damp", "0.4"],
    ["speed", "--rate", "0.7"],
    ["speed", "--rate", "1.3"],
    ["snips", "--length", "100", "--reps", "3", "--seed", "7"],
]

# What SoX makes: (file name, SoX's output options, channels).
MADE = [
    ("pcm16.wav", ["-b", "16", "-e", "signed-integer"], 2),
    ("pcm24.wav", ["-b", "24", "-e", "signed-integer"], 2),
    ("pcm32.wav", ["-b", "32", "-e", "signed-integer"], 1),
    ("u8.wav", ["-b", "8", "-e", "unsigned-integer"], 1),
    ("float.wav", ["-b", "32", "-e", "floating-point"], 2),
    ("double.wav", ["-b", "64", "-e", "floating-point"], 1),
    ("four.wav", ["-b", "24", "-e", "signed-integer"], 4),
    ("ulaw.wav", ["-e", "u-law"], 1),
    ("alaw.wav", ["-e", "a-law"], 2),
    ("pcm16.w64", ["-b", "16"], 2),
    ("pcm16.aiff", ["-b", "16"], 2),
    ("pcm24.aif", ["-b", "24"], 1),
    ("float.aifc", ["-b", "32", "-e", "floating-point"], 2),
    ("pcm16.caf", ["-b", "16"], 2),
    ("ulaw.au", ["-e", "u-law"], 1),
    ("pcm16.flac", ["-b", "16", "--comment", "TITLE=made", "--add-comment", "ARTIST=sox"], 2),
    ("pcm24.flac", ["-b", "24"], 1),
    ("tagged.ogg", ["--comment", "TITLE=made"], 2),
]


def make_inputs(folder):
    made = []
    for name, options, channels in MADE:
        path = os.path.join(folder, name)
        synth = ["synth", "1.3", "sine", "440", "sine", "1200", "pinknoise", "sine", "90"][: 2 * channels + 1]
        subprocess.run(["sox", "-R", "-n", "-r", "44100", "-c", str(channels), *options, path, *synth,
                        "gain", "-3", "dcshift", "0.05"], check=True, capture_output=True)
        made.append(path)
    return made


def corpus_inputs(folder):
    return sorted(os.path.join(root, name) for root, _, names in os.walk(folder)
                  for name in names if not name.lower().endswith((".md", ".txt", "license")))


KNOWN = (".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga", ".opus", ".au",
         ".caf", ".w64", ".rf64", ".mp3")


def runs(path):
    """Every command run for one input: (words, result file name or None)."""
    extension = os.path.splitext(path)[1].lower()
    kept = extension if extension in KNOWN else ".wav"
    found = [(["info", path], None), (["info", "--json", path], None), (["stats", path], None),
             (["stats", "--json", path], None)]
    for effect in EFFECTS:
        found.append((["apply", *effect, "--json", path, "OUT" + kept], "OUT" + kept))
        found.append((["apply", *effect, "--as-window", path, "OUT.wav"], "OUT.wav"))
        found.append((["apply", *effect, path, "-"], None))
    found.append((["apply", "reverse", path, "OUT.flac"], "OUT.flac"))
    found.append((["apply", "echo", "--encoding", "pcm24", path, "OUT.wav"], "OUT.wav"))
    found.append((["loudness", "--json", path], None))
    found.append((["apply", "normalize", "--lufs", "-16", "--true-peak", "-1", "--json", path,
                   "OUT" + kept], "OUT" + kept))
    found.append((["apply", "resample", "--rate", "22050", path, "OUT" + kept], "OUT" + kept))
    found.append((["apply", "amplify", "--dither", "--seed", "1", "--encoding", "pcm16", path,
                   "OUT.wav"], "OUT.wav"))
    return found


def without_serials(data):
    """An Ogg stream with every page's serial number and checksum zeroed: libogg's
    writers pick the serial at random, so that two runs never give the same bytes."""
    data, at = bytearray(data), 0
    while data[at:at + 4] == b"OggS" and at + 27 <= len(data):
        segments = data[at + 26]
        body = sum(data[at + 27:at + 27 + segments])
        data[at + 14:at + 18] = bytes(4)
        data[at + 22:at + 26] = bytes(4)
        at += 27 + segments + body
    return bytes(data)


def digest(cli, index, path, scratch, shown):
    lines = []
    for number, (words, result) in enumerate(runs(path)):
        folder = os.path.join(scratch, f"{index}-{number}")
        os.makedirs(folder)
        args = [cli] + [os.path.join(folder, w) if w.startswith("OUT") else w for w in words]
        try:
            done = subprocess.run(args, capture_output=True, timeout=120, cwd=folder)
            status, out, err = done.returncode, done.stdout, done.stderr
        except subprocess.TimeoutExpired:
            status, out, err = "hung", b"", b""
        out = without_serials(out)
        out, err = (b.replace(folder.encode(), b"RUN").replace(scratch.encode(), b"SCRATCH")
                    for b in (out, err))
        produced = "none"
        if result and os.path.exists(os.path.join(folder, result)):
            with open(os.path.join(folder, result), "rb") as f:
                produced = hashlib.sha256(without_serials(f.read())).hexdigest()[:16]
            os.remove(os.path.join(folder, result))
        os.rmdir(folder)
        command = " ".join(w if w != path else shown for w in words)
        lines.append(f"{command}\t{status}\tout {hashlib.sha256(out).hexdigest()[:16]}"
                     f"\tfile {produced}\terr {err.decode('utf-8', 'replace')!r}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("digest")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--corpus", default=os.path.join(here, "..", "..", "shared", "corpus"))
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)))
    options = parser.parse_args()
    cli = os.path.abspath(options.cli)
    with tempfile.TemporaryDirectory() as scratch:
        inputs_folder = os.path.join(scratch, "made")
        os.makedirs(inputs_folder)
        inputs = [(p, "made/" + os.path.basename(p)) for p in make_inputs(inputs_folder)]
        corpus = os.path.abspath(options.corpus)
        inputs += [(p, os.path.relpath(p, corpus)) for p in corpus_inputs(corpus)]
        with concurrent.futures.ThreadPoolExecutor(options.j) as pool:
            done = pool.map(lambda job: digest(cli, job[0], job[1][0], scratch, job[1][1]),
                            enumerate(inputs))
            lines = [line for lines in done for line in lines]
    with open(options.digest, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(inputs)} inputs, {len(lines)} runs, "
          f"{sum(1 for l in lines if 'file none' not in l)} result files")


if __name__ == "__main__":
    sys.exit(main())
