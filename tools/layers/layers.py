#!/usr/bin/env python3
"""Prints the layers of src/ from the folders' includes, lowest first, one line per layer.

A folder's includes are its files' `#include "<folder>/..."` lines naming another folder of src/. Exits 1
naming the edges of every cycle, and (with --order FILE) naming every include of a folder that the order
declared in FILE puts at or above the includer. Usage: layers.py [--order docs/ARCHITECTURE.md] [SRC]
"""
import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]+"', re.MULTILINE)
# The declared order: the indented lines "<rank>  <folder> [<folder>...]" under the heading "### Layer order".
ORDER_HEADING = re.compile(r"^#+\s+Layer order\s*$")
ORDER_LINE = re.compile(r"^ {4}(\d+)\s+([a-z0-9_ ]+?)\s*$")


def read_edges(src):
    """Maps (from folder, to folder) to the files that make the edge."""
    folders = {p.name for p in src.iterdir() if p.is_dir()}
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        owner = path.relative_to(src).parts[0]
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if target in folders and target != owner:
                edges.setdefault((owner, target), set()).add(str(path.relative_to(src)))
    return folders, edges


def cycles(folders, edges):
    """The strongly connected groups of more than one folder (Tarjan)."""
    succ = {f: sorted({t for (s, t) in edges if s == f}) for f in folders}
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in succ[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.add(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(group)

    sys.setrecursionlimit(10000)
    for f in sorted(folders):
        if f not in index:
            visit(f)
    return groups


def layers(folders, edges):
    """Each folder's layer: one above the highest folder it includes (the graph has no cycle)."""
    level = {}

    def depth(f):
        if f not in level:
            level[f] = 1 + max((depth(t) for (s, t) in edges if s == f), default=-1)
        return level[f]

    for f in folders:
        depth(f)
    out = {}
    for f, n in level.items():
        out.setdefault(n, []).append(f)
    return [sorted(out[n]) for n in sorted(out)]


def declared_order(path):
    ranks, inside = {}, False
    for line in path.read_text(encoding="utf-8").splitlines():
        if ORDER_HEADING.match(line):
            inside = True
        elif inside and line.startswith("#"):
            break
        elif inside:
            m = ORDER_LINE.match(line)
            if m:
                for folder in m.group(2).split():
                    ranks[folder] = int(m.group(1))
    return ranks


def describe(edge, files):
    return "  %s -> %s (%s)" % (edge[0], edge[1], ", ".join(sorted(files)[:3]) + (" ..." if len(files) > 3 else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("src", nargs="?", default=str(Path(__file__).resolve().parents[2] / "src"))
    parser.add_argument("--order", help="a file declaring the layer order under '### Layer order'")
    args = parser.parse_args()
    src = Path(args.src)
    folders, edges = read_edges(src)

    failed = False
    groups = cycles(folders, edges)
    for group in groups:
        failed = True
        print("cycle among %s:" % " ".join(sorted(group)), file=sys.stderr)
        for edge in sorted(e for e in edges if e[0] in group and e[1] in group):
            print(describe(edge, edges[edge]), file=sys.stderr)
    if not groups:
        for n, row in enumerate(layers(folders, edges), 1):
            print("%d %s" % (n, " ".join(row)))

    if args.order:
        ranks = declared_order(Path(args.order))
        if not ranks:
            print("%s declares no layer order" % args.order, file=sys.stderr)
            return 1
        for folder in sorted(folders - ranks.keys()):
            failed = True
            print("%s is not in the declared layer order" % folder, file=sys.stderr)
        upward = [e for e in sorted(edges) if e[0] in ranks and e[1] in ranks and ranks[e[1]] >= ranks[e[0]]]
        if upward:
            failed = True
            print("includes against the declared layer order:", file=sys.stderr)
            for edge in upward:
                print(describe(edge, edges[edge]), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
