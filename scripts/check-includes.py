#!/usr/bin/env python3
"""Checks every include of engine/, game/, tests/, bench/ and tools/ against the layering that
docs/ARCHITECTURE.md ("Who may include what") writes down. Prints one line per broken include,
"file:line: why", and exits 1 when there is any.

    scripts/check-includes.py [--root DIR]
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # the checks write nothing beside the sources
from tree_check import TREES, run, source_files

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SECTION = "### Who may include what"


class Problems:
    def __init__(self):
        self.lines = []

    def add(self, where, line, message):
        self.lines.append(f"{where}:{line}: {message}")


def table_rows(lines, start, header):
    """The rows of the first markdown table after start whose header cell is header:
    (line number, cells) pairs."""
    rows = []
    i = start
    while i < len(lines) and not (lines[i].strip().startswith("|") and header in lines[i]):
        i += 1
    i += 2  # the header and its rule
    while i < len(lines) and lines[i].strip().startswith("|"):
        cells = [c.strip() for c in lines[i].strip().strip("|").split("|")]
        rows.append((i + 1, cells))
        i += 1
    return rows


def read_rules(root, problems):
    doc = "docs/ARCHITECTURE.md"
    try:
        with open(os.path.join(root, doc), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        problems.add(doc, 0, f"cannot be read ({e.strerror})")
        return None, None
    starts = [i for i, l in enumerate(lines) if l.strip() == SECTION]
    if not starts:
        problems.add(doc, 0, f'has no "{SECTION}" section')
        return None, None
    start = starts[0]
    allowed = {}
    for line, cells in table_rows(lines, start, "may include"):
        folder = cells[0]
        deps = [d.strip() for d in cells[1].split(",") if d.strip()] if len(cells) > 1 else []
        if folder in allowed:
            problems.add(doc, line, f"the folder '{folder}' has two rows")
            continue
        for d in deps:
            if d not in allowed:
                problems.add(doc, line, f"'{folder}' may include '{d}', which has no earlier row: the order must "
                             "be acyclic")
        allowed[folder] = set(deps)
    if not allowed:
        problems.add(doc, start + 1, "the table of engine folders is missing")
    pairs = {}
    for line, cells in table_rows(lines, start, "include each other"):
        names = [c.strip() for c in cells[0].split(",")]
        if len(names) != 2:
            problems.add(doc, line, "a pair of game classes names two classes")
            continue
        pairs[frozenset(names)] = line
    return allowed, pairs


def is_private(target):
    name = os.path.basename(target)
    return target.startswith("engine/") and (name == "gl_api.h" or name.endswith("_impl.h"))


def engine_folder(path):
    """The engine folder a path lies in ('engine' for engine/ itself)."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else "engine"


def check(root):
    problems = Problems()
    allowed, pairs = read_rules(root, problems)
    if allowed is None:
        return problems.lines
    game_edges = {}  # game class -> {included game class: (file, line)}

    for path in source_files(root):
        tree = path.split("/")[0]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read().splitlines()
        for number, line in enumerate(text, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            top = target.split("/")[0]
            if top not in TREES:
                problems.add(path, number, f'"{target}" is not a path from the top of the tree')
                continue
            if not os.path.isfile(os.path.join(root, target)):
                problems.add(path, number, f'"{target}" names no file')
                continue

            if is_private(target):
                own = engine_folder(target)
                mine = (tree == "engine" and engine_folder(path) == own) or path.startswith(f"tests/engine/{own}/")
                if not mine:
                    problems.add(path, number, f'"{target}" is private to engine/{own}')
                    continue

            if tree == "engine":
                if top != "engine":
                    problems.add(path, number, f'the engine includes "{target}" of {top}/')
                    continue
                src, dst = engine_folder(path), engine_folder(target)
                if src not in allowed:
                    problems.add(path, number, f"engine/{src} has no row in the table of docs/ARCHITECTURE.md")
                elif dst != src and dst not in allowed[src]:
                    problems.add(path, number, f'engine/{src} may not include engine/{dst} ("{target}")')
            elif tree == "game":
                if top in ("tests", "bench", "tools"):
                    problems.add(path, number, f'the game includes "{target}" of {top}/')
                    continue
                if top == "game":
                    src = path.split("/")[1] if path.count("/") > 1 else ""
                    if target.startswith("game/app/") and src not in ("app", ""):
                        problems.add(path, number, f'game/{src} may not include game/app ("{target}")')
                    if src:
                        a = os.path.splitext(path)[0][len("game/"):]
                        b = os.path.splitext(target)[0][len("game/"):]
                        if a != b:
                            game_edges.setdefault(a, {}).setdefault(b, (path, number))

    for a in sorted(game_edges):
        for b in sorted(game_edges[a]):
            if a < b and a in game_edges.get(b, {}):
                if frozenset((a, b)) in pairs:
                    continue
                where, line = game_edges[a][b]
                other, other_line = game_edges[b][a]
                problems.add(where, line, f"{a} and {b} include each other (also {other}:{other_line}); "
                             "break the pair, or list it in docs/ARCHITECTURE.md with its reason")
    for pair, line in sorted(pairs.items(), key=lambda p: p[1]):
        a, b = sorted(pair)
        if not (b in game_edges.get(a, {}) and a in game_edges.get(b, {})):
            problems.add("docs/ARCHITECTURE.md", line,
                         f"{a} and {b} no longer include each other: take the pair off the list")
    return problems.lines


def main():
    return run(__doc__, check, lambda n: f"{n} include(s) break the layering of docs/ARCHITECTURE.md")


if __name__ == "__main__":
    sys.exit(main())
