#!/usr/bin/env python3
"""The layering checker on copies of the tree's C++ files with faults planted in them."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECKER = os.path.join(SOURCE_ROOT, "scripts", "check-layering.py")

# The link graph as CMake writes it for a tree that stacks properly.
GOOD_LINKS = """\
Platform\tPlatform\tThreads::Threads
BaseComponents\tCommon/BaseComponents\tPlatform;Loki::Loki
Engine\tCommon/Engine\tBaseComponents
GameComponents\tCommon/GameComponents\tEngine;BaseComponents
GameObjects\tCommon/GameComponents/GameObjects\tGameComponents
Scripts\tCommon/GameComponents/Scripts\tGameObjects;GameComponents
Applications\tApplications\tScripts;GameObjects
HV3Console\tApplications\tApplications
GameObjectsTests\ttests\tGameObjects;GTest::gtest
"""

# Each case plants files (appended to an existing file, or made) and optionally replaces the
# link graph; the checker must answer with the exit code and name the fault.
CASES = [
    {
        "name": "the tree as it is",
        "expect": 0,
    },
    {
        "name": "an upward include",
        "append": {"Common/BaseComponents/Lua/Lua.cpp":
                   '#include "Common/GameComponents/Descs/DescManager.h"\n'},
        "expect": 1,
        "message": "Common/BaseComponents/Lua/Lua.cpp:",
        "also": "BaseComponents includes Common/GameComponents/Descs/DescManager.h "
                "(GameComponents) against the stack",
    },
    {
        "name": "a sideways include between libraries of one level",
        "make": {"Common/Network/NetReplayer.h": "#pragma once\n"},
        "append": {"Common/Engine/Renderer.h": '#include "Common/Network/NetReplayer.h"\n'},
        "expect": 1,
        "message": "Engine includes Common/Network/NetReplayer.h (Network) against the stack",
    },
    {
        "name": "a new library used from above",
        "make": {"Common/Network/NetReplayer.h":
                 '#pragma once\n#include "Common/BaseComponents/Common/Exception.h"\n',
                 "Common/GUI/Window.h":
                 '#pragma once\n#include "Common/GameComponents/Descs/BasicDesc.h"\n'},
        "append": {"Common/GameComponents/Scripts/Mission.cpp":
                   '#include "Common/Network/NetReplayer.h"\n',
                   "Applications/ConsoleApplication.cpp": '#include "Common/GUI/Window.h"\n'},
        "expect": 0,
    },
    {
        "name": "topic folders of one library in a cycle",
        "append": {"Common/BaseComponents/Common/IniFile.cpp":
                   '#include "Common/BaseComponents/FileSystem/PolyPath.h"\n'},
        "expect": 1,
        "message": "topic folders include each other in a cycle: "
                   "Common/BaseComponents/Common -> Common/BaseComponents/FileSystem "
                   "(Common/BaseComponents/Common/IniFile.cpp:",
    },
    {
        "name": "the rooms of the object world include each other",
        "append": {"Common/GameComponents/GameObjects/World/House.cpp":
                   '#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"\n',
                   "Common/GameComponents/GameObjects/Units/Unit.cpp":
                   '#include "Common/GameComponents/GameObjects/World/House.h"\n'},
        "expect": 0,
    },
    {
        "name": "a room and another topic of its library in a cycle",
        "append": {"Common/GameComponents/GameObjects/Descs/TankDesc.cpp":
                   '#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"\n'},
        "expect": 1,
        "message": "topic folders include each other in a cycle: ",
        "also": "Common/GameComponents/GameObjects/{Units,UnitKinds,World}",
    },
    {
        "name": "a library's front door meets its topics both ways",
        "make": {"Common/Engine/Textures/Texture.h":
                 '#pragma once\n#include "Common/Engine/Renderer.h"\n'},
        "append": {"Common/Engine/Renderer.h": '#include "Common/Engine/Textures/Texture.h"\n'},
        "expect": 0,
    },
    {
        "name": "an include in a comment",
        "append": {"Common/BaseComponents/Lua/Lua.cpp":
                   '// #include "Common/GameComponents/Descs/DescManager.h"\n'},
        "expect": 0,
    },
    {
        "name": "a test including a higher library than the one it tests",
        "append": {"tests/Common/BaseComponents/Lua/LuaTest.cpp":
                   '#include "Common/GameComponents/Scripts/Mission.h"\n'},
        "expect": 1,
        "message": "tests/Common/BaseComponents/Lua/LuaTest.cpp:",
    },
    {
        "name": "a folder outside the table",
        "make": {"Tools/Convert.cpp": "int main() { return 0; }\n"},
        "expect": 1,
        "message": "Tools/Convert.cpp: lies in no folder of the layering table",
    },
    {
        "name": "links that go down the stack",
        "links": GOOD_LINKS,
        "expect": 0,
    },
    {
        "name": "an upward link",
        "links": GOOD_LINKS + "Engine2\tCommon/Engine\tGameObjects\n",
        "expect": 1,
        "message": "target Engine2 (Engine) links GameObjects (GameObjects) against the stack",
    },
    {
        "name": "a link cycle",
        "links": GOOD_LINKS.replace("GameObjects\tCommon/GameComponents/GameObjects\tGameComponents",
                                    "GameObjects\tCommon/GameComponents/GameObjects\t"
                                    "GameComponents;Scripts"),
        "expect": 1,
        "message": "targets link each other in a cycle: GameObjects -> Scripts -> GameObjects",
    },
]


def copy_sources(destination):
    """The tree's C++ files, without build trees."""
    for directory, subdirectories, files in os.walk(SOURCE_ROOT):
        subdirectories[:] = [
            d for d in subdirectories
            if not d.startswith(".") and not d.startswith("build")
            and not os.path.exists(os.path.join(directory, d, "CMakeCache.txt"))]
        for file in files:
            if file.endswith((".h", ".cpp")):
                source = os.path.join(directory, file)
                target = os.path.join(destination, os.path.relpath(source, SOURCE_ROOT))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(source, target)


class CheckLayering(unittest.TestCase):
    def test_cases(self):
        # One copy of the tree; each case plants its files and takes them out again.
        with tempfile.TemporaryDirectory() as scratch:
            tree = os.path.join(scratch, "tree")
            copy_sources(tree)
            for case in CASES:
                with self.subTest(case["name"]):
                    planted = self.plant(case, tree)
                    try:
                        self.run_case(case, tree, scratch)
                    finally:
                        for path, text in planted.items():
                            if text is None:
                                os.remove(path)
                            else:
                                with open(path, "w", encoding="utf-8") as file:
                                    file.write(text)

    def plant(self, case, tree):
        """Plants the case's files; answers what each planted path held before (None: new)."""
        planted = {}
        for path, text in case.get("make", {}).items():
            full = os.path.join(tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            if os.path.isfile(full):
                with open(full, encoding="utf-8") as file:
                    planted[full] = file.read()
            else:
                planted[full] = None
            with open(full, "w", encoding="utf-8") as file:
                file.write(text)
        for path, text in case.get("append", {}).items():
            full = os.path.join(tree, path)
            self.assertTrue(os.path.isfile(full), path)
            with open(full, encoding="utf-8") as file:
                planted.setdefault(full, file.read())
            with open(full, "a", encoding="utf-8") as file:
                file.write(text)
        return planted

    def run_case(self, case, tree, scratch):
        command = [sys.executable, CHECKER, "--root", tree]
        if "links" in case:
            graph = os.path.join(scratch, "link-graph.txt")
            with open(graph, "w", encoding="utf-8") as file:
                file.write(case["links"])
            command += ["--link-graph", graph]
        result = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(case["expect"], result.returncode, result.stderr)
        for key in ("message", "also"):
            if key in case:
                self.assertIn(case[key], result.stderr)


if __name__ == "__main__":
    unittest.main()
