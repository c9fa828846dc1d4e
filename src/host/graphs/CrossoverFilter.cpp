/*
 * Maps a crossover type code and shape to an order, a table family and a Q table column, then
 * evaluates the filter as a cascade of sections through calcFilterSection. makeCrossoverFilter
 * fills the record once, and the caller sets freq before each evaluation. calcCrossoverFilter sums
 * the sections' levels and phases into the record. Every code from 0 to 19 appears in exactly one
 * of the two type tables.
 */
#include "CrossoverFilter.h"

#include "FilterSection.h"

#include <array>

namespace {

constexpr int maxSections = 4;
constexpr int lastOrder = 6;
constexpr int columns = 13;
constexpr float firstOrder = -1.0f; // a section marked so has no Q

enum Pass : std::uint8_t { lowPass = 0, highPass = 1 };
enum Family : std::uint8_t { qFamily = 0, besselFamily = 1 };

// One fixed code's family, order and column, copied unchanged into a CrossoverFilter.
struct TypeRow
{
    std::uint8_t code;
    std::uint8_t family;
    std::uint8_t order;
    std::uint8_t column;
};

// The codes whose alignment is fixed; the others take their column from the shape.
constexpr std::array<TypeRow, 15> fixedTypes{{{0, 0, 0, 3}, {1, 0, 1, 3}, {3, 0, 2, 3},
    {4, 1, 2, 3}, {5, 0, 2, 0}, {7, 0, 3, 3}, {8, 1, 3, 3}, {10, 0, 4, 3}, {11, 1, 4, 3},
    {12, 0, 4, 0}, {14, 0, 5, 3}, {15, 1, 5, 3}, {17, 0, 6, 3}, {18, 1, 6, 3}, {19, 0, 6, 0}}};

struct VariableRow
{
    std::uint8_t code;
    std::uint8_t order;
};

// Each pair is a code and its order; these codes always use the Q family.
constexpr std::array<VariableRow, 5> variableTypes{{{2, 2}, {6, 3}, {9, 4}, {13, 5}, {16, 6}}};

using Sections = std::array<float, maxSections>; // 0 ends the filter

// The Q of each section by order and column.
constexpr std::array<std::array<Sections, columns>, lastOrder + 1> qTable{{
    {{// order 0
        {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}},
    {{// order 1
        {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f}, {-1.0f},
        {-1.0f}, {-1.0f}, {-1.0f}}},
    {{// order 2
        {0.5f}, {0.561231f}, {0.6299605f}, {0.7071068f}, {0.7937005f}, {0.8908987f}, {1.0f},
        {1.122462f}, {1.259921f}, {1.4142136f}, {1.5874011f}, {1.7817974f}, {2.0f}}},
    {{// order 3
        {-1.0f, 0.7071068f}, {-1.0f, 0.7937005f}, {-1.0f, 0.8908987f}, {-1.0f, 1.0f},
        {-1.0f, 1.122462f}, {-1.0f, 1.259921f}, {-1.0f, 1.4142136f}, {-1.0f, 1.5874011f},
        {-1.0f, 1.7817974f}, {-1.0f, 2.0f}, {-1.0f, 2.2449241f}, {-1.0f, 2.5198421f},
        {-1.0f, 2.8284271f}}},
    {{// order 4
        {0.7071068f, 0.7071068f}, {0.5863712f, 0.9571258f}, {0.5575712f, 1.1298298f},
        {0.5411961f, 1.306563f}, {0.5305018f, 1.4961317f}, {0.523043f, 1.7032992f},
        {0.5176381f, 1.9318517f}, {0.5136239f, 2.1853775f}, {0.5105919f, 2.4675697f},
        {0.5082742f, 2.7823834f}, {0.5064868f, 3.134141f}, {0.5050994f, 3.5276172f},
        {0.5040172f, 3.9681188f}}},
    {{// order 5
        {0.5f, 1.0f, 1.0f}, {0.5062389f, 0.7944302f, 1.3955018f},
        {0.5121182f, 0.7402473f, 1.6617525f}, {0.5176381f, 0.7071068f, 1.9318517f},
        {0.522802f, 0.6838389f, 2.2200647f}, {0.527616f, 0.6663663f, 2.5339459f},
        {0.5320889f, 0.6527036f, 2.8793852f}, {0.5362314f, 0.6417266f, 3.2618909f},
        {0.5400561f, 0.6327342f, 3.6870851f}, {0.5435772f, 0.6252596f, 4.1609583f},
        {0.54681f, 0.6189762f, 4.6900369f}, {0.5497703f, 0.6136468f, 5.2815158f},
        {0.5524746f, 0.6090937f, 5.9433809f}}},
    {{// order 6
        {0.5411961f, 0.5411961f, 1.306563f, 1.306563f},
        {0.519496f, 0.5730876f, 1.023179f, 1.8424124f},
        {0.5134289f, 0.5887357f, 0.9470653f, 2.2005573f},
        {0.5097956f, 0.6013449f, 0.8999762f, 2.5629154f},
        {0.5073458f, 0.6121746f, 0.8665857f, 2.9489388f},
        {0.5055996f, 0.6217184f, 0.841286f, 3.3688695f},
        {0.5043145f, 0.6302362f, 0.8213398f, 3.8306488f},
        {0.503349f, 0.6378897f, 0.8051924f, 4.3416746f},
        {0.5026134f, 0.6447914f, 0.7918714f, 4.9094786f},
        {0.5020474f, 0.6510268f, 0.780727f, 5.5420734f},
        {0.5016087f, 0.6566643f, 0.7713025f, 6.2481795f},
        {0.5012668f, 0.6617617f, 0.7632648f, 7.0374046f},
        {0.5009993f, 0.6663693f, 0.7563631f, 7.9204082f}}},
}};

// The factors scale the crossover frequency for a low-pass or a high-pass section, and q -1 marks
// a first-order section as in the Q table.
struct BesselSection
{
    float lowPassFactor;
    float highPassFactor;
    float q;
};

using BesselSections = std::array<BesselSection, maxSections>; // q 0 ends the filter

// Per order, each section's frequency factors (of the crossover frequency)
// and Q.
constexpr std::array<BesselSections, lastOrder + 1> besselTable{{
    {},
    {{{1.0f, 1.0f, -1.0f}}},
    {{{1.2742f, 0.784806153f, 0.57735f}}},
    {{{1.32475f, 0.754859407f, -1.0f}, {1.44993f, 0.689688468f, 0.69104f}}},
    {{{1.43241f, 0.69812414f, 0.52133f}, {1.60594f, 0.62268827f, 0.80554f}}},
    {{{1.60653f, 0.622459587f, 0.51032f}, {1.69186f, 0.591065455f, 0.6112f},
        {1.90782f, 0.524158464f, 1.0233f}}},
    {{{1.78143f, 0.561346783f, 0.50599f}, {1.83514f, 0.544917554f, 0.55961f},
        {1.95645f, 0.511129853f, 0.71085f}, {2.19237f, 0.456127387f, 1.2257f}}},
}};

// Section kinds of the filter maths: first- and second-order high- and low-pass.
std::uint8_t sectionKind(std::uint8_t pass, bool secondOrder)
{
    if (pass == highPass)
        return secondOrder ? 3 : 2;
    return secondOrder ? 5 : 4;
}

} // namespace

bool isVariableCrossoverType(int type)
{
    for (const VariableRow &row : variableTypes) {
        if (row.code == type)
            return true;
    }
    return false;
}

bool makeCrossoverFilter(
    std::uint8_t pass, std::uint8_t type, std::uint8_t shape, float f0, CrossoverFilter &out)
{
    // Checked before anything is written, so a code above 19 fails with out untouched.
    if (type > lastCrossoverType)
        return false;
    out.pass = pass;
    out.f0 = f0;
    for (const TypeRow &row : fixedTypes) {
        if (row.code == type) {
            out.family = row.family;
            out.order = row.order;
            out.column = row.column;
            return true;
        }
    }
    for (const VariableRow &row : variableTypes) {
        if (row.code == type) {
            out.family = qFamily;
            out.order = row.order;
            // The shape arrives as 8 bits, so -6 is 250, and 250 + 6 wraps to column 0. Shape 0
            // gives column 6 and +6 gives column 12. A shape outside -6 .. +6 gives a column that
            // calcCrossoverFilter rejects.
            out.column = std::uint8_t(shape + 6);
            return true;
        }
    }
    return false;
}

bool calcCrossoverFilter(CrossoverFilter &filter)
{
    // The ranges are checked before any table is indexed, since a variable code's column comes
    // straight from the shape.
    if (filter.pass > highPass || filter.family > besselFamily || filter.order > lastOrder
        || filter.column >= columns)
        return false;
    float level = 0;
    float phase = 0;
    FilterSection section;
    section.freq = filter.freq;
    // Sections are read until q is 0. Order 0 rows hold none, so such a filter gives 0 dB and no
    // phase; trailing zeros end shorter cascades.
    for (int i = 0; i < maxSections; ++i) {
        float q = 0;
        section.f0 = filter.f0;
        if (filter.family == qFamily) {
            q = qTable[filter.order][filter.column][std::size_t(i)];
        } else {
            const BesselSection &bessel = besselTable[filter.order][std::size_t(i)];
            q = bessel.q;
            // A Bessel section sits at its own frequency, the crossover frequency times the pass's
            // factor; Q table sections all use f0.
            section.f0 = (filter.pass == highPass ? bessel.highPassFactor : bessel.lowPassFactor)
                * filter.f0;
        }
        if (q == 0.0f)
            break;
        const bool secondOrder = q != firstOrder;
        section.kind = sectionKind(filter.pass, secondOrder);
        // The -1 marker is not passed on: a first-order section is evaluated with q 1.
        section.q = secondOrder ? q : 1.0f;
        // A failing section leaves the record's level and phase unchanged, since both are written
        // only after the loop.
        if (!calcFilterSection(section))
            return false;
        // Cascaded sections add in dB and in phase; variable code 2 with shape 0 is one section
        // with Q 1.0 at f0.
        level += section.level;
        phase += section.phase;
    }
    filter.level = level;
    filter.phase = phase;
    return true;
}
