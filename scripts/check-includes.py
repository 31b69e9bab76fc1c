#!/usr/bin/env python3
"""Finds sources that compile in their unity batch only because a file before them in the batch
included what they use.

The builds compile sources in batches (a unity build): a source that uses a name of a header it
does not include still compiles when an earlier source of its batch included that header, and
fails once the batches change (a file added or moved) or in a build without batches. Compiling
every source on its own costs as much as the build itself, so the check compiles only the
suspects: sources that use a name defined at file level in a header (or an earlier source) that
their batch sees and they do not. Each suspect is compiled on its own with the command of its
batch (the same flags and precompiled header), syntax only; a failure names the source.

The build folder must be configured with CMAKE_EXPORT_COMPILE_COMMANDS and built (the batches'
precompiled headers are used).

With --all every batched source is compiled on its own, and with --no-pch without the
precompiled header too: what a build without batches and precompiled headers compiles (slow).

Usage: check-includes.py BUILD_DIR [--jobs N] [--all] [--no-pch] [--root DIR]
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
# Comments, string and character literals: no names in them count.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                   re.DOTALL)
# A name used on its own: not a member reached through an object ("a.b", "a->b").
WORD = re.compile(r'(?<![\w.>])(?<!->)\s*([A-Za-z_]\w*)')
# Names a file defines at file level (the tree's namespaces are not indented): types, aliases,
# functions, variables and macros. A forward declaration ("class X;") defines nothing.
DEFINITIONS = [
    re.compile(r'^(?:template\s*<[^\n]*>\s*)?(?:class|struct|union|enum(?:\s+class)?)\s+'
               r'(?:\[\[\w+\]\]\s+)?([A-Za-z_]\w*)(?!\w)(?=[^;]*?[{:])', re.MULTILINE),
    re.compile(r'^\s*using\s+([A-Za-z_]\w*)\s*=', re.MULTILINE),
    re.compile(r'^typedef\b[^;]*?\b([A-Za-z_]\w*)\s*;', re.MULTILINE),
    re.compile(r'^(?!return\b|else\b|case\b)(?:[A-Za-z_][\w:<>,\*&\[\] ]*[\s\*&>])?'
               r'(?<!::)([A-Za-z_]\w*)\s*\(', re.MULTILINE),
    re.compile(r'^(?:inline\s+|static\s+|extern\s+)*(?:constexpr|const)\s+[\w:<>,\*& ]+?'
               r'\b([A-Za-z_]\w*)\s*(?:=|;|\{|\[)', re.MULTILINE),
    re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)', re.MULTILINE),
]
# Variables and members a source declares at any depth ("int count = 0;", "Shape shape;").
DECLARATIONS = re.compile(r'^[ \t]*(?!return\b|throw\b|else\b|case\b|delete\b|goto\b)'
                          r'(?:[A-Za-z_][\w:<>,]*[ \t\*&]+)+([A-Za-z_]\w*)\s*(?:=|;|\{|\[)',
                          re.MULTILINE)
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'decltype', 'alignof', 'catch',
            'static_assert', 'namespace', 'operator', 'template', 'defined'}


class Tree:
    """The project's files, read once: their quoted includes and the names they define."""

    def __init__(self, root, build):
        self.root = os.path.realpath(root)
        self.build = os.path.realpath(build)
        self.raw = {}
        self.texts = {}
        self.included = {}
        self.closures = {}
        self.names = {}
        self.index = None

    def inside(self, path):
        """Whether the file is the project's own (not a system header, not a generated file)."""
        return path.startswith(self.root + os.sep) and not path.startswith(self.build + os.sep)

    def source(self, path):
        if path not in self.raw:
            with open(path, encoding='utf-8', errors='replace') as f:
                self.raw[path] = f.read()
        return self.raw[path]

    def text(self, path):
        """The file without comments and literals."""
        if path not in self.texts:
            self.texts[path] = NOISE.sub(' ', self.source(path))
        return self.texts[path]

    def includes(self, path, dirs):
        """The project files the file includes, found as the compiler finds them."""
        key = (path, dirs)
        if key not in self.included:
            found = []
            for name in INCLUDE.findall(self.source(path)):
                for base in (os.path.dirname(path),) + dirs:
                    candidate = os.path.normpath(os.path.join(base, name))
                    if os.path.isfile(candidate):
                        if self.inside(candidate):
                            found.append(candidate)
                        break
            self.included[key] = found
        return self.included[key]

    def closure(self, path, dirs):
        """The project headers a file sees when compiled on its own."""
        key = (path, dirs)
        if key not in self.closures:
            seen = set()
            stack = [path]
            while stack:
                for header in self.includes(stack.pop(), dirs):
                    if header not in seen:
                        seen.add(header)
                        stack.append(header)
            self.closures[key] = frozenset(seen)
        return self.closures[key]

    def defined(self, path):
        if path not in self.names:
            names = set()
            for pattern in DEFINITIONS:
                names.update(pattern.findall(self.text(path)))
            self.names[path] = names - KEYWORDS
        return self.names[path]

    def holders(self, name):
        """The files read so far that define the name."""
        if self.index is None:
            self.index = {}
            for path in list(self.raw):
                for defined in self.defined(path):
                    self.index.setdefault(defined, set()).add(path)
        return self.index.get(name, set())

    def used(self, path):
        """The names a source uses, less those it defines itself at any depth (members too)."""
        text = self.text(path)
        own = set(DECLARATIONS.findall(text))
        for pattern in DEFINITIONS:
            own.update(pattern.findall(re.sub(r'(?m)^[ \t]+', '', text)))
        return set(WORD.findall(text)) - own


def include_dirs(arguments, directory):
    dirs = []
    for i, argument in enumerate(arguments):
        if argument in ('-I', '-isystem') and i + 1 < len(arguments):
            value = arguments[i + 1]
        elif argument.startswith('-I') and len(argument) > 2:
            value = argument[2:]
        else:
            continue
        dirs.append(os.path.realpath(os.path.join(directory, value)))
    return dirs


def batches(build):
    """(compile command, unity file, its sources in order) for every batch of the build."""
    with open(os.path.join(build, 'compile_commands.json')) as f:
        commands = json.load(f)
    for entry in commands:
        unity = entry['file']
        if '/Unity/unity_' not in unity:
            continue
        with open(unity) as f:
            sources = [os.path.realpath(name) for name in INCLUDE.findall(f.read())]
        arguments = entry.get('arguments') or shlex.split(entry['command'])
        yield entry['directory'], arguments, unity, sources


def suspects(tree, build, everything):
    # Every closure first: the index of names covers every header any batch reads.
    work = []
    for directory, arguments, unity, sources in batches(build):
        dirs = tuple(include_dirs(arguments, directory))
        work.append((directory, arguments, unity, [(s, tree.closure(s, dirs)) for s in sources]))
    for directory, arguments, unity, sources in work:
        seen_by_batch = set()
        for source, own in sources:
            if everything or lends(tree, source, own, seen_by_batch - own):
                yield directory, arguments, unity, source
            seen_by_batch |= own


def lends(tree, source, own, extra):
    """Whether a header the batch sees but the source does not defines a name the source uses,
    which none of the source's own headers defines."""
    if not extra:
        return False
    for name in tree.used(source):
        holders = tree.holders(name)
        if holders & extra and not holders & own:
            return True
    return False


def without_precompiled_header(arguments):
    """The command without the target's precompiled header (clang's and gcc's forms)."""
    out = []
    i = 0
    while i < len(arguments):
        if arguments[i:i + 2] == ['-Xclang', '-include-pch'] or \
                (arguments[i:i + 2] == ['-Xclang', '-include'] and
                 arguments[i + 3:i + 4] and arguments[i + 3].endswith('cmake_pch.hxx')):
            i += 4
        elif arguments[i] == '-include' and arguments[i + 1].endswith('cmake_pch.hxx'):
            i += 2
        elif arguments[i] == '-Winvalid-pch':
            i += 1
        else:
            out.append(arguments[i])
            i += 1
    return out


def compile_alone(job, no_pch):
    directory, arguments, unity, source = job
    if no_pch:
        arguments = without_precompiled_header(arguments)
    command = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument == '-o':
            skip = True
            continue
        command.append(source if argument == unity else argument)
    command.append('-fsyntax-only')
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return source, result.returncode, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('build')
    parser.add_argument('--jobs', type=int, default=os.cpu_count())
    parser.add_argument('--all', action='store_true',
                        help='compile every batched source on its own, not only the suspects')
    parser.add_argument('--root', default=os.path.join(os.path.dirname(__file__), '..'),
                        help='the source tree (default: the one holding this script)')
    parser.add_argument('--no-pch', action='store_true',
                        help='without the precompiled headers, as a build without them compiles')
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    tree = Tree(root, args.build)
    jobs = list(suspects(tree, args.build, args.all))
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for source, status, errors in pool.map(lambda job: compile_alone(job, args.no_pch), jobs):
            if status != 0:
                failed.append(source)
                sys.stderr.write(errors)
    name = os.path.relpath
    if failed:
        sys.stderr.write('These sources do not compile on their own; include what they use:\n')
        for source in sorted(failed):
            sys.stderr.write('  %s\n' % name(source, root))
        return 1
    print('check-includes: %d suspect sources compile on their own' % len(jobs))
    return 0


if __name__ == '__main__':
    sys.exit(main())
