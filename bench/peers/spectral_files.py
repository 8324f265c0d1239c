"""Reading a directory of spectral files the plain numpy way, shared by the peers.

A spectral file: 256 text bytes (" @ SYS 5 @" first), 32 little-endian int16 header
words, 24 float64 header words, then int32 points. The peers list the directory oldest
first, keep the files whose header says they are spectra, and return their records.
"""
import os

import numpy as np

SIGNATURE = b" @ SYS 5 @"
SKIPPED_EXTENSIONS = {
    "FAR", "FOR", "EXE", "OBJ", "DAT", "LST", "OUT", "ARJ", "ASR", "INP", "ASF", "PAR",
    "LIN", "VAR", "BIN", "INT", "FIT", "CAT", "PMI", "COR", "STF", "GLE", "DOC", "BAK",
}
LOWER_EXTENSIONS = {x.lower() for x in SKIPPED_EXTENSIONS}


def candidates(directory):
    """Regular files, oldest first, equal times by name; known non-spectral names out."""
    entries = []
    with os.scandir(directory) as it:
        for e in it:
            if e.name.startswith(".") or not e.is_file():
                continue
            ext = e.name.rsplit(".", 1)[1][:3] if "." in e.name else ""
            if ext.startswith("~") or ext in SKIPPED_EXTENSIONS or ext in LOWER_EXTENSIONS:
                continue
            entries.append((e.stat().st_mtime_ns, e.name))
    entries.sort()
    return [name for _, name in entries]


def read_spectrum(path):
    """(pump MHz, spacing s, volts per unit, averages, int32 points) or None."""
    raw = np.fromfile(path, dtype=np.uint8)
    if raw.size < 512 or raw[:10].tobytes() != SIGNATURE:
        return None
    kp = raw[256:320].view("<i2")
    rp = raw[320:512].view("<f8")
    npts = int(kp[4])
    pump = float(rp[0])
    if npts < 50 or not 500.0 <= pump <= 41000.0 or kp[0] <= 0:
        return None
    if raw.size < 512 + 4 * npts:
        return None
    points = raw[512:512 + 4 * min(npts, 4096)].view("<i4")
    unit = 1e-9 if raw[10:16].tobytes() == b"FTMW2." else 1e-6
    return pump, kp[0] * 1e-9, unit, int(kp[2]), points


def read_directory(directory):
    records = []
    for name in candidates(directory):
        r = read_spectrum(os.path.join(directory, name))
        if r is not None:
            records.append((name,) + r)
    return records
