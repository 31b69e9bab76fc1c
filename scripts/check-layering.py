#!/usr/bin/env python3
"""Checks that the libraries of the tree stack one way.

Reads the #include lines of every C++ file below the root and, when given, the link graph that
CMake writes at configure time (cmake/Hv3Layering.cmake), and fails when

- a file includes a file of a library its library may not use (LAYERS below);
- a library links a library it may not use, or the links of the project's targets form a cycle;
- the topic folders of one library (Common/BaseComponents/FileSystem, .../Lua ...) include each
  other in a cycle. Files directly in a library's folder are its front door and may meet any of
  its topics both ways; the rooms of ROOMS count as one topic;
- a C++ file lies in no folder of the table.

Usage: check-layering.py [--root DIR] [--link-graph FILE]
"""

import argparse
import os
import re
import sys

# The libraries, lowest first. A file belongs to the row of the longest folder that holds it; it
# may include files of its own row and of the rows it may use, which are always rows above it.
#
# Network holds the replay records, which need the base library alone; the mission reads the
# replayer's mode, so Network sits below Scripts. GUI builds on the renderer and describes its
# resources to editors through field descriptors (GameComponents); the application registers it.
LAYERS = [
    # name            folder                               may use
    ("Platform",       "Platform",                          []),
    ("BaseComponents", "Common/BaseComponents",             ["Platform"]),
    ("Engine",         "Common/Engine",                     ["Platform", "BaseComponents"]),
    ("Network",        "Common/Network",                    ["Platform", "BaseComponents"]),
    ("GameComponents", "Common/GameComponents",             ["Platform", "BaseComponents",
                                                             "Engine"]),
    ("GUI",            "Common/GUI",                        ["Platform", "BaseComponents",
                                                             "Engine", "GameComponents"]),
    ("GameObjects",    "Common/GameComponents/GameObjects", ["Platform", "BaseComponents",
                                                             "Engine", "GameComponents"]),
    ("Scripts",        "Common/GameComponents/Scripts",     ["Platform", "BaseComponents",
                                                             "Engine", "Network",
                                                             "GameComponents", "GameObjects"]),
    ("Applications",   "Applications",                      ["Platform", "BaseComponents",
                                                             "Engine", "Network",
                                                             "GameComponents", "GUI",
                                                             "GameObjects", "Scripts"]),
    # Helpers every test program may use, and the tests that run the built tool.
    ("TestSupport",    "tests/Support",                     []),
    ("EndToEnd",       "tests/e2e",                         ["TestSupport"]),
    # The readers of every input format, for the malformed-input test and the fuzzers.
    ("MalformedInputs", "tests/malformed",                  ["Platform", "BaseComponents",
                                                             "Engine", "Network",
                                                             "GameComponents", "GUI",
                                                             "GameObjects", "Scripts",
                                                             "Applications", "TestSupport"]),
    ("Fuzz",           "tests/fuzz",                        ["MalformedInputs", "TestSupport"]),
    # The battle soak: missions of every unit kind played through the mission tests' world.
    ("Soak",           "tests/soak",                        ["Platform", "BaseComponents",
                                                             "Engine", "Network",
                                                             "GameComponents", "GameObjects",
                                                             "Scripts", "TestSupport"]),
    # The report every benchmark program prints its ratios through, in a process whose heap
    # is kept as the tool keeps it.
    ("BenchmarkSupport", "benchmarks/Support",                  ["Platform"]),
]

# Topic folders of one library that form one topic for the cycle check: the kinds of the object
# world act on each other both ways (a unit boards a house, a house's garrison are units, a
# detonation alarms units), so the rooms they are sorted into may include each other. A cycle
# between them and another topic (the descs, the orders) is still a fault.
ROOMS = {
    "Common/GameComponents/GameObjects": ["Units", "UnitKinds", "World"],
}

# Trees that mirror the libraries' folders (tests/Common/BaseComponents/... tests
# Common/BaseComponents/...): a file there belongs to the row of the folder it mirrors and may
# also use the test and benchmark helpers; a benchmark may also make the data trees the tests of
# the built tool make, to time the tool on them.
MIRRORS = ["tests", "benchmarks"]
MIRROR_EXTRA = {"tests": ["TestSupport", "BenchmarkSupport"],
                "benchmarks": ["TestSupport", "BenchmarkSupport", "EndToEnd"]}

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Table:
    def __init__(self, layers):
        self.allowed = {}
        self.folders = []
        for name, folder, uses in layers:
            for used in uses:
                if used not in self.allowed:
                    raise ValueError(f"{name} may use {used}, which is not a row above it")
            self.allowed[name] = set(uses)
            self.folders.append((folder, name))
        # Longest folder first, so a library inside another's folder wins.
        self.folders.sort(key=lambda entry: -len(entry[0]))

    def _row(self, path):
        for folder, name in self.folders:
            if path == folder or path.startswith(folder + "/"):
                return name, folder
        return None, None

    def row_of_folder(self, folder):
        """The row of a target defined in the folder, or None (tests, benchmarks, the root)."""
        return self._row(folder)[0]

    def place(self, path):
        """(row, topic folder or None for mirrored files, extra rows it may use)."""
        name, folder = self._row(path)
        if name:
            rest = path[len(folder) + 1:].split("/")
            topic = folder + "/" + rest[0] if len(rest) > 1 else folder
            rooms = ROOMS.get(folder, [])
            if len(rest) > 1 and rest[0] in rooms:
                topic = folder + "/{" + ",".join(rooms) + "}"
            return name, topic, set()
        top, _, inner = path.partition("/")
        if top in MIRRORS:
            name, _ = self._row(inner)
            if name:
                return name, None, set(MIRROR_EXTRA[top])
        return None, None, set()

    def is_front_door(self, topic):
        return any(topic == folder for folder, _ in self.folders)


def source_files(root):
    for directory, subdirectories, files in os.walk(root):
        # Build trees and hidden folders hold no sources of ours.
        subdirectories[:] = sorted(
            d for d in subdirectories
            if not d.startswith(".") and not d.startswith("build")
            and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt")))
        for file in sorted(files):
            if file.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, file), root).replace(os.sep, "/")


def resolve(root, including, form, name):
    """The tree path an include names, or None for a file outside the tree."""
    candidates = []
    if form == '"':
        candidates.append(os.path.join(os.path.dirname(including), name))
    candidates += [name, os.path.join("tests", name)]
    for candidate in candidates:
        path = os.path.normpath(candidate).replace(os.sep, "/")
        if not path.startswith("../") and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def find_cycle(edges):
    """One cycle of the graph {node: {node: example}} as a list of nodes, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for target in sorted(edges.get(node, {})):
            if state.get(target) == "open":
                return stack[stack.index(target):] + [target]
            if target not in state:
                cycle = visit(target)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def check_includes(root, table):
    problems = []
    topics = {}
    for path in source_files(root):
        row, topic, extra = table.place(path)
        if row is None:
            problems.append(f"{path}: lies in no folder of the layering table "
                            "(scripts/check-layering.py)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as file:
            for number, line in enumerate(file, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(1), match.group(2))
                if target is None:
                    continue
                target_row, target_topic, _ = table.place(target)
                if target_row is None:
                    continue
                if target_row != row and target_row not in table.allowed[row] | extra:
                    problems.append(f"{path}:{number}: {row} includes {target} "
                                    f"({target_row}) against the stack")
                if (topic and target_topic and topic != target_topic and target_row == row
                        and not table.is_front_door(topic)
                        and not table.is_front_door(target_topic)):
                    topics.setdefault(topic, {}).setdefault(target_topic, f"{path}:{number}")
    cycle = find_cycle(topics)
    if cycle:
        steps = [f"{a} -> {b} ({topics[a][b]})" for a, b in zip(cycle, cycle[1:])]
        problems.append("topic folders include each other in a cycle: " + "; ".join(steps))
    return problems


def read_link_graph(file):
    """{target: (folder, [linked names])} from the file CMake wrote."""
    graph = {}
    with open(file, encoding="utf-8") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3:
                continue
            target, folder, links = fields
            names = [re.sub(r"^\$<LINK_ONLY:(.*)>$", r"\1", link)
                     for link in links.split(";") if link]
            graph[target] = (folder, names)
    return graph


def check_links(graph, table):
    problems = []
    edges = {}
    for target, (folder, links) in sorted(graph.items()):
        row = table.row_of_folder(folder)
        for link in links:
            if link not in graph:
                continue  # a third-party library
            edges.setdefault(target, {})[link] = f"{target} links {link}"
            link_row = table.row_of_folder(graph[link][0])
            if row and link_row and link_row != row and link_row not in table.allowed[row]:
                problems.append(f"target {target} ({row}) links {link} ({link_row}) "
                                "against the stack")
    cycle = find_cycle(edges)
    if cycle:
        problems.append("targets link each other in a cycle: " + " -> ".join(cycle))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--link-graph", help="the file cmake/Hv3Layering.cmake writes")
    arguments = parser.parse_args()

    table = Table(LAYERS)
    problems = check_includes(os.path.abspath(arguments.root), table)
    if arguments.link_graph:
        problems += check_links(read_link_graph(arguments.link_graph), table)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} layering problem(s)", file=sys.stderr)
        return 1
    print("layering: every include and link goes down the stack")
    return 0


if __name__ == "__main__":
    sys.exit(main())
