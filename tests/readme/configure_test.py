#!/usr/bin/env python3
"""The programs configure on a machine without GoogleTest or Google Benchmark.

CMake is told that neither package exists (CMAKE_DISABLE_FIND_PACKAGE_<name>). The default
configuration, the README's run command, must then succeed; asking for the tests must fail,
which shows that the packages were really out of reach.

Usage: configure_test.py SOURCE_ROOT
"""
import subprocess
import sys
import tempfile
import unittest

ROOT = None
WITHOUT = ["-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON",
           "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"]


def configure(*options):
    with tempfile.TemporaryDirectory(prefix="tavorin-configure-") as build:
        result = subprocess.run(["cmake", "-S", ROOT, "-B", build] + WITHOUT + list(options),
                                capture_output=True, timeout=300)
    return result.returncode, result.stdout.decode() + result.stderr.decode()


class WithoutTestLibraries(unittest.TestCase):
    def test_default_configuration_needs_neither(self):
        code, text = configure()
        self.assertEqual(code, 0, text[-2000:])

    def test_benchmarks_asked_for_are_left_out_without_the_library(self):
        code, text = configure("-DTAVORIN_BENCHMARKS=ON")
        self.assertEqual(code, 0, text[-2000:])

    def test_tests_asked_for_need_googletest(self):
        code, text = configure("-DTAVORIN_TESTS=ON")
        self.assertNotEqual(code, 0, text[-2000:])
        self.assertIn("GTest", text)


if __name__ == "__main__":
    ROOT = sys.argv.pop(1)
    unittest.main()
