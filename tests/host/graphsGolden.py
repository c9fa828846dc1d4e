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
  xfilter  <pass> <type> <shape> <hertz> <alignment> <grid index> <tenths of a dB>
           <hundredths of a radian>
  delay    <microseconds> <grid index> <hundredths of a radian>
  compressor <threshold> <ratio> <knee> <gain> <input dB> <output dB>
  gate     <mode> <threshold> <range> <graph text>
Reals are written with nine significant digits.

Crossover filters are the textbook alignments, independent of the graphs'
tables: Butterworth sections from the pole angles, Linkwitz-Riley as a
Butterworth of half the order twice, Bessel from the roots of the reverse
Bessel polynomial scaled to -3 dB at the crossover frequency; only the
variable types take their Q from the graphs' Q table. Phases are summed per
section, never wrapped as a whole.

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


# ---- crossover filters -----------------------------------------------------------

XO_POINTS = 628
XO_HERTZ = 1000

# Q of the variable types' sections by order and column (shape + 6); -1 is
# a first-order section.
VARIABLE_Q = {
    2: [[0.5], [0.561231], [0.6299605], [0.7071068], [0.7937005], [0.8908987], [1.0],
        [1.122462], [1.259921], [1.4142136], [1.5874011], [1.7817974], [2.0]],
    3: [[-1, q] for q in (0.7071068, 0.7937005, 0.8908987, 1.0, 1.122462, 1.259921, 1.4142136,
                          1.5874011, 1.7817974, 2.0, 2.2449241, 2.5198421, 2.8284271)],
    4: [[0.7071068, 0.7071068], [0.5863712, 0.9571258], [0.5575712, 1.1298298],
        [0.5411961, 1.306563], [0.5305018, 1.4961317], [0.523043, 1.7032992],
        [0.5176381, 1.9318517], [0.5136239, 2.1853775], [0.5105919, 2.4675697],
        [0.5082742, 2.7823834], [0.5064868, 3.134141], [0.5050994, 3.5276172],
        [0.5040172, 3.9681188]],
    5: [[0.5, 1.0, 1.0], [0.5062389, 0.7944302, 1.3955018], [0.5121182, 0.7402473, 1.6617525],
        [0.5176381, 0.7071068, 1.9318517], [0.522802, 0.6838389, 2.2200647],
        [0.527616, 0.6663663, 2.5339459], [0.5320889, 0.6527036, 2.8793852],
        [0.5362314, 0.6417266, 3.2618909], [0.5400561, 0.6327342, 3.6870851],
        [0.5435772, 0.6252596, 4.1609583], [0.54681, 0.6189762, 4.6900369],
        [0.5497703, 0.6136468, 5.2815158], [0.5524746, 0.6090937, 5.9433809]],
    6: [[0.5411961, 0.5411961, 1.306563, 1.306563], [0.519496, 0.5730876, 1.023179, 1.8424124],
        [0.5134289, 0.5887357, 0.9470653, 2.2005573], [0.5097956, 0.6013449, 0.8999762, 2.5629154],
        [0.5073458, 0.6121746, 0.8665857, 2.9489388], [0.5055996, 0.6217184, 0.841286, 3.3688695],
        [0.5043145, 0.6302362, 0.8213398, 3.8306488], [0.503349, 0.6378897, 0.8051924, 4.3416746],
        [0.5026134, 0.6447914, 0.7918714, 4.9094786], [0.5020474, 0.6510268, 0.780727, 5.5420734],
        [0.5016087, 0.6566643, 0.7713025, 6.2481795], [0.5012668, 0.6617617, 0.7632648, 7.0374046],
        [0.5009993, 0.6663693, 0.7563631, 7.9204082]],
}

# code: (alignment, filter order); the variable codes: (None, table order).
XO_TYPES = {
    1: ("butterworth", 1), 3: ("butterworth", 2), 7: ("butterworth", 3), 10: ("butterworth", 4),
    14: ("butterworth", 6), 17: ("butterworth", 8),
    5: ("linkwitz", 2), 12: ("linkwitz", 4), 19: ("linkwitz", 8),
    4: ("bessel", 2), 8: ("bessel", 3), 11: ("bessel", 4), 15: ("bessel", 6), 18: ("bessel", 8),
    2: (None, 2), 6: (None, 3), 9: (None, 4), 13: (None, 5), 16: (None, 6),
}


def butterworth(n):
    """Low-pass sections (corner factor, Q); Q None is first order. The poles
    lie on the unit circle at (2k - 1) pi / 2n from the negative real axis
    for an even order, at k pi / n (and one on the axis) for an odd one."""
    if n % 2:
        angles = [k * math.pi / n for k in range(1, n // 2 + 1)]
    else:
        angles = [(2 * k - 1) * math.pi / (2 * n) for k in range(1, n // 2 + 1)]
    out = [(1.0, 1 / (2 * math.cos(angle))) for angle in angles]
    if n % 2:
        out.insert(0, (1.0, None))
    return out


def polynomial_roots(coefficients):
    """Roots of a polynomial (highest power first) by Durand-Kerner."""
    lead = coefficients[0]
    c = [x / lead for x in coefficients]
    n = len(c) - 1
    roots = [complex(0.4, 0.9) ** k for k in range(n)]
    for _ in range(500):
        new = []
        for i, r in enumerate(roots):
            value = sum(coef * r ** (n - k) for k, coef in enumerate(c))
            denominator = 1
            for j, other in enumerate(roots):
                if j != i:
                    denominator *= r - other
            new.append(r - value / denominator)
        roots = new
    return roots


def bessel(n):
    """Low-pass sections of the Bessel filter, -3 dB at 1."""
    # reverse Bessel polynomial: a_k s^k with a_k = (2n-k)! / (2^(n-k) k! (n-k)!)
    a = [math.factorial(2 * n - k) / (2 ** (n - k) * math.factorial(k) * math.factorial(n - k))
         for k in range(n + 1)]
    poles = polynomial_roots(list(reversed(a)))

    def magnitude(w):
        h = 1
        for p in poles:
            h *= -p / (complex(0, w) - p)
        return abs(h)

    low, high = 0.1, 10.0
    for _ in range(200):
        middle = (low + high) / 2
        if magnitude(middle) > 1 / math.sqrt(2):
            low = middle
        else:
            high = middle
    scale = (low + high) / 2
    out = []
    for p in poles:
        p = p / scale
        if abs(p.imag) < 1e-9:
            out.append((-p.real, None))
        elif p.imag > 0:
            out.append((abs(p), abs(p) / (-2 * p.real)))
    return out


def xo_sections(code, shape):
    """(corner factor of a low-pass, Q or None) of each section."""
    alignment, order = XO_TYPES[code]
    if alignment is None:
        return [(1.0, None if q == -1 else q) for q in VARIABLE_Q[order][shape + 6]]
    if alignment == "butterworth":
        return butterworth(order)
    if alignment == "linkwitz":
        return butterworth(order // 2) * 2
    return bessel(order)


def xo_response(sections, high_pass, freq, f0):
    level = phase = 0.0
    for factor, q in sections:
        # a high-pass section mirrors its low-pass on the log axis: corner 1/factor, same Q
        corner = f0 / factor if high_pass else f0 * factor
        if q is None:
            kind = 2 if high_pass else 4
            q = 1.0
        else:
            kind = 3 if high_pass else 5
        section_level, section_phase = section(kind, freq, f32(corner), 0.0, f32(q))
        level += section_level
        phase += section_phase
    return level, phase


def xfilter_lines():
    out = []
    points_grid = grid(XO_POINTS)
    filters = [(code, 0) for code in sorted(XO_TYPES) if XO_TYPES[code][0] is not None]
    filters += [(code, shape) for code in sorted(XO_TYPES) if XO_TYPES[code][0] is None
                for shape in range(-6, 7)]
    indexes = list(range(0, XO_POINTS, 11)) + [XO_POINTS - 1]
    for high_pass in (1, 0):
        for code, shape in filters:
            sections = xo_sections(code, shape)
            alignment = XO_TYPES[code][0] or "variable"
            for i in indexes:
                level, phase = xo_response(sections, high_pass, float(points_grid[i]),
                                           XO_HERTZ * 10.0)
                out.append(("xfilter", high_pass, code, shape, XO_HERTZ, alignment, i,
                            math.trunc(level * 10), round_half_away(phase * 100)))
    return out


# ---- delay phase --------------------------------------------------------------------

DELAYS_US = (0, 10, 21, 1000, 2500.5, 7777, 20000, 123456.5)


def delay_lines():
    out = []
    points_grid = grid(XO_POINTS)
    bottom = phase_axis(-180)
    for us in DELAYS_US:
        samples = math.floor(us * 48 / 1000 + 0.5)
        ms = samples / 48
        for i in range(0, XO_POINTS, 5):
            hertz = points_grid[i] // 10
            phase = -2 * math.pi * hertz * ms / 1000
            out.append(("delay", g9(us), i, round_half_away(phase * 100) - bottom))
    return out


# ---- dynamics -------------------------------------------------------------------------

RATIO_MAX = 200  # the ratio range's maximum: an infinite ratio

COMPRESSORS = [(-20, 40, 0, 0), (-20, 40, 1, 0), (-10, RATIO_MAX, 0, 0), (-30, 60, 3, 600),
               (-40, 20, 5, -300), (0, 100, 2, 0), (18, 40, 0, 0), (-54, RATIO_MAX, 10, 1200),
               (-20, 0, 2, 150), (-20, -5, -2, 0), (-60, 15, 4, 0), (-5, 199, 1, 50)]


def compressor_level(x, threshold, ratio, knee, gain):
    """The closed form: 1:1 below the knee, 1:R above, a quadratic between."""
    g = gain / 100
    slope = 0.0 if ratio == RATIO_MAX else 1 / (ratio / 10) if ratio > 10 else 1.0
    w = 2 * knee if knee > 0 else 0
    if x <= threshold - w:
        return x + g
    if x >= threshold + w:
        return threshold + (x - threshold) * slope + g
    return x + g + (slope - 1) * (x - threshold + w) ** 2 / (4 * w)


def compressor_lines():
    out = []
    for settings in COMPRESSORS:
        for x in range(-80, 19):
            out.append(("compressor",) + settings + (x, g9(compressor_level(x, *settings))))
    return out


GATES = [(0, -40, -20), (1, -30, -10), (0, -40, 0), (1, 0, 0), (0, -80, -30), (1, -80, -30),
         (0, 18, -10), (1, 18, -10), (0, 30, -80), (1, -90, 20), (0, -10, 6)]


def gate_text(mode, threshold, rng):
    def level(x):
        attenuated = x <= threshold if mode == 0 else x > threshold
        return x + rng if attenuated else x

    points = [(-80, level(-80))]
    if rng != 0:
        at = level(threshold)
        points += [(threshold, at), (threshold, at - rng if mode == 0 else at + rng)]
    points.append((18, level(18)))
    return "xMAX:98/yMAX:98" + "".join("/%d:%d" % (x + 80, y + 80) for x, y in points)


def gate_lines():
    return [("gate", mode, threshold, rng, gate_text(mode, threshold, rng))
            for mode, threshold, rng in GATES]


def lines():
    out = []
    for points in (2, 298, 628):
        out.extend(("grid", points, i, f) for i, f in enumerate(grid(points)))
    out.extend(section_lines())
    out.extend(curve_lines())
    out.extend(xfilter_lines())
    out.extend(delay_lines())
    out.extend(compressor_lines())
    out.extend(gate_lines())
    return "".join("\t".join(str(field) for field in line) + "\n" for line in out)


def main(argv):
    return golden_main(argv, lines(), __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
