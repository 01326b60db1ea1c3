# SPDX-License-Identifier: Apache-2.0
"""Python's cost per element of bs_call, side by side in one interleaved run:

- raw loop: eurocall.raw.BSCall called once per element from a Python loop;
- loop package: eurocall.bs_call with the package's former column code, a Python loop
  of scalar calls (kept here, and only here, to measure against);
- package: eurocall.bs_call as it is, one call of the array library;
- loop columns: the former column code alone, on the columns the package makes;
- columns only: the package's column layer alone (_elementwise.bs_call), the array
  library's call and nothing around it.

    /usr/bin/python3 bench/python_elements.py [--size N] [--rounds R] [--workers W]

Needs NumPy and a build (the package finds the libraries as usual, EUROCALL_LIBRARY
included). Every variant's result is checked bit for bit against the raw loop's.
"""
import argparse
import array
import os
import sys
import time
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python"))

import numpy  # noqa: E402

import eurocall  # noqa: E402
from eurocall import _elementwise, raw  # noqa: E402


def loop_fill(kernel, columns, out, workers):
    """The package's former column code: a Python loop over ctypes scalar calls."""
    n = len(out)
    rows = list(zip(*[c.tolist() for c in columns]))
    if workers == 1 or n < 2:
        out[:] = array.array("d", [kernel(*row) for row in rows])
        return
    from concurrent.futures import ThreadPoolExecutor

    count = min(n, 4 * workers)
    bounds = [n * i // count for i in range(count + 1)]

    def chunk(i):
        lo, hi = bounds[i], bounds[i + 1]
        out[lo:hi] = array.array("d", [kernel(*row) for row in rows[lo:hi]])

    with ThreadPoolExecutor(max_workers=workers) as pool:
        list(pool.map(chunk, range(count)))


def loop_bs_call(S, K, T, r, vol, out, workers=1):
    loop_fill(raw.BSCall, (S, K, T, r, vol), out, workers)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=1000000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--workers", type=int, default=1)
    options = parser.parse_args()
    n, workers = options.size, options.workers

    generator = numpy.random.default_rng(16)
    S = generator.uniform(50, 150, n)
    K = generator.uniform(50, 150, n)
    T = generator.uniform(0.01, 3, n)
    r = generator.uniform(-0.01, 0.1, n)
    vol = generator.uniform(0.01, 1, n)
    rows = list(zip(S.tolist(), K.tolist(), T.tolist(), r.tolist(), vol.tolist()))

    def raw_loop():
        call = raw.BSCall
        return numpy.array([call(*row) for row in rows])

    def package():
        return eurocall.bs_call(S=S, K=K, T=T, r=r, vol=vol, workers=workers)

    def loop_package():
        with mock.patch.object(_elementwise, "bs_call", loop_bs_call):
            return package()

    def columns_only(fill=_elementwise.bs_call):
        columns = [array.array("d", c.tobytes()) for c in (S, K, T, r, vol)]
        out = array.array("d", bytes(8 * n))
        start = time.perf_counter()
        fill(*columns, out, workers)
        return numpy.frombuffer(out), time.perf_counter() - start

    variants = [("raw loop", raw_loop), ("loop package", loop_package), ("package", package),
                ("loop columns", lambda: columns_only(loop_bs_call)), ("columns only", columns_only)]
    best = {name: float("inf") for name, _ in variants}
    expected = raw_loop()
    for _ in range(options.rounds):
        for name, run in variants:  # interleaved: each round times every variant once
            start = time.perf_counter()
            result = run()
            elapsed = time.perf_counter() - start
            if isinstance(result, tuple):  # timed inside, without making the columns
                result, elapsed = result
            best[name] = min(best[name], elapsed)
            if result.tobytes() != expected.tobytes():
                sys.exit("%s: results differ from the raw loop's" % name)

    print("bs_call on %d elements, workers=%d, best of %d interleaved rounds" % (n, workers, options.rounds))
    print("%-14s %12s %16s %16s" % ("variant", "ns/element", "vs loop package", "vs loop columns"))
    for name, _ in variants:
        print("%-14s %12.1f %15.1fx %15.1fx" % (name, best[name] / n * 1e9, best["loop package"] / best[name],
                                                best["loop columns"] / best[name]))


if __name__ == "__main__":
    main()
