#!/usr/bin/env python3
"""The include checker on a small tree of its own: a unity batch whose second source uses a
header only the first one includes must fail, naming that source, and pass once the source
includes it; sources that only look alike are not compiled at all."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECKER = os.path.join(SOURCE_ROOT, "scripts", "check-includes.py")
COMPILER = shutil.which("c++") or shutil.which("clang++")

FILES = {
    "lib/Point.h": "#pragma once\nnamespace geo {\nstruct Point {\n    int x = 0;\n};\n"
                   "int Norm(const Point& p);\n} // namespace geo\n",
    "lib/First.cpp": '#include "lib/Point.h"\nint geo::Norm(const Point& p) { return p.x; }\n',
    # Uses geo::Point, included only by the batch's first source.
    "lib/Second.cpp": "int Twice(int x) { geo::Point p; p.x = x; return 2 * geo::Norm(p); }\n",
    # Declares and reaches a member named like the header's function: no suspect.
    "lib/Third.cpp": "struct Shape {\n    int Norm = 1;\n};\nint Area(Shape s) { return s.Norm; }\n",
}


class IncludeChecker(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.build = os.path.join(self.root, "build")
        for name, text in FILES.items():
            self.write(name, text)
        sources = [os.path.join(self.root, "lib", name)
                   for name in ("First.cpp", "Second.cpp", "Third.cpp")]
        unity = os.path.join(self.build, "Unity", "unity_0_cxx.cxx")
        self.write(unity, "".join('#include "%s"\n' % source for source in sources))
        command = [COMPILER, "-std=c++17", "-I" + self.root, "-o", "unity.o", "-c", unity]
        self.write(os.path.join(self.build, "compile_commands.json"),
                   json.dumps([{"directory": self.build, "arguments": command, "file": unity}]))

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def check(self):
        return subprocess.run([sys.executable, CHECKER, self.build, "--root", self.root,
                               "--jobs", "1"], capture_output=True, text=True)

    def test_the_batch_compiles_as_one(self):
        unity = os.path.join(self.build, "Unity", "unity_0_cxx.cxx")
        result = subprocess.run([COMPILER, "-std=c++17", "-I" + self.root, "-fsyntax-only",
                                 unity], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_source_that_leans_on_its_batch_fails(self):
        result = self.check()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("lib/Second.cpp", result.stderr)
        self.assertNotIn("lib/Third.cpp", result.stderr)

    def test_it_passes_once_the_source_includes_what_it_uses(self):
        self.write("lib/Second.cpp", '#include "lib/Point.h"\n' + FILES["lib/Second.cpp"])
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # No source is left to compile on its own: the look-alike member never was a suspect.
        self.assertIn(" 0 suspect", result.stdout)


if __name__ == "__main__":
    unittest.main()
