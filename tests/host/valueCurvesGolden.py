#!/usr/bin/env python3
"""Golden values of the value curves, derived from their definitions alone.

Writes one tab-separated line per case:
  point       <curve point> <frequency>
  hzToPoint   <frequency> <result> <curve point>
  indexLevel  <max> <index> <level>
  levelIndex  <max> <level> <index>
  bw          <q index> <text>
  bwToQ       <text> <ok> <q index>
  textToHz    <min> <max> <text> <ok> <frequency>
Frequencies are single-precision values written with nine significant digits,
which read back exactly; results are 0 (ok) or 2147483648 (failed).

  valueCurvesGolden.py               print the table
  valueCurvesGolden.py --write FILE  write it to FILE
  valueCurvesGolden.py --check FILE  exit 1 unless FILE holds exactly it
"""

import math
import re
import struct
import sys
from decimal import ROUND_HALF_UP, Decimal
from fractions import Fraction

OK = 0
FAILED = 0x80000000


def f32(x):
    """Rounds a double to the nearest single-precision value."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def g9(x):
    return "%.9g" % x


# ---- frequency curve -------------------------------------------------------

def curve_point_to_hz(point):
    point = min(max(point, 0), 255)
    exponent = f32(f32(point + 16) / f32(80.0))
    return f32(f32(10.0) * f32(math.pow(10.0, exponent)))


def hz_to_curve_point(hz):
    """(result, point) of a single-precision frequency."""
    if not math.isfinite(hz):
        return FAILED, 0
    if hz <= 0:
        return FAILED, 0
    a = 80.0 * math.log10(hz) - 96.0 + 0.5
    if a < 0:
        return FAILED, 0
    return OK, int(a)


# ---- level tables ----------------------------------------------------------

# (first index, first level in hundredths of a dB, step in hundredths)
SEGMENTS = {
    0: [(1, -13800, 200), (3, -13400, 100), (35, -10200, 50), (83, -7800, 20),
        (223, -5000, 10), (423, -3000, 5)],
    1000: [(1, -13800, 300), (15, -9600, 100), (33, -7800, 20), (223, -4000, 10),
           (423, -2000, 5)],
}


def level_table(max_level):
    segments = SEGMENTS[0 if max_level == 0 else 1000]
    table = [Fraction(-13801, 100)]
    for i in range(1, 1024):
        first, start, step = [s for s in segments if s[0] <= i][-1]
        table.append(Fraction(start + (i - first) * step, 100))
    # every entry the double nearest to its exact decimal value
    return [float(x) for x in table]


def level_to_index(level, table):
    g = level / 100.0
    # nearest entry; of two equally near the higher index
    best = 0
    for i, entry in enumerate(table):
        if abs(entry - g) <= abs(table[best] - g):
            best = i
    return best


def index_to_level(index, table):
    index = min(max(index, 0), 1023)
    x = table[index] * 100
    return int(x + 0.5) if x >= 0 else int(x - 0.5)


# ---- Q and bandwidth tables --------------------------------------------------

Q_TABLE = [
    0.1, 0.105, 0.11, 0.12, 0.125, 0.13, 0.14, 0.15, 0.16, 0.17, 0.18, 0.19, 0.2, 0.21,
    0.22, 0.24, 0.25, 0.27, 0.28, 0.3, 0.32, 0.33, 0.35, 0.38, 0.4, 0.42, 0.45, 0.47,
    0.5, 0.53, 0.56, 0.6, 0.63, 0.67, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1, 1.05, 1.1,
    1.2, 1.25, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2.1, 2.2, 2.4, 2.5, 2.7, 2.8, 3,
    3.2, 3.3, 3.5, 3.8, 4, 4.2, 4.5, 4.7, 5, 5.3, 5.6, 6, 6.3, 6.7, 7, 7.5, 8, 8.4, 9,
    9.5, 10, 10.5, 11, 12, 12.5, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 27,
    28, 30, 32, 34, 35, 38, 40, 42, 45, 47, 50, 53, 56, 60, 63,
]


def bandwidth(q):
    octaves = 2.0 / math.log(2.0) * math.asinh(1.0 / (2.0 * q))
    return float(Decimal(octaves).quantize(Decimal("0.001"), rounding=ROUND_HALF_UP))


BW_TABLE = [bandwidth(Q_TABLE[112 - i]) for i in range(113)]


def bandwidth_text(entry):
    text = "%g" % BW_TABLE[entry]
    return text + {3: "00", 4: "0"}.get(len(text), "")


def leading_number(text, allow_k):
    pattern = r"[0-9]*\.?[0-9]*" + ("k?" if allow_k else "")
    taken = re.match(pattern, text).group(0)
    k = allow_k and taken.endswith("k")
    if k:
        taken = taken[:-1]
    if taken in ("", "."):
        return None, k
    number = float(taken)
    return (number if math.isfinite(number) else None), k


def bandwidth_text_to_q(text):
    number, _ = leading_number(text, False)
    if number is None:
        return None
    c = next((i for i, entry in enumerate(BW_TABLE) if entry >= number), 113)
    if c == 0:
        return 112
    if c == 113:
        return 0
    below = number - BW_TABLE[c - 1]
    above = BW_TABLE[c] - number
    return 112 - (c if above < below else c - 1)


def frequency_text_to_hz(text, low, high):
    number, k = leading_number(text, True)
    if number is None:
        return None
    if k:
        number *= 1000
    if low > number:
        number = low
    if high < number:
        number = high
    if abs(number) > 3.4028234663852886e38:
        return None
    result, point = hz_to_curve_point(f32(number))
    if result != OK:
        return None
    return curve_point_to_hz(point)


# ---- the cases -----------------------------------------------------------------

def lines():
    out = []
    for point in list(range(-5, 301)) + [-2147483648, 2147483647]:
        out.append(("point", point, g9(curve_point_to_hz(point))))

    frequencies = set()
    for point in range(-2, 300):
        hz = curve_point_to_hz(point) if 0 <= point <= 255 else 10 ** ((point + 96) / 80)
        frequencies.add(f32(hz))
        # the rounding edge half way between two points, and a hair either side
        edge = 10 ** ((point + 96.5) / 80)
        frequencies.update({f32(edge), f32(edge * (1 - 1e-6)), f32(edge * (1 + 1e-6))})
    frequencies.update(f32(x) for x in (0.0, -1.0, 1e-30, 15.62, 15.63, 20, 1000, 1500, 20000,
                                        30000, 3.4028234663852886e38))
    for hz in sorted(frequencies):
        result, point = hz_to_curve_point(hz)
        out.append(("hzToPoint", g9(hz), result, point))
    for hz in ("nan", "inf", "-inf"):
        out.append(("hzToPoint", hz, FAILED, 0))

    for max_level in (0, 1000):
        table = level_table(max_level)
        for index in list(range(-2, 1026)) + [-2147483648, 2147483647]:
            out.append(("indexLevel", max_level, index, index_to_level(index, table)))
        levels = {-2147483648, 2147483647, -1000000, 1000000}
        for i, entry in enumerate(table):
            centi = round(entry * 100)
            levels.update((centi, centi + 1))
            if i + 1 < len(table):
                mid = (entry + table[i + 1]) * 50
                levels.update((math.floor(mid), math.ceil(mid)))
        for level in sorted(levels):
            out.append(("levelIndex", max_level, level, level_to_index(level, table)))

    for q in range(-1, 114):
        entry = 112 - q
        out.append(("bw", q, bandwidth_text(entry) if 0 <= entry < 113 else "-"))

    texts = {"%g" % entry for entry in BW_TABLE}
    texts.update(bandwidth_text(i) for i in range(113))
    for low, high in zip(BW_TABLE, BW_TABLE[1:]):
        texts.add("%.4f" % ((low + high) / 2))
    texts.update(("0.5", "10", "0.01", "6.54", "0.257", "1.388", "1.388dB", "0", ".5", "5.",
                  "", ".", "abc", "-1", " 1", "1e3", "nan", "inf", "9" * 400))
    for text in sorted(texts):
        q = bandwidth_text_to_q(text)
        out.append(("bwToQ", text, 0 if q is None else 1, 0 if q is None else q))

    frequency_cases = [(20, 20000, t) for t in (
        "1k", "1.5k", "1K", "50000", "1000", "20", "19", "20000", "1e3", ".5k", "0.02k",
        "k", "kk", "1kk", "", ".", "abc", "-5", " 100", "440Hz", "9" * 400, "9" * 400 + "k")]
    frequency_cases += [(0, 100000, t) for t in ("15.62", "15.63", "30000", "30k", "0", "1K")]
    for low, high, text in frequency_cases:
        hz = frequency_text_to_hz(text, low, high)
        out.append(("textToHz", low, high, text, 0 if hz is None else 1,
                    "0" if hz is None else g9(hz)))
    return "".join("\t".join(str(field) for field in line) + "\n" for line in out)


def golden_main(argv, text, usage):
    """Prints `text`, writes it (--write FILE) or compares a file with it
    (--check FILE): the command line every golden script shares."""
    if len(argv) == 1:
        sys.stdout.write(text)
        return 0
    if len(argv) == 3 and argv[1] == "--write":
        with open(argv[2], "w", newline="\n") as f:
            f.write(text)
        return 0
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], newline="") as f:
            if f.read() == text:
                return 0
        sys.stderr.write("%s differs from what the definitions give\n" % argv[2])
        return 1
    sys.stderr.write(usage)
    return 2


def main(argv):
    return golden_main(argv, lines(), __doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
