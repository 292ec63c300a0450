#!/usr/bin/env python3
"""Checks that the top-level folders stack as layers: no two of them include each other.

Reads every tracked source file of a folder (tests, benchmarks, data and scripts are left out)
and takes `#include "folder/..."` as an edge from its folder to that folder. A sub-folder listed
in SUB_LAYERS counts as a layer of its own. Prints each pair
of folders that include each other with a few of the includes, and exits 1 when there is one.
    scripts/check-layers.py            # silent when the layers hold
    scripts/check-layers.py --graph    # also prints how often each folder includes each other one
"""
import collections
import os
import re
import subprocess
import sys

LEFT_OUT = {"tests", "bench", "data", "scripts", "cmake"}
SOURCE = (".h", ".hpp", ".cpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+/[^"]+)"')


# Sub-folders that are libraries of their own below their folder's library: a layer each.
SUB_LAYERS = ()


def layer_of(path):
    for sub in SUB_LAYERS:
        if path.startswith(sub + "/"):
            return sub
    return path.split("/", 1)[0]


def tracked_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    for path in out.decode().split("\0"):
        if "/" in path and path.endswith(SOURCE):
            yield path


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    paths = [p for p in tracked_sources(root) if p.split("/", 1)[0] not in LEFT_OUT]
    tops = {layer_of(p) for p in paths}
    counts = collections.Counter()
    examples = collections.defaultdict(list)
    for path in paths:
        top = layer_of(path)
        with open(os.path.join(root, path), errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                target = layer_of(m.group(1)) if m else None
                if not m or target == top or target not in tops:
                    continue
                edge = (top, target)
                counts[edge] += 1
                if len(examples[edge]) < 3:
                    examples[edge].append(f"{path} -> {line.split(chr(34))[1]}")
    if "--graph" in sys.argv:
        for (a, b), n in sorted(counts.items()):
            print(f"{a:20s} -> {b:20s} {n}")
    mutual = sorted((a, b) for (a, b) in counts if a < b and (b, a) in counts)
    for a, b in mutual:
        print(f"layers: {a} and {b} include each other:")
        for e in examples[(a, b)] + examples[(b, a)]:
            print(f"    {e}")
    return 1 if mutual else 0


if __name__ == "__main__":
    sys.exit(main())
