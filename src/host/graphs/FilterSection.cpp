/*
 * Evaluates one analogue filter section at one frequency, giving a level in dB and a phase in
 * radians, working from x = freq / f0. calcFilterSection refuses bad records and answers the flat,
 * delay and zero-gain cases itself. For the rest it fills Inputs once and evaluate switches on the
 * kind. Gain-taking kinds go through shelfOrPeak, which works out the boost from a = 10^(|gain| /
 * 20) and lets evaluate negate both results for a cut. Second-order kinds whose arctangent changes
 * branch at x = 1 take their phase from branchedPhase.
 */
#include "FilterSection.h"

#include <cmath>

// Intermediates are single precision throughout, as the curves are drawn
// from them; only the final level and phase leave the routine.

namespace {

constexpr float pi = 3.14159265358979323846f;
constexpr float halfPi = pi / 2.0f;
// The notch's ratio is 0 at its centre: it is taken as 0.00001, whose level is
// -50 dB, written exactly rather than through a single-precision logarithm.
constexpr float notchFloorDb = -50.0f;

// The values match the kind numbers documented on FilterSection, and lastKind bounds the check in
// calcFilterSection, so a kind added after delay must move lastKind.
enum Kind : std::uint8_t {
    flat = 0,
    peaking,
    highPass1,
    highPass2,
    lowPass1,
    lowPass2,
    bandPass,
    notch,
    lowShelf1,
    lowShelf2,
    highShelf1,
    highShelf2,
    allPass1,
    allPass2,
    highShelfBottom,
    delay,
    lastKind = delay
};

bool takesGain(std::uint8_t kind)
{
    return kind == peaking || kind == lowShelf1 || kind == lowShelf2 || kind == highShelf1
        || kind == highShelf2 || kind == highShelfBottom;
}

// These kinds divide by q through xq and g: only they get xq and g filled, and only they refuse a
// q that is not positive.
bool takesQ(std::uint8_t kind)
{
    return kind == peaking || kind == highPass2 || kind == lowPass2 || kind == bandPass
        || kind == notch || kind == allPass2;
}

// Power ratio to dB, 10 log10: a ratio of 4 gives about 6.02 dB; the squared-magnitude ratios
// below go through this.
float lg(float ratio)
{
    return 10.0f * std::log(ratio) / std::log(10.0f);
}

float lg2(float ratio)
{
    return 2.0f * lg(ratio);
}

// atan(num / g) for a positive num; where g is 0 (x = 1) the quotient has no
// value and the arctangent takes its limit.
float atanOver(float num, float g)
{
    return g == 0.0f ? halfPi : std::atan(num / g);
}

struct Inputs
{
    float x = 0;
    float x2 = 0;
    float a = 1; // 10^(|gain| / 20)
    bool boost = true;
    float q = 0;
    float xq = 0; // x / q, for the kinds that take q
    float g = 0; // q (1 - x²)
    float oneMinusX2 = 0;
};

// Level and phase of a boost; a cut is the reciprocal, so both change sign.
void shelfOrPeak(float &level, float &phase, std::uint8_t kind, const Inputs &in)
{
    const float x = in.x;
    const float x2 = in.x2;
    const float a = in.a;
    switch (kind) {
    // At x = 1 d2 is 0 and the level is lg(a²), the full gain: 6 dB gives a of about 1.995 and
    // lg(3.98), about 6 dB; away from x = 1 d2 dominates and the level falls towards 0.
    case peaking: {
        const float d2 = in.oneMinusX2 * in.oneMinusX2;
        const float xaq = x * a / in.q;
        level = lg((d2 + xaq * xaq) / (d2 + in.xq * in.xq));
        phase = atanOver(x * a, in.g) - atanOver(x, in.g);
        break;
    }
    case lowShelf1:
        level = lg((a * a + x2) / (1.0f + x2));
        phase = std::atan(x / a) - std::atan(x);
        break;
    case lowShelf2:
        level = lg2((a + x2) / (1.0f + x2));
        phase = 2.0f * (std::atan(x / std::sqrt(a)) - std::atan(x));
        break;
    case highShelf1:
        level = lg((1.0f + a * a * x2) / (1.0f + x2));
        phase = std::atan(a * x) - std::atan(x);
        break;
    case highShelf2:
        level = lg2((1.0f + a * x2) / (1.0f + x2));
        phase = 2.0f * (std::atan(std::sqrt(a) * x) - std::atan(x));
        break;
    // Reaches the full gain only as x grows and sits lower at x = 1 than highShelf1: with 6 dB,
    // lg(2 / 1.251) is about 2.04 dB against 3.96 dB.
    default: // highShelfBottom
        level = lg((1.0f + x2) / (1.0f + x2 / (a * a)));
        phase = std::atan(x) - std::atan(x / a);
        break;
    }
}

// The second-order sections whose phase branches at x = 1.
float branchedPhase(std::uint8_t kind, const Inputs &in)
{
    // g = q(1 - x²) is positive below x = 1 and negative above, so t runs from 0 up to pi/2 below
    // and from -pi/2 up to 0 above. The offsets make highPass2, lowPass2 and bandPass meet from
    // both sides: highPass2 gives pi - t, near pi/2, just below and -t, near pi/2, just above.
    const float t = atanOver(in.x, in.g);
    // x = 1 is neither below nor above, so each kind takes the value its branches meet at.
    if (in.x == 1.0f) {
        switch (kind) {
        case highPass2:
            return halfPi;
        case lowPass2:
            return -halfPi;
        case bandPass:
            return 0.0f;
        default: // notch
            return -halfPi;
        }
    }
    const bool below = in.x < 1.0f;
    switch (kind) {
    case highPass2:
        return below ? pi - t : -t;
    case lowPass2:
        return below ? -t : -pi - t;
    case bandPass:
        return below ? halfPi - t : -halfPi - t;
    default: // notch
        return -t;
    }
}

void evaluate(float &level, float &phase, std::uint8_t kind, const Inputs &in)
{
    const float x = in.x;
    const float x2 = in.x2;
    const float d2 = in.oneMinusX2 * in.oneMinusX2;
    const float xq = in.xq;
    const float den2 = d2 + xq * xq;
    level = 0.0f;
    phase = 0.0f;
    switch (kind) {
    case highPass1:
        level = lg(x2 / (x2 + 1.0f));
        phase = halfPi - std::atan(x);
        break;
    case highPass2:
        level = lg(x2 * x2 / den2);
        phase = branchedPhase(kind, in);
        break;
    case lowPass1:
        level = lg(1.0f / (1.0f + x2));
        phase = -std::atan(x);
        break;
    case lowPass2:
        level = lg(1.0f / den2);
        phase = branchedPhase(kind, in);
        break;
    case bandPass:
        level = lg(xq * xq / den2);
        phase = branchedPhase(kind, in);
        break;
    case notch: {
        const float r = d2 / den2;
        level = r == 0.0f ? notchFloorDb : lg(r);
        phase = branchedPhase(kind, in);
        break;
    }
    case allPass1:
        phase = -2.0f * std::atan(x);
        break;
    case allPass2:
        phase = -2.0f * atanOver(x, in.g);
        break;
    default: // the gain-taking kinds
        shelfOrPeak(level, phase, kind, in);
        if (!in.boost) {
            level = -level;
            phase = -phase;
        }
        break;
    }
}

} // namespace

bool calcFilterSection(FilterSection &section)
{
    const std::uint8_t kind = section.kind;
    // Checked first, so a value beyond lastKind never reaches evaluate's default branch, which
    // would treat it as highShelfBottom.
    if (kind > lastKind)
        return false;
    if (!std::isfinite(section.f0) || !std::isfinite(section.freq) || !std::isfinite(section.gain)
        || !std::isfinite(section.q))
        return false;
    if (kind == flat) {
        section.level = 0.0f;
        section.phase = 0.0f;
        return true;
    }
    // Here f0 is milliseconds and freq hertz, so the f0 check is skipped: 1 ms at 1000 Hz gives -2
    // pi, about -6.283 rad, and a 0 ms delay is flat. Finite inputs can still overflow the
    // product, hence the second check.
    if (kind == delay) {
        const float phase = -2.0f * pi * section.freq * section.f0 / 1000.0f;
        if (!std::isfinite(phase))
            return false;
        section.level = 0.0f;
        section.phase = phase;
        return true;
    }
    if (section.f0 <= 0.0f || (takesQ(kind) && section.q <= 0.0f))
        return false;
    // At 0 dB every gain-taking kind is flat, so the result is written without evaluating.
    if (takesGain(kind) && section.gain == 0.0f) {
        section.level = 0.0f;
        section.phase = 0.0f;
        return true;
    }
    Inputs in;
    in.x = section.freq / section.f0;
    in.x2 = in.x * in.x;
    in.oneMinusX2 = 1.0f - in.x2;
    in.q = section.q;
    if (takesQ(kind)) {
        in.xq = in.x / in.q;
        in.g = in.q * in.oneMinusX2;
    }
    in.boost = section.gain > 0.0f;
    in.a = std::pow(10.0f, std::fabs(section.gain) / 20.0f);
    float level = 0;
    float phase = 0;
    evaluate(level, phase, kind, in);
    if (!std::isfinite(level) || !std::isfinite(phase))
        return false;
    section.level = level;
    section.phase = phase;
    return true;
}
