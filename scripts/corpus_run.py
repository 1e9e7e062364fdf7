#!/usr/bin/env python3
"""Runs wavfx-cli over every file of a folder of other projects' sound files (by default
../shared/corpus beside the project), as a user would meet them, and reports what a
careful tool must never do:

  - crash (ended by a signal) or hang (still running after the time allowed);
  - fail with more than one line, or with a line that is not wavfx-cli's own;
  - say something that contradicts what it read: a count of frames read in a warning
    ("ends after M of N", "cut short: it ends after M", "none of its frames") that is not
    the number of frames stats read, or a report that is not valid JSON;
  - give a result (Reverse, keeping the format) of another length than what was read;
  - crash or hang measuring its loudness, normalizing it to one or resampling it;
  - give a chain's result (each step measured or read backwards after another, the
    length kept) of another length than what was read.

    corpus_run.py WAVFX_CLI [FOLDER] [--seconds S]

Prints one line for each problem and a count at the end; exits 1 if there was any. It
is not a test of the suite: the folder is not the project's, and what it holds changes.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile


def run(args, seconds):
    """(exit status or None when it hung, standard output, standard error lines)."""
    try:
        done = subprocess.run(args, capture_output=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        return None, b"", []
    err = done.stderr.decode("utf-8", "replace").splitlines()
    return done.returncode, done.stdout, err


def frames_said(line):
    """The count of frames read that a warning states, or None where it states none."""
    for pattern in (r" ends after (\d+) of \d+ frames", r" was cut short: it ends after (\d+) frames"):
        found = re.search(pattern, line)
        if found:
            return int(found.group(1))
    if line.endswith(" is damaged: none of its frames could be decoded"):
        return 0
    return None


def check(cli, path, seconds, out):
    problems = []
    status, stdout, err = run([cli, "stats", "--json", path], seconds)
    if status is None:
        return [f"{path}: stats hung for {seconds} s"]
    if status < 0:
        return [f"{path}: stats ended by signal {-status}"]
    if status != 0:
        if len(err) != 1 or not err[0].startswith("wavfx-cli: cannot read "):
            problems.append(f"{path}: stats failed with {len(err)} lines: {err[:3]}")
        return problems
    try:
        frames = json.loads(stdout)["samples"]
    except (ValueError, KeyError) as error:
        return [f"{path}: stats --json is not valid JSON: {error}"]
    for line in err:
        if not line.startswith("wavfx-cli: warning: "):
            problems.append(f"{path}: a line that is not a warning: {line}")
        said = frames_said(line)
        if said is not None and said != frames:
            problems.append(f"{path}: says {said} frames were read, stats read {frames}: {line}")
    status, _, err = run([cli, "info", "--json", path], seconds)
    if status is None or status < 0:
        problems.append(f"{path}: info {'hung' if status is None else 'crashed'}")
    status, _, err = run([cli, "apply", "reverse", "-q", "--json", path, out], seconds)
    if status is None or status < 0:
        problems.append(f"{path}: apply reverse {'hung' if status is None else 'crashed'}")
    elif status == 0 and os.path.exists(out):
        status, stdout, _ = run([cli, "stats", "--json", out], seconds)
        if status == 0 and json.loads(stdout)["samples"] != frames:
            problems.append(f"{path}: reversed, {json.loads(stdout)['samples']} frames, not {frames}")
    status, stdout, err = run([cli, "loudness", "--json", path], seconds)
    if status is None or status < 0:
        problems.append(f"{path}: loudness {'hung' if status is None else 'crashed'}")
    elif status == 0:
        try:
            json.loads(stdout)
        except ValueError as error:
            problems.append(f"{path}: loudness --json is not valid JSON: {error}")
    elif len(err) != 1 or not err[0].startswith("wavfx-cli: cannot "):
        problems.append(f"{path}: loudness failed with {len(err)} lines: {err[:3]}")
    for effect in (["normalize", "--lufs", "-16"], ["resample", "--rate", "22050"]):
        status, _, _ = run([cli, "apply", *effect, "-q", path, out], seconds)
        if status is None or status < 0:
            problems.append(f"{path}: apply {effect[0]} {'hung' if status is None else 'crashed'}")
    chain = ["remove-dc", "normalize", "reverse", "amplify", "reverse"]
    status, _, _ = run([cli, "-q", "apply", *chain, path, out], seconds)
    if status is None or status < 0:
        problems.append(f"{path}: a chain {'hung' if status is None else 'crashed'}")
    elif status == 0:
        status, stdout, _ = run([cli, "stats", "--json", out], seconds)
        if status == 0 and json.loads(stdout)["samples"] != frames:
            problems.append(f"{path}: chained, {json.loads(stdout)['samples']} frames, not {frames}")
    if os.path.exists(out):
        os.remove(out)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("folder", nargs="?", default=os.path.join(here, "..", "..", "shared", "corpus"))
    parser.add_argument("--seconds", type=float, default=60)
    options = parser.parse_args()
    files = sorted(os.path.join(root, name) for root, _, names in os.walk(options.folder)
                   for name in names if not name.lower().endswith((".md", ".txt", "license")))
    problems = 0
    with tempfile.TemporaryDirectory() as scratch:
        for path in files:
            # The result keeps the input's container: its name keeps the input's extension.
            extension = os.path.splitext(path)[1].lower()
            known = extension in (".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg",
                                  ".oga", ".opus", ".au", ".caf", ".w64", ".rf64", ".mp3")
            out = os.path.join(scratch, "result" + (extension if known else ".wav"))
            for problem in check(options.cli, path, options.seconds, out):
                print(problem, flush=True)
                problems += 1
    print(f"{len(files)} files, {problems} problems")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
