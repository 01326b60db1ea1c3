# SPDX-License-Identifier: Apache-2.0
"""The library's exports over whole columns: the one place where elements meet the library.

One function per export family. Each takes its arguments as columns, in the export's
own order, and fills out with the export's result for every element, in one call of
the array library (libeurocall_array) per thread; workers=N cuts the elements into N
runs of consecutive elements, one thread and one call each. Everything above this
module (pandas, errors=, puts and dividends, Greeks, Dask) reaches the library only
through these functions.

What a column may be, and what reaches the library:

========================================  ================================================
column                                    handed to the library as
========================================  ================================================
array('d') of n elements                  its own buffer (no copy)
NumPy float64 array of n elements, 1-D    its own buffer with its stride in elements, a
                                          broadcast view's 0 included (no copy); a copy
                                          where the stride is not a whole number of
                                          doubles or the data is not aligned to one
NumPy array of one element, or 0-D        that element, stride 0
a float (or anything float() takes)       that value, stride 0
any other sequence of n numbers (a list)  a copy as array('d')
========================================  ================================================

out is an array('d') of n elements or a writable 1-D NumPy float64 array whose stride
is a whole number of doubles; its length is n.

Every element is the scalar export's result on the same arguments, bit for bit: that is
the array library's contract, whatever the grouping of a call's Heston elements by
maturity, so results are the same for any number of workers. ctypes lets go of the GIL
for each call, so the workers' calls run at once.

The integrands' error indicator: theIntegrand is 0 while the calling thread's maths
error indicator is set, which only an adaptive tail's power function can do, and which
nothing clears. The array library keeps that indicator apart from eurocall.raw's (one
per library and thread): what a call here does never reaches raw.theIntegrand, and the
other way round. workers=1 calls on the caller's thread; workers=N on threads started
for the call, which have none set.
"""
import array
import ctypes
import operator
import sys

from . import _loader

METHODS = ("exact", "fast")
PARTS = ("combined", "j0", "j1")

# The method argument of HestonCall_array and HestonVol_array.
_METHOD_CODES = {"exact": 0, "fast": 1}

# Status codes of the array functions.
_STATUS = {1: "method neither exact nor fast", 2: "a NULL pointer", 3: "an output stride of 0 for several elements"}

_DOUBLE = 8  # bytes

_bound = {}


def _function(name, inputs, method=False):
    """The array export name, bound with its prototype on first use."""
    function = _bound.get(name)
    if function is None:
        handle, path = _loader.array_library()
        try:
            function = getattr(handle, name)
        except AttributeError:
            from .raw import MissingExportError

            raise MissingExportError(
                "eurocall: the array library %s does not export %s (built from an older source?)" % (path, name)
            ) from None
        # [method,] n, (pointer, stride) per input, then out and its stride.
        arguments = [ctypes.c_int] if method else []
        arguments += [ctypes.c_size_t] + [ctypes.c_void_p, ctypes.c_ssize_t] * (inputs + 1)
        function.argtypes = arguments
        function.restype = ctypes.c_int
        _bound[name] = function
    return function


class _Column:
    """A column as the library reads it: the address of element 0, the stride in
    elements, and what keeps the memory alive."""

    __slots__ = ("address", "stride", "owner")

    def __init__(self, address, stride, owner):
        self.address = address
        self.stride = stride
        self.owner = owner

    def at(self, i):
        """The address of element i."""
        return self.address + i * self.stride * _DOUBLE


def _numpy():
    return sys.modules.get("numpy")


def _from_numpy(numpy, values, n, name, writable=False):
    if values.ndim > 1 or values.ndim == 1 and values.shape[0] not in (n, 1):
        raise ValueError("%s has shape %s, not (%d,)" % (name, values.shape, n))
    if writable and not (values.ndim == 1 and values.shape[0] == n):
        raise ValueError("%s has shape %s, not (%d,)" % (name, values.shape, n))
    if values.dtype != numpy.float64 or not values.dtype.isnative:
        if writable:
            raise TypeError("%s must be a float64 array, not %s" % (name, values.dtype))
        values = values.astype(numpy.float64)
    if values.ndim == 0 or values.shape[0] == 1 and n != 1:
        return _Column(values.__array_interface__["data"][0], 0, values)
    step = values.strides[0]
    address = values.__array_interface__["data"][0]
    if step % _DOUBLE or address % _DOUBLE:
        if writable:
            raise ValueError("%s must have a stride of whole doubles" % name)
        # A fresh array: ascontiguousarray would hand a contiguous but misaligned
        # array back as it is.
        values = numpy.array(values, dtype=numpy.float64, order="C")
        step, address = _DOUBLE, values.__array_interface__["data"][0]
    if writable and not values.flags.writeable:
        raise ValueError("%s is read-only" % name)
    return _Column(address, step // _DOUBLE, values)


def _column(values, n, name, writable=False):
    if type(values) is array.array and values.typecode == "d":
        if len(values) != n:
            raise ValueError("%s has %d elements, not %d" % (name, len(values), n))
        return _Column(values.buffer_info()[0], 1, values)
    numpy = _numpy()
    if numpy is not None and isinstance(values, numpy.ndarray):
        return _from_numpy(numpy, values, n, name, writable)
    if writable:
        raise TypeError("%s must be an array('d') or a NumPy float64 array, not %s" % (name, type(values).__name__))
    if not hasattr(values, "__len__"):
        one = ctypes.c_double(float(values))
        return _Column(ctypes.addressof(one), 0, one)
    copy = array.array("d", values)
    if len(copy) != n:
        raise ValueError("%s has %d elements, not %d" % (name, len(copy), n))
    return _Column(copy.buffer_info()[0], 1, copy)


def _fill(name, columns, out, workers, method=None):
    n = len(out)
    target = _column(out, n, "out", writable=True)
    inputs = [_column(c, n, "argument %d" % (i + 1)) for i, c in enumerate(columns)]
    head = () if method is None else (_METHOD_CODES[method],)
    function = _function(name, len(columns), method is not None)

    def call(lo, hi):
        arguments = list(head) + [hi - lo]
        for c in inputs:
            arguments += [c.at(lo), c.stride]
        arguments += [target.at(lo), target.stride]
        status = function(*arguments)
        if status:
            raise ValueError("eurocall: %s failed: %s" % (name, _STATUS.get(status, "status %d" % status)))

    workers = min(operator.index(workers), n)
    if n == 0:
        return
    if workers <= 1:
        call(0, n)
        return
    from concurrent.futures import ThreadPoolExecutor

    # One run of consecutive elements per thread, one call each: the array library
    # groups a smile's Heston elements within a call, so runs are kept long.
    bounds = [n * i // workers for i in range(workers + 1)]
    with ThreadPoolExecutor(max_workers=workers) as pool:
        for done in [pool.submit(call, bounds[i], bounds[i + 1]) for i in range(workers)]:
            done.result()


def bs_call(S, K, T, r, vol, out, workers=1):
    """BSCall on every element."""
    _fill("BSCall_array", (S, K, T, r, vol), out, workers)


def bs_vol(S, K, T, r, price, out, workers=1):
    """BSVol on every element."""
    _fill("BSVol_array", (S, K, T, r, price), out, workers)


def heston_call(method, S, K, T, r, v0, theta, kappa, sigma, rho, out, workers=1):
    """HestonCall_exact or HestonCall_fast on every element."""
    _fill("HestonCall_array", (S, K, T, r, v0, theta, kappa, sigma, rho), out, workers, method)


def heston_vol(method, S, K, T, r, v0, theta, kappa, sigma, rho, out, workers=1):
    """HestonVol_exact or HestonVol_fast on every element."""
    _fill("HestonVol_array", (S, K, T, r, v0, theta, kappa, sigma, rho), out, workers, method)


def integrand(part, x, T, v0, theta, kappa, sigma, rho, phi, out, workers=1):
    """theIntegrand ("combined"), RealIntegrand_j0 or RealIntegrand_j1 on every element.

    The columns come in theIntegrand's order (v0 before theta); the real integrands get
    theirs (theta before v0).
    """
    if part == "combined":
        _fill("theIntegrand_array", (x, T, v0, theta, kappa, sigma, rho, phi), out, workers)
    else:
        name = "RealIntegrand_j0_array" if part == "j0" else "RealIntegrand_j1_array"
        _fill(name, (x, T, theta, v0, kappa, sigma, rho, phi), out, workers)
