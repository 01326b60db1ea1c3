# SPDX-License-Identifier: Apache-2.0
"""The column layer (eurocall._elementwise): whatever form a column takes, every element
reaches the array library as the scalar export's arguments, and its result is
eurocall.raw's scalar result bit for bit, for any number of workers.

The columns are random, with NaN, infinities, zeros and negatives among them, and Heston
elements that share a maturity in shuffled order, so that the library groups them.
"""
import array
import math
import random
import subprocess
import sys
import unittest

from eurocall import _elementwise, raw
from support import bits, optional

try:
    import numpy
except ImportError:
    numpy = None

SPECIAL = (math.nan, math.inf, -math.inf, 0.0, -0.0, -1.0, 1e-300)

# (family, method or part, the raw export, its arguments' ranges in its own order)
MARKET = [(50, 150), (50, 150), (0.01, 3), (-0.01, 0.1)]
HESTON = MARKET + [(0.01, 0.2), (0.01, 0.2), (0.2, 4), (0.1, 1), (-0.9, 0.5)]
INTEGRAND = [(-0.5, 0.5), (0.1, 2), (0.01, 0.2), (0.01, 0.2), (0.2, 4), (0.1, 1), (-0.9, 0.5), (0.01, 60)]
CASES = [
    ("bs_call", None, "BSCall", MARKET + [(0.01, 1)], 400),
    ("bs_vol", None, "BSVol", MARKET + [(0.5, 40)], 400),
    ("heston_call", "fast", "HestonCall_fast", HESTON, 150),
    ("heston_call", "exact", "HestonCall_exact", HESTON, 60),
    ("heston_vol", "fast", "HestonVol_fast", HESTON, 100),
    ("heston_vol", "exact", "HestonVol_exact", HESTON, 40),
    ("integrand", "combined", "theIntegrand", INTEGRAND, 400),
    ("integrand", "j0", "RealIntegrand_j0", INTEGRAND, 400),
    ("integrand", "j1", "RealIntegrand_j1", INTEGRAND, 400),
]


def random_columns(ranges, n, generator):
    """Columns of n random elements; one element in eight gets a special value in one
    argument. Heston maturities and parameters come from a few sets, shuffled, so that
    elements of one smile are spread over the call."""
    columns = [[generator.uniform(lo, hi) for _ in range(n)] for lo, hi in ranges]
    if len(ranges) == 9:
        sets = [[generator.uniform(lo, hi) for lo, hi in ranges] for _ in range(3)]
        for i in range(n):
            chosen = generator.choice(sets)
            for a in [2] + list(range(4, 9)):
                columns[a][i] = chosen[a]
    for i in range(0, n, 8):
        columns[generator.randrange(len(ranges))][i] = generator.choice(SPECIAL)
    return columns


def call(family, choice, columns, out, workers):
    function = getattr(_elementwise, family)
    if choice is None:
        function(*columns, out, workers)
    elif family == "integrand":
        # The real integrands' columns come in theIntegrand's order (v0 before theta).
        if choice != "combined":
            columns = columns[:2] + [columns[3], columns[2]] + columns[4:]
        function(choice, *columns, out, workers)
    else:
        function(choice, *columns, out, workers)


class ScalarResults:
    def assertScalarResults(self, out, export, columns, where):
        for i, value in enumerate(out):
            expected = getattr(raw, export)(*[c[i] for c in columns])
            if bits(value) != bits(expected):
                self.fail("%s element %d %r: %r != %r" % (where, i, [c[i] for c in columns], value, expected))


class Columns(ScalarResults, unittest.TestCase):
    def test_array_d_and_lists_give_the_scalar_results_for_any_workers(self):
        generator = random.Random(16)
        for family, choice, export, ranges, n in CASES:
            columns = random_columns(ranges, n, generator)
            for workers in (1, 3):
                with self.subTest(export=export, workers=workers):
                    out = array.array("d", [0.0]) * n
                    # array('d') and lists alike; the last column a broadcast float.
                    given = [array.array("d", c) for c in columns[:2]] + columns[2:-1] + [columns[-1][0]]
                    call(family, choice, given, out, workers)
                    self.assertScalarResults(out, export, columns[:-1] + [[columns[-1][0]] * n], export)

    def test_empty_and_mismatched_columns(self):
        out = array.array("d")
        _elementwise.bs_call([], [], [], [], [], out, 3)
        self.assertEqual(len(out), 0)
        with self.assertRaises(ValueError) as caught:
            _elementwise.bs_call([100.0], [100.0, 90.0], 1.0, 0.05, 0.2, array.array("d", [0.0]))
        self.assertIn("2 elements, not 1", str(caught.exception))
        with self.assertRaises(TypeError):
            _elementwise.bs_call(100.0, 100.0, 1.0, 0.05, 0.2, [0.0])  # out must be written in place

    def test_without_numpy(self):
        code = ("import sys; sys.modules['numpy'] = None\n"
                "import array\n"
                "from eurocall import _elementwise, raw\n"
                "out = array.array('d', [0.0, 0.0])\n"
                "_elementwise.heston_call('fast', [100, 120], 100, 1, 0.05, 0.04, 0.04, 1.5, 0.3, -0.7, out, 2)\n"
                "print(out[1] == raw.HestonCall_fast(120, 100, 1, 0.05, 0.04, 0.04, 1.5, 0.3, -0.7))\n")
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout, done.stderr), (0, "True\n", ""))


class NumPyColumns(ScalarResults, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        optional("numpy", "EUROCALL_REQUIRE_NUMPY")

    def forms(self, values):
        """The column values (float64, n elements) in forms NumPy gives, each with its name."""
        n = len(values)
        wide = numpy.full(2 * n, 7.0)
        wide[::2] = values
        packed = numpy.zeros(n, dtype=[("value", "<f8"), ("tag", "<i4")])  # a stride of 12 bytes
        packed["value"] = values
        misaligned = numpy.frombuffer(b"\0" + numpy.asarray(values).tobytes(), dtype=numpy.float64, offset=1)
        return [
            ("contiguous", numpy.array(values)),
            ("every second", wide[::2]),
            ("reversed", numpy.array(values[::-1])[::-1]),
            ("a 12-byte stride", packed["value"]),
            ("misaligned", misaligned),
            ("float32", numpy.array(values, dtype=numpy.float32)),
        ]

    def test_every_form_of_a_column_gives_the_scalar_results(self):
        generator = random.Random(3)
        for family, choice, export, ranges, n in CASES:
            columns = random_columns(ranges, n, generator)
            # float32 cannot hold every value: that form's column is its own rounding.
            for form, column in self.forms(columns[0]):
                for workers in (1, 3):
                    with self.subTest(export=export, form=form, workers=workers):
                        given = [column] + [numpy.array(c) for c in columns[1:]]
                        expected = [column.astype(numpy.float64).tolist()] + columns[1:]
                        out = numpy.full(2 * n, 5.0)
                        call(family, choice, given, out[::2], workers)
                        self.assertScalarResults(out[::2], export, expected, export)
                        self.assertEqual(out[1::2].tolist(), [5.0] * n)  # between the strided results

    def test_broadcast_values_are_read_with_stride_0(self):
        n = 50
        strikes = numpy.linspace(60, 160, n)
        rows = [
            ("0-d", numpy.array(0.3)),
            ("one element", numpy.array([0.3])),
            ("broadcast view", numpy.broadcast_to(numpy.array(0.3), (n,))),
            ("float", 0.3),
        ]
        for form, vol in rows:
            for workers in (1, 3):
                with self.subTest(form=form, workers=workers):
                    out = numpy.empty(n)
                    _elementwise.bs_call(100.0, strikes, numpy.array(1.0), 0.05, vol, out, workers)
                    self.assertScalarResults(out, "BSCall", [[100.0] * n, strikes, [1.0] * n, [0.05] * n, [0.3] * n],
                                             form)

    def test_an_output_that_cannot_be_written_in_place(self):
        column = numpy.ones(3)
        rows = [
            ("read-only", numpy.broadcast_to(numpy.array(0.0), (3,)), ValueError),
            ("float32", numpy.zeros(3, dtype=numpy.float32), TypeError),
            ("12-byte stride", numpy.zeros(3, dtype=[("value", "<f8"), ("tag", "<i4")])["value"], ValueError),
            ("two rows", numpy.zeros((2, 3)), ValueError),
        ]
        for name, out, error in rows:
            with self.subTest(name):
                with self.assertRaises(error):
                    _elementwise.bs_call(column, column, column, column, column, out)


if __name__ == "__main__":
    unittest.main()
