#!/usr/bin/env python3
"""Reports every circle of #include "..." lines among the files of a source tree.

A file and its header count as one unit (run/RunBlocks.h and run/RunBlocks.cpp are
run/RunBlocks), so a .cpp that includes a header which includes that .cpp's own header back
is a circle too. A quoted include is looked for next to the file first, then at the top of
the tree, as the compiler's search path finds it; one found in neither (a system header in
quotes) is left out. Exits 1 and names each circle when there is one, 0 otherwise.
Usage: scripts/check-includes.py [SOURCE_DIR]   (default: src next to this script)
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def unit_of(path):
    return os.path.splitext(path)[0]


def include_graph(top):
    """Each unit and the units its files include, paths relative to `top`."""
    graph = {}
    for folder, _, names in os.walk(top):
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            unit = unit_of(os.path.relpath(path, top))
            graph.setdefault(unit, set())
            with open(path, encoding="utf-8", errors="replace") as source:
                for line in source:
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    for base in (folder, top):
                        target = os.path.normpath(os.path.join(base, match.group(1)))
                        if os.path.isfile(target):
                            included = unit_of(os.path.relpath(target, top))
                            if included != unit:
                                graph[unit].add(included)
                            break
    return graph


def circles(graph):
    """The strongly connected parts of more than one unit (Tarjan), each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for other in sorted(graph.get(unit, ())):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            part = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                part.append(member)
                if member == unit:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return sorted(found)


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    if not os.path.isdir(top):
        print(f"check-includes: {top} is no folder", file=sys.stderr)
        return 2
    found = circles(include_graph(top))
    for part in found:
        print("include circle: " + " - ".join(part), file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
