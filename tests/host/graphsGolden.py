#!/usr/bin/env python3
"""Golden values of the graph objects, from the analogue prototypes alone.

Each filter section is its transfer function H(s) evaluated at s = j x in
complex double arithmetic: level 20 log10 |H| in dB, phase arg H in radians,
with x = freq / f0 formed in single precision. Kind 15 is the pure delay,
phase -2 pi freq t / 1000. Curves apply the frequency grid, the band types
and the integer steps of the equaliser graphs to those sections.

Writes one tab-separated line per case:
  grid     <points> <index> <tenths of a hertz>
  section  <kind> <gain> <q> <freq> <f0> <level> <phase>
  band     <fixture> <band> <type> <qual> <freq> <gain> <bypass>
  header   <fixture> <graph> <xMAX> <yMAX>
  curve    <fixture> <graph> <index> <y> <bands drawn>
  control  <fixture> <graph> <band> <grid index>
Reals are written with nine significant digits.

  graphsGolden.py               print the table
  graphsGolden.py --write FILE  write it to FILE
  graphsGolden.py --check FILE  exit 1 unless FILE holds exactly it
"""

import cmath
import math
import sys

from valueCurvesGolden import Q_TABLE, f32, g9, golden_main

# ---- frequency grid ----------------------------------------------------------


def grid(points):
    step = math.pow(1000.0, 1.0 / (points - 1))
    f = 200.0
    out = []
    for _ in range(points):
        out.append(math.ceil(f) if f - math.floor(f) >= 0.5 else int(f))
        f *= step
    return out


# ---- filter sections -----------------------------------------------------------

GAIN_KINDS = (1, 8, 9, 10, 11, 14)


def transfer(kind, s, a, q):
    """H(s) of a boost (or of a kind without gain)."""
    ra = math.sqrt(a)
    return {
        1: lambda: (s * s + s * a / q + 1) / (s * s + s / q + 1),
        2: lambda: s / (s + 1),
        3: lambda: s * s / (s * s + s / q + 1),
        4: lambda: 1 / (s + 1),
        5: lambda: 1 / (s * s + s / q + 1),
        6: lambda: (s / q) / (s * s + s / q + 1),
        7: lambda: (s * s + 1) / (s * s + s / q + 1),
        8: lambda: (s + a) / (s + 1),
        9: lambda: (s + ra) ** 2 / (s + 1) ** 2,
        10: lambda: (a * s + 1) / (s + 1),
        11: lambda: (ra * s + 1) ** 2 / (s + 1) ** 2,
        12: lambda: (1 - s) / (1 + s),
        13: lambda: (s * s - s / q + 1) / (s * s + s / q + 1),
        14: lambda: (s + 1) / (s / a + 1),
    }[kind]()


def wrap(phase):
    """Into [-pi, pi), the range the sections' arctangents give."""
    return (phase + math.pi) % (2 * math.pi) - math.pi


def section(kind, freq, f0, gain, q):
    """(level, phase) of single-precision inputs; None for a refused kind."""
    if kind > 15:
        return None
    if kind == 0:
        return 0.0, 0.0
    if kind == 15:
        return 0.0, -2 * math.pi * freq * f0 / 1000
    if kind in GAIN_KINDS and gain == 0:
        return 0.0, 0.0
    x = f32(freq / f0)
    if kind == 7 and x == 1:
        return -50.0, -math.pi / 2  # the notch's zero, drawn at -50 dB
    a = 10 ** (abs(gain) / 20)
    h = transfer(kind, complex(0, x), a, q)
    if kind in GAIN_KINDS and gain < 0:
        h = 1 / h
    phase = wrap(cmath.phase(h))
    if kind == 13 and x == 1:
        phase = -math.pi  # the all-pass's limit from below
    return 20 * math.log10(abs(h)), phase


def section_lines():
    out = []
    for kind in range(16):
        for gain in (0.0, 6.0, -6.0, 12.0, -12.0):
            for q in (0.7, 1.0, 4.0):
                for x in (0.001, 0.5, 1.0, 1.001, 2.0, 1000.0):
                    # the delay's f0 is in milliseconds: a microsecond keeps its phase small
                    f0 = f32(0.001) if kind == 15 else f32(1000.0)
                    freq = f32(x * 1000.0)
                    level, phase = section(kind, freq, f0, f32(gain), f32(q))
                    out.append(("section", kind, g9(f32(gain)), g9(f32(q)), g9(freq), g9(f0),
                                g9(level), g9(phase)))
    return out


# ---- equaliser graphs ---------------------------------------------------------

BAND_KINDS = [1, 8, 9, 10, 11, 3, 5, 12, 13, 14]
LEVEL_SCALE = 512


def band_values(record):
    """(kind, q, tenths of a hertz, tenths of a dB, bypassed) as the graph loads them."""
    kind_type = record.get("type", 0)
    qual = record.get("qual", 0)
    bypass = record.get("bypass", 0) != 0
    if not 0 <= qual < len(Q_TABLE) or not 0 <= kind_type <= 9:
        bypass = True
    q = f32(Q_TABLE[qual]) if 0 <= qual < len(Q_TABLE) else 0.0
    hz = min(max(record.get("freq", 0), 20.0), 20000.0)
    freq = math.trunc(hz * 10)
    gain = math.trunc(math.trunc(record.get("gain", 0)) / 10)
    if kind_type in (5, 6):
        q = f32(0.7)
    if kind_type in (5, 6, 7, 8):
        gain = 0
    kind = BAND_KINDS[kind_type] if 0 <= kind_type <= 9 else 1
    return kind, q, freq, gain, bypass


def band_curve(points_grid, values, phase):
    kind, q, freq, gain, _ = values
    freq = min(max(freq, 200), 200000)
    at = next(i for i, f in enumerate(points_grid) if f >= freq)
    f0 = float(points_grid[at])
    gain_db = f32(f32(gain) / 10)
    curve = []
    for f in points_grid:
        level, ph = section(kind, float(f), f0, gain_db, q)
        if phase:
            curve.append(ph * 100)
        else:
            curve.append(math.trunc(min(max(level, -64.0), 63.0) * LEVEL_SCALE))
    return at, curve


def round_half_away(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def phase_axis(degrees):
    return round_half_away(f32(f32(degrees * math.pi / 180) * 100))


FIXTURES = {
    "one": [{"type": 0, "qual": 40, "freq": 1000, "gain": 1200}],
    "mixA": [
        {"type": 0, "qual": 40, "freq": 100, "gain": 600},
        {"type": 1, "qual": 20, "freq": 200, "gain": -900},
        {"type": 2, "qual": 34, "freq": 400, "gain": 450},
        {"type": 3, "qual": 50, "freq": 2000, "gain": -300},
        {"type": 4, "qual": 60, "freq": 8000, "gain": 1200},
        {"type": 5, "qual": 40, "freq": 50, "gain": 600},
        {"type": 6, "qual": 80, "freq": 15000, "gain": 0},
        {"type": 7, "qual": 40, "freq": 1234.5, "gain": 300},
    ],
    "mixB": [
        {"type": 2, "qual": 10, "freq": 60, "gain": -1200},
        {"type": 3, "qual": 45, "freq": 3000, "gain": 600, "bypass": 1},
        {"type": 4, "qual": 40, "freq": 12000, "gain": -1800},
        {"type": 5, "qual": 0, "freq": 30, "gain": 0},
        {"type": 6, "qual": 112, "freq": 18000, "gain": 0},
        {"type": 7, "qual": 40, "freq": 500, "gain": 0},
        {"type": 8, "qual": 70, "freq": 800.7, "gain": 0},
        {"type": 9, "qual": 40, "freq": 5000, "gain": 900},
    ],
}

# name: (points, top, bottom, phase)
GRAPHS = {
    "level298": (298, 20, -20, False),
    "level628": (628, 20, -40, False),
    "phase628": (628, 180, -180, True),
}


def curve_lines():
    out = []
    for fixture, records in FIXTURES.items():
        for band, r in enumerate(records):
            out.append(("band", fixture, band, r["type"], r["qual"], g9(r["freq"]), r["gain"],
                        r.get("bypass", 0)))
        bands = [band_values(r) for r in records]
        drawn = [b for b in bands if not b[4]]
        for name, (points, top, bottom, phase) in GRAPHS.items():
            points_grid = grid(points)
            curves = [band_curve(points_grid, b, phase) for b in bands]
            if phase:
                axis_bottom = phase_axis(bottom)
                y_max = phase_axis(top) - axis_bottom
            else:
                y_max = (top - bottom) * LEVEL_SCALE
            out.append(("header", fixture, name, points - 1, y_max))
            for i in range(points):
                total = 0
                for b, (_, curve) in zip(bands, curves):
                    if b[4]:
                        continue
                    total += curve[i]
                    if not phase:
                        total = min(max(total, -32768), 32767)
                y = round_half_away(total) - axis_bottom if phase else total - bottom * LEVEL_SCALE
                out.append(("curve", fixture, name, i, y, len(drawn)))
            for band, (at, _) in enumerate(curves):
                out.append(("control", fixture, name, band, at))
    return out


def lines():
    out = []
    for points in (2, 298, 628):
        out.extend(("grid", points, i, f) for i, f in enumerate(grid(points)))
    out.extend(section_lines())
    out.extend(curve_lines())
    return "".join("\t".join(str(field) for field in line) + "\n" for line in out)


def main(argv):
    return golden_main(argv, lines(), __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
