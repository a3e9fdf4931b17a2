#!/usr/bin/env python3
"""The demo's distance table: hand-made results files at known offsets from a known truth."""
import contextlib
import io
import math
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import compare_results  # noqa: E402

TRUTH = """# truth
[files]
observation = a.23o

[receiver]
x = 4000000.0000  # m
y = -3000000.0000  # m
z = 3500000.0000
latitude = 0.000000
longitude = 90.000000
"""


def results_file(blocks):
    text = "\nCoordenadas Ajustadas e Erro do Rel\xf3gio do Receptor:\n"
    for number, (x, y, z) in enumerate(blocks, start=1):
        text += ("\nEpoca %d\nX = %6.3f m\nY = %6.3f m\nZ = %6.3f m\nREC = %1.5E seg\n"
                 % (number, x, y, z, -1.234e-4))
    return text.replace("\n", "\r\n").encode("latin-1")


class CompareResults(unittest.TestCase):
    def run_tool(self, blocks):
        with tempfile.TemporaryDirectory() as work:
            results = pathlib.Path(work) / "r.txt"
            truth = pathlib.Path(work) / "truth.txt"
            results.write_bytes(results_file(blocks))
            truth.write_text(TRUTH)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = compare_results.main([str(results), str(truth)])
            return status, out.getvalue().splitlines()

    def test_distance_and_local_components(self):
        # At latitude 0, longitude 90: east is -x, north is +z, up is +y.
        status, lines = self.run_tool([(4000003.0, -3000000.0, 3500004.0),
                                       (4000000.0, -2999990.0, 3500000.0)])
        self.assertEqual(status, 0)
        self.assertEqual(lines[2].split(), ["1", "5.000", "-3.000", "4.000", "0.000"])
        self.assertEqual(lines[3].split(), ["2", "10.000", "0.000", "0.000", "10.000"])
        self.assertEqual(lines[4], "2 epochs: mean 7.5 m, smallest 5.0 m, largest 10.0 m")

    def test_reads_every_block_with_its_clock(self):
        epochs = compare_results.read_results(results_file([(1.0, -2.5, 0.0)] * 3))
        self.assertEqual([e[0] for e in epochs], [1, 2, 3])
        self.assertEqual(epochs[0][1:], (1.0, -2.5, 0.0, -1.234e-4))

    def test_a_file_without_epochs_is_reported(self):
        status, lines = self.run_tool([])
        self.assertEqual(status, 1)
        self.assertTrue(lines[0].startswith("no epochs"))


if __name__ == "__main__":
    unittest.main()
