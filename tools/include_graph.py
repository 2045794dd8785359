#!/usr/bin/python3
"""The include graph of the tree by folder, from the #include "..." lines of every .h and .cpp.

Each folder directly under kit/ and src/ is a node, and gui/ is one node; src/main.cpp is a node
of its own. An include is resolved as the compiler would find it: beside the including file
first, then below the include roots (every include/ folder, src/, gui/src and data/). Includes
that resolve to no file of the tree (system and generated headers) and files outside the nodes
(tests/support, bench/, fuzz/) are left out.

    /usr/bin/python3 tools/include_graph.py [--root DIR] [--verbose]
        Prints the edges between folders; exits 1 when folders include each other in a cycle
        and names the cycle with the includes that make it.

    /usr/bin/python3 tools/include_graph.py --rooms [--shared PATH]... [--root DIR]
        The rooms of the window (src/app/shell, library, preview, windows) as nodes: prints the
        edges between rooms and exits 1 when a room includes a header of another room that it
        may not: a room may include its own files, the shell's state (shell/app_state.h) and the
        shared place (--shared: a header or folder below src/app, repeatable); the shell, which
        composes the rooms, may also include each room's one front header, except in its state,
        which every room includes. The shared place, below every room, includes no room's files.
"""

import argparse
import collections
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp"}
ROOMS = ("shell", "library", "preview", "windows")
SHELL_STATE = "src/app/shell/app_state.h"
ROOM_FRONT = {
    "library": "src/app/library/library_view.h",
    "preview": "src/app/preview/preview_panel.h",
    "windows": "src/app/windows/windows.h",
}


def source_files(root):
    for top in ("kit", "gui", "src"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path


def include_roots(root):
    roots = [p for top in ("kit", "gui", "src", "tests") for p in (root / top).rglob("include")
             if p.is_dir()]
    return sorted(roots) + [root / "src", root / "gui" / "src", root / "data"]


def folder_of(rel, rooms):
    """The node of a file (a path relative to the root), or None outside the nodes."""
    parts = rel.parts
    if parts[0] == "gui":
        return "gui"
    if parts[0] == "kit" and len(parts) > 2:
        return f"kit/{parts[1]}"
    if parts[0] == "src":
        if len(parts) == 2:
            return rel.as_posix()  # src/main.cpp
        if rooms and parts[1] == "app" and len(parts) > 3 and parts[2] in ROOMS:
            return f"src/app/{parts[2]}"
        return f"src/{parts[1]}"
    return None


class Graph:
    def __init__(self, root, rooms):
        self.root = root
        self.rooms = rooms
        self.roots = include_roots(root)
        self.unresolved = []
        self.ambiguous = []
        # (from node, to node) -> list of (including file, included file), both relative.
        self.edges = collections.defaultdict(list)
        for path in source_files(root):
            rel = path.relative_to(root)
            node = folder_of(rel, rooms)
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = self.resolve(path, match.group(1), f"{rel}:{number}")
                if target is None:
                    continue
                to = folder_of(target, rooms)
                if to is not None and to != node:
                    self.edges[(node, to)].append((rel.as_posix(), target.as_posix()))

    def resolve(self, including, name, where):
        beside = including.parent / name
        if beside.is_file():
            return beside.resolve().relative_to(self.root)
        found = sorted({(r / name).resolve() for r in self.roots if (r / name).is_file()})
        if not found:
            self.unresolved.append(f"{where}: {name}")
            return None
        if len(found) > 1:
            self.ambiguous.append(f"{where}: {name} -> " +
                                  ", ".join(str(f.relative_to(self.root)) for f in found))
        return found[0].relative_to(self.root)

    def nodes(self):
        return sorted({n for edge in self.edges for n in edge})

    def successors(self, skip=lambda edge: False):
        succ = collections.defaultdict(set)
        for edge in self.edges:
            if not skip(edge):
                succ[edge[0]].add(edge[1])
        return succ


def cycles(nodes, succ):
    """One shortest cycle through each strongly connected component of more than one node."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def connect(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(succ[v]):
            if w not in index:
                connect(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in nodes:
        if v not in index:
            connect(v)

    found = []
    for component in sorted(components):
        members = set(component)
        start = component[0]
        # Breadth-first from the start back to itself, inside the component.
        previous = {start: None}
        queue = collections.deque([start])
        path = None
        while queue and path is None:
            v = queue.popleft()
            for w in sorted(succ[v] & members):
                if w == start:
                    path = [v]
                    while previous[path[-1]] is not None:
                        path.append(previous[path[-1]])
                    path.reverse()
                    break
                if w not in previous:
                    previous[w] = v
                    queue.append(w)
        found.append((component, path + [start]))
    return found


def print_edges(graph, verbose, skip=lambda edge: False):
    for edge in sorted(graph.edges):
        if skip(edge):
            continue
        lines = graph.edges[edge]
        print(f"{edge[0]} -> {edge[1]}  ({len(lines)} include{'s' if len(lines) != 1 else ''})")
        if verbose:
            for including, included in lines:
                print(f"    {including}: {included}")


def print_cycles(graph, found, succ, shown=lambda node, including, included: True):
    """Each cycle, then every edge between the folders it knots together, with its includes."""
    for component, path in found:
        print(f"cycle: {' -> '.join(path)}")
        members = set(component)
        for a in component:
            for b in sorted(succ[a] & members):
                print(f"  {a} -> {b}")
                for including, included in graph.edges[(a, b)]:
                    if shown(a, including, included):
                        print(f"    {including}: {included}")


def folder_mode(graph, verbose):
    print("include graph by folder:")
    print_edges(graph, verbose)
    succ = graph.successors()
    found = cycles(graph.nodes(), succ)
    report_resolution(graph, verbose)
    if found:
        print_cycles(graph, found, succ)
        print(f"FAILED: {len(found)} include cycle{'s' if len(found) != 1 else ''} between folders")
        return 1
    print(f"no cycle between the {len(graph.nodes())} folders (src/main.cpp counted as one)")
    return 0


def room_of(node):
    prefix = "src/app/"
    if node.startswith(prefix) and node[len(prefix):] in ROOMS:
        return node[len(prefix):]
    return None


def rooms_mode(graph, shared, verbose):
    def is_shared(path):
        return any(path == s or path.startswith(s.rstrip("/") + "/") for s in shared)

    def allowed(room, including, included):
        if included == SHELL_STATE or is_shared(included):
            return True
        # A front header included by the shell's state would come back to the room through it.
        return room == "shell" and including != SHELL_STATE and included in ROOM_FRONT.values()

    def between_rooms(edge):
        return room_of(edge[0]) is not None and room_of(edge[1]) is not None

    print("include graph between the rooms of src/app:")
    print_edges(graph, True, skip=lambda edge: not between_rooms(edge))
    breaches = []
    for edge in sorted(graph.edges):
        if between_rooms(edge):
            room = room_of(edge[0])
            breaches += [(i, h) for i, h in graph.edges[edge] if not allowed(room, i, h)]
        elif room_of(edge[1]) is not None:
            breaches += [(i, h) for i, h in graph.edges[edge] if is_shared(i) and not is_shared(h)]
    for including, included in breaches:
        print(f"not allowed: {including} includes {included}")

    # The allowed edges left out, no room may depend on another in a cycle.
    def only_breaches(edge):
        if not between_rooms(edge):
            return True
        room = room_of(edge[0])
        return all(allowed(room, i, h) for i, h in graph.edges[edge])

    nodes = [n for n in graph.nodes() if room_of(n)]
    succ = graph.successors(skip=only_breaches)
    found = cycles(nodes, succ)
    if found:
        print_cycles(graph, found, succ,
                     lambda node, including, included: not allowed(room_of(node), including,
                                                                   included))
    report_resolution(graph, verbose)
    if breaches or found:
        print(f"FAILED: {len(breaches)} include{'s' if len(breaches) != 1 else ''} of another "
              f"room's headers, {len(found)} cycle{'s' if len(found) != 1 else ''} between rooms")
        return 1
    print("every room includes only its own files, the shell's state and the shared place; "
          "the shared place includes no room's files")
    return 0


def report_resolution(graph, verbose):
    for line in graph.ambiguous:
        print(f"ambiguous (the first is taken): {line}")
    if verbose:
        for line in graph.unresolved:
            print(f"outside the tree: {line}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--rooms", action="store_true",
                        help="check the rooms of src/app instead of the folders")
    parser.add_argument("--shared", action="append", default=[],
                        help="with --rooms: a header or folder below src/app that every room "
                             "may include (repeatable)")
    parser.add_argument("--verbose", action="store_true",
                        help="list the includes behind each edge and those outside the tree")
    args = parser.parse_args()
    root = args.root.resolve()
    graph = Graph(root, rooms=args.rooms)
    if args.rooms:
        shared = [("src/app/" + s.removeprefix("src/app/")) for s in args.shared]
        return rooms_mode(graph, shared, args.verbose)
    return folder_mode(graph, args.verbose)


if __name__ == "__main__":
    sys.exit(main())
