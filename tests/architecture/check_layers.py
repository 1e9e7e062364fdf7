#!/usr/bin/env python3
"""Checks the include structure of src/: each folder includes only its own files and
those of the folders below it, and no files of different folders include each other
round in a circle. A module is a header with its source file of the same name.

    check_layers.py SRC_DIR
"""
import os
import re
import sys

# Lowest first. A folder may include its own files and those of the folders it stands
# on: the command line and playback both stand on the numeric core, and neither on the
# other; the window stands on no part of the command line, nor on the engine.
CORE = ["base", "formats", "riff", "ogg", "metadata", "flac", "sound_file", "stats", "effects"]
BELOW = {
    "base": set(),
    "formats": {"base"},
    # The containers' wings know their structure, nothing of sound files or tags.
    "riff": {"base"},
    "ogg": {"base"},
    "metadata": {"base", "formats", "riff", "ogg"},
    "flac": {"base", "formats", "metadata"},
    "sound_file": {"base", "formats", "riff", "ogg", "metadata", "flac"},
    "stats": {"base", "formats", "sound_file"},
    "effects": {"base", "formats", "sound_file", "stats"},
    # The apply engine stands on the core; the command line is one face of it.
    "engine": set(CORE),
    "cli": set(CORE) | {"engine"},
    "playback": set(CORE),
    "app": set(CORE) | {"playback"},
    "ui": set(CORE) | {"playback", "app"},
}
# The entry points start everything; nothing includes them.
ENTRY_POINTS = {"app/main.cpp", "cli/main.cpp"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+/[a-z_0-9]+)\.h"', re.M)


def modules(src):
    """{module: set of modules it includes}, a module being 'folder/name'."""
    graph = {}
    for folder in BELOW:
        for name in sorted(os.listdir(os.path.join(src, folder))):
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            path = f"{folder}/{name}"
            with open(os.path.join(src, path), encoding="utf-8") as f:
                included = set(INCLUDE.findall(f.read()))
            module = path if path in ENTRY_POINTS else f"{folder}/{stem}"
            graph.setdefault(module, set()).update(included - {module})
    return graph


def circles(graph):
    """Every circle of modules, each once."""
    found, seen = [], set()

    def walk(start, node, path):
        for nxt in sorted(graph.get(node, ())):
            if nxt == start:
                key = frozenset(path)
                if key not in seen:
                    seen.add(key)
                    found.append(path + [start])
            elif nxt not in path and nxt > start:
                walk(start, nxt, path + [nxt])

    for start in sorted(graph):
        walk(start, start, [start])
    return found


def main():
    graph = modules(sys.argv[1])
    problems = []
    for module, included in sorted(graph.items()):
        if module in ENTRY_POINTS:
            continue
        folder = module.split("/")[0]
        for other in sorted(included):
            target = other.split("/")[0]
            if target != folder and target not in BELOW[folder]:
                problems.append(f"{module} includes {other}: {folder} stands below {target}")
    problems += ["circle: " + " -> ".join(c) for c in circles(graph)]
    for p in problems:
        print(p)
    print(f"{len(graph)} modules, {sum(map(len, graph.values()))} includes, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
