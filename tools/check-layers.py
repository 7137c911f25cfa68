#!/usr/bin/env python3
"""Fails when an #include in src/ runs from a lower layer up to a higher one.

Each folder of src/ sits in one row; a file may include its own folder, any folder of a lower row, and folders of
its own row as long as the folders of that row never include each other in a loop.
"""
import pathlib
import re
import sys

ROWS = [
    ["core"],
    ["engine"],
    ["state"],
    ["diagnostics", "ai", "patches", "render", "match", "midi"],
    ["instrument"],
    ["ui"],
    ["editor", "chat", "visualizers"],
    ["app", "plugin"],
]
ROW_OF = {folder: index for index, row in enumerate(ROWS) for folder in row}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def find_cycle(edges):
    """Returns one loop among same-row folders as a list, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        for target in sorted(edges.get(node, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target, path + [target])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    problems = []
    same_row_edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in ROW_OF:
            problems.append(f"{path.relative_to(src)}: folder '{folder}' has no layer")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if target == folder or target not in ROW_OF and not (src / target).is_dir():
                continue
            if target not in ROW_OF:
                problems.append(f"{path.relative_to(src)}: includes folder '{target}', which has no layer")
            elif ROW_OF[target] > ROW_OF[folder]:
                problems.append(f"{path.relative_to(src)}: '{folder}' includes '{target}', a higher layer")
            elif ROW_OF[target] == ROW_OF[folder]:
                same_row_edges.setdefault(folder, set()).add(target)
    cycle = find_cycle(same_row_edges)
    if cycle:
        problems.append("folders include each other in a loop: " + " -> ".join(cycle))
    for problem in problems:
        print(problem)
    if problems:
        print(f"layer check: {len(problems)} problem(s)")
        return 1
    print("layer check: every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
