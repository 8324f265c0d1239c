"""The synthesis peer: read a campaign directory and coadd every record into one
broadband power spectrum the plain numpy way, then write it with savetxt. Each record:
points scaled by 1000 / averages (truncated), the five last points cut off, filled with
its last point up to a power of two (at least 256), that value subtracted, zero-filled
16 times, weighted by the triangle window, transformed with rfft; the power over the
window energy, the lowest fiftieth blanked; the band 1.5 MHz wide around the pump
interpolated (three points, Lagrange) onto a 0.01 MHz grid and added.

usage: /usr/bin/python3 synthesis_peer.py DIR OUTFILE
"""
import sys

import numpy as np

from spectral_files import read_directory

SDF = 0.01   # MHz, grid spacing
SBW = 1.5    # MHz, coaddition width
N_FILL = 4   # zero filling 2**4


def power(points, averages):
    x = np.trunc(points.astype(np.float32) * np.float32(1000.0 / max(averages, 1)))
    x = x[: x.size - 5]
    nfill = max(256, 1 << int(np.ceil(np.log2(x.size))))
    rec = np.full(nfill, x[-1], dtype=np.float32)
    rec[: x.size] = x
    rec -= rec[-1]
    total = nfill << N_FILL
    m = total // 2
    w = 1.0 - np.abs((np.arange(total, dtype=np.float32) - m) / m)
    z = np.zeros(total, dtype=np.float32)
    z[:nfill] = rec * w[:nfill]
    spec = np.abs(np.fft.rfft(z)[:m]) ** 2
    spec[1:] *= 2.0
    spec /= 4.0 * m * np.sum(w * w)
    spec[: int(round(m / 50))] = 0.0
    return spec


def main():
    records = read_directory(sys.argv[1])
    records.sort(key=lambda r: r[1])
    pumps = [r[1] for r in records]
    sf0 = pumps[0] - SBW / 2
    nsyn = int((pumps[-1] + SBW / 2 - sf0) / SDF + 1)
    grid = sf0 + np.arange(nsyn) * SDF
    syn = np.zeros(nsyn)
    for name, pump, spacing, unit, averages, points in records:
        spec = power(points, averages)
        step = 1.0 / (spacing * 2 * spec.size) / 1e6  # MHz per spectrum point
        k0 = max(int((pump - sf0 - SBW / 2) / SDF), 1)
        k1 = min(int((pump - sf0 + SBW / 2) / SDF), nsyn)
        x = grid[k0 - 1:k1]
        j = np.rint((x + 30 - pump) / step).astype(int)
        ok = (j >= 1) & (j < spec.size - 1)
        x, j = x[ok], j[ok]
        x2 = j * step + pump - 30
        t = (x - x2) / step
        syn[k0 - 1:k1][ok] += (spec[j - 1] * t * (t - 1) / 2 - spec[j] * (t - 1) * (t + 1)
                               + spec[j + 1] * t * (t + 1) / 2)
    np.savetxt(sys.argv[2], np.column_stack([grid, syn]), fmt="%10.4f%12.4E",
               header="SPECTRUM SYNTHESIS", comments="")


if __name__ == "__main__":
    main()
