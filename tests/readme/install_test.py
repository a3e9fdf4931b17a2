#!/usr/bin/env python3
"""cmake --install of this build into a fresh folder: the three programs, and nothing else,
in its bin/, each one answering --help there.

Usage: install_test.py CMAKE BUILD_FOLDER
"""
import pathlib
import subprocess
import sys
import tempfile

PROGRAMS = ("tavorin", "tavorin-lab", "tavorin-prep")


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="tavorin-install-") as folder:
        result = subprocess.run([cmake, "--install", build, "--prefix", folder],
                                capture_output=True, text=True)
        if result.returncode != 0 or result.stderr:
            print("cmake --install failed:", result.stderr)
            return 1
        installed = sorted(str(p.relative_to(folder)) for p in pathlib.Path(folder).rglob("*")
                           if p.is_file())
        expected = sorted("bin/" + name for name in PROGRAMS)
        if installed != expected:
            print("installed", installed, "expected", expected)
            return 1
        for name in PROGRAMS:
            run = subprocess.run([str(pathlib.Path(folder) / "bin" / name), "--help"],
                                 capture_output=True, text=True, timeout=30)
            if run.returncode != 0 or not run.stdout.startswith("Uso: " + name):
                print(name, "--help: exit", run.returncode, "output", run.stdout[:200])
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
