#!/usr/bin/env python3
"""Makes the test packages of this folder with two real zip writers: Python's zipfile and
Debian's `zip`. Contents follow simple formulas that the tests compute again
(tests/Common/BaseComponents/Zip/PackageFixtures.h). Run from anywhere; rewrites the files."""

import os
import shutil
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXED_TIME = (2008, 6, 1, 12, 0, 0)


def lines(count):
    return "".join("Line %d of the text\n" % i for i in range(count)).encode("ascii")


def pattern(size, seed):
    return bytes(((i * seed) + (i >> 5)) & 0xFF for i in range(size))


def add(archive, name, data, method):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = method
    info.external_attr = (0o40755 << 16) | 0x10 if name.endswith("/") else 0o644 << 16
    archive.writestr(info, data)


def make_zipfile_package(path):
    """Stored and deflated entries, a '\\' in a name, mixed case, folder entries for Docs
    only (Docs/ itself after its contents), empty entries, names starting with a dot, and
    100 bytes of other data in front of the zip."""
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w") as archive:
        add(archive, "Models\\Tank.MDL", pattern(300, 7), zipfile.ZIP_STORED)
        add(archive, "Docs/a.txt", lines(40), zipfile.ZIP_DEFLATED)
        add(archive, "Docs/b/", b"", zipfile.ZIP_STORED)
        add(archive, "Docs/b/c.txt", lines(3), zipfile.ZIP_DEFLATED)
        add(archive, "Textures/Big.BIN", pattern(100000, 13), zipfile.ZIP_DEFLATED)
        add(archive, "empty.txt", b"", zipfile.ZIP_STORED)
        add(archive, "EmptyDeflated.txt", b"", zipfile.ZIP_DEFLATED)
        add(archive, ".hidden", b"hidden", zipfile.ZIP_STORED)
        add(archive, "Docs/", b"", zipfile.ZIP_STORED)
        add(archive, "Docs/.keep", b"", zipfile.ZIP_DEFLATED)
    with open(temporary, "rb") as f:
        body = f.read()
    os.remove(temporary)
    prefix = bytes(range(100))  # no "PK" in it
    with open(path, "wb") as f:
        f.write(prefix + body)


def make_zip_tool_package(path):
    """Debian's zip over a folder tree: it stores folder entries itself (Maps/, Maps/Sub/)
    and keeps .TXT files stored (-n)."""
    tree = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(tree, "Maps", "Sub"))
        files = {
            "Maps/Level1.map": lines(500),
            "Maps/Readme.TXT": b"Read me first.\r\n",
            "Maps/Sub/x.bin": pattern(5000, 3),
        }
        for name, data in files.items():
            with open(os.path.join(tree, name), "wb") as f:
                f.write(data)
        stamp = "200806011200.00"
        for root, dirs, names in os.walk(tree):
            for name in dirs + names:
                subprocess.check_call(["touch", "-t", stamp, os.path.join(root, name)])
        if os.path.exists(path):
            os.remove(path)
        subprocess.check_call(["zip", "-q", "-r", "-X", "-n", ".TXT",
                               path, "Maps"], cwd=tree)
    finally:
        shutil.rmtree(tree)


if __name__ == "__main__":
    make_zipfile_package(os.path.join(HERE, "zipfile-writer.pack"))
    make_zip_tool_package(os.path.join(HERE, "zip-tool.pack"))
