"""The load peer: read a campaign directory, subtract each record's baseline (a
51-point quadratic Savitzky-Golay smoothing applied three times, mirrored at the ends,
truncated to integers), measure the seven peak-to-peak amplitudes, and order by pump
frequency, with numpy and scipy the plain way. Prints the count and the largest
amplitude so that the work cannot be skipped.

usage: /usr/bin/python3 load_peer.py DIR
"""
import sys

import numpy as np
from scipy.ndimage import convolve1d
from scipy.signal import savgol_coeffs

from spectral_files import read_directory


def main():
    records = read_directory(sys.argv[1])
    weights = savgol_coeffs(51, 2).astype(np.float32)
    amps = []
    for name, pump, spacing, unit, averages, points in records:
        x = points.astype(np.int32)
        base = x
        for _ in range(3):
            # Half-point mirror at both ends ("reflect"), as the baseline is defined.
            base = np.trunc(convolve1d(base.astype(np.float32), weights, mode="reflect"))
            base = base.astype(np.int32)
        rest = (x - base).astype(np.float32)
        prof = [np.ptp(rest[max(s, 0):]) * unit * 1000.0 if s < rest.size else 0.0
                for s in (-60, -40, -20, 0, 20, 40, 60)]
        amps.append((pump, name, prof))
    amps.sort(key=lambda a: a[0])
    print(len(amps), max((a[2][3] for a in amps), default=0.0))


if __name__ == "__main__":
    main()
