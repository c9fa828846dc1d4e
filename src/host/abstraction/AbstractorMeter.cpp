/*
 * Maps raw meter codes to bar positions from 0 to 1, and to the matching position texts. Each of
 * four increasing code tables is a scale. meterScaleOf picks one from the item's "abstType",
 * forces the output component to scale 3 on one device model, and reads the item's "reverse".
 * meterScaleIndex binary-searches the code in that table and flips the index when reverse is 1;
 * the position is index / (count - 1). meterToPositions returns that position as a float, while
 * meterPositionTexts looks up the same index in texts built once by positionTexts, so both paths
 * agree for any code.
 */
#include "Abstractor.h"

#include "mapGetters.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// Increasing 12-bit meter codes; entry i is the lowest code at which the
// meter stands at position i. The repeated top codes belong to the scales.
constexpr int meterScale0[] = {1542, 1597, 1664, 1746, 1818, 1878, 1950, 2038, 2096, 2160, 2238,
    2318, 2375, 2444, 2528, 2595, 2656, 2731, 2819, 2886, 2970, 3074, 3141, 3225, 3329, 3350, 3372,
    3396, 3422, 3450, 3480, 3513, 3548, 3585, 3605, 3627, 3651, 3677, 3705, 3735, 3768, 3803, 3840,
    3850, 3861, 3871, 3883, 3894, 3907, 3919, 3932, 3946, 3960, 3975, 3990, 4023, 4058, 4095, 4095,
    4095, 4095};

constexpr int meterScale1[] = {1491, 1542, 1574, 1610, 1650, 1695, 1746, 1797, 1829, 1865, 1905,
    1950, 2001, 2053, 2084, 2120, 2160, 2205, 2251, 2308, 2340, 2375, 2415, 2460, 2511, 2563, 2595,
    2631, 2671, 2715, 2766, 2819, 2837, 2857, 2878, 2901, 2926, 2952, 2980, 3010, 3042, 3074, 3093,
    3112, 3134, 3156, 3181, 3207, 3235, 3265, 3297, 3329, 3339, 3348, 3358, 3368, 3378, 3389, 3400,
    3412, 3424, 3436, 3449, 3462, 3476, 3490, 3505, 3520, 3536, 3552, 3569, 3585, 3594, 3603, 3613,
    3623, 3633, 3644, 3655, 3667, 3679, 3691, 3704, 3717, 3731, 3745, 3760, 3775, 3790, 3807, 3824,
    3840, 3849, 3859, 3868, 3878, 3889, 3899, 3910, 3922, 3934, 3946, 3959, 3972, 3986, 4000, 4015,
    4030, 4045, 4062, 4078, 4095, 4095, 4095, 4095, 4095};

constexpr int meterScale2[] = {3329, 3361, 3396, 3436, 3480, 3530, 3585, 3616, 3651, 3691, 3735,
    3745, 3754, 3764, 3774, 3785, 3796, 3806, 3818, 3829, 3840, 3846, 3852, 3858, 3865, 3871, 3878,
    3885, 3892, 3899, 3907, 3914, 3922, 3930, 3938, 3946, 3954, 3963, 3972, 3981, 3990, 4000, 4009,
    4019, 4029, 4040, 4050, 4061, 4072, 4084, 4095};

constexpr int meterScale3[] = {1491, 1542, 1569, 1599, 1632, 1669, 1709, 1754, 1797, 1824, 1854,
    1887, 1924, 1964, 2008, 2053, 2080, 2109, 2142, 2179, 2219, 2263, 2308, 2335, 2365, 2398, 2434,
    2474, 2518, 2563, 2583, 2605, 2628, 2653, 2679, 2709, 2740, 2773, 2810, 2832, 2853, 2875, 2900,
    2926, 2954, 2984, 3017, 3052, 3080, 3101, 3123, 3146, 3172, 3199, 3229, 3260, 3295, 3329, 3343,
    3356, 3371, 3386, 3402, 3418, 3436, 3454, 3474, 3494, 3515, 3538, 3561, 3585, 3598, 3612, 3626,
    3641, 3657, 3673, 3691, 3709, 3729, 3749, 3770, 3793, 3816, 3840, 3847, 3853, 3860, 3867, 3874,
    3881, 3889, 3896, 3904, 3912, 3920, 3929, 3938, 3946, 3955, 3965, 3974, 3984, 3994, 4004, 4015,
    4025, 4036, 4048, 4059, 4071, 4084, 4095, 4095, 4095};

// Fixing the counts makes any edit that adds or drops an entry fail to build. The counts set the
// step size, so 61 entries give steps of 1/60.
static_assert(std::size(meterScale0) == 61 && std::size(meterScale1) == 116
    && std::size(meterScale2) == 51 && std::size(meterScale3) == 116);

// A table together with its length, so the search needs no fixed size.
struct meterScale
{
    const int *codes;
    int count;
};

constexpr meterScale meterScales[] = {
    {meterScale0, int(std::size(meterScale0))},
    {meterScale1, int(std::size(meterScale1))},
    {meterScale2, int(std::size(meterScale2))},
    {meterScale3, int(std::size(meterScale3))},
};

// The output meters of the model family are read on the finest scale
// whatever their row says.
constexpr int outputMeterComponent = 20001;
// An index into meterScales.
constexpr int outputMeterScale = 3;

// Every position a scale can give, written once: a reading then costs a
// search and two shared texts.
const QStringList &positionTexts(int scale)
{
    // Built once on the first call and shared after that. texts[s][i] is positionText(i / (count -
    // 1)), the same value meterScalePosition gives for index i. The scale must be 0 to 3.
    static const std::array<QStringList, std::size(meterScales)> texts = [] {
        std::array<QStringList, std::size(meterScales)> all;
        for (size_t s = 0; s < all.size(); ++s) {
            const int count = meterScales[s].count;
            for (int index = 0; index < count; ++index)
                all[s].append(Abstractor::positionText(
                    count == 1 ? 0.0f : float(index) / float(count - 1)));
        }
        return all;
    }();
    return texts[size_t(scale)];
}

} // namespace

bool Abstractor::meterToPositions(float &valuePosition, float &peakPosition, quint16 value,
    quint16 peak, const QVariantMap &meterItem)
{
    int scale = -1;
    qint16 reverse = 0;
    if (!meterScaleOf(scale, reverse, meterItem))
        return false;
    const meterScale &table = meterScales[scale];
    float valueAt = 0;
    float peakAt = 0;
    // Both codes use the same scale and direction, and the outputs are written only when both
    // searches succeed.
    if (!meterScalePosition(valueAt, table.codes, table.count, value, reverse)
        || !meterScalePosition(peakAt, table.codes, table.count, peak, reverse))
        return false;
    valuePosition = valueAt;
    peakPosition = peakAt;
    return true;
}

bool Abstractor::meterScaleOf(int &scale, qint16 &reverse, const QVariantMap &meterItem) const
{
    int type = -1;
    // meterScaleType never fails; a missing "abstType" gives -1, which the range check refuses.
    meterScaleType(type, meterItem);
    if (type < 0 || type >= int(std::size(meterScales)))
        return false;
    qint16 direction = 0;
    // A missing "reverse" stays 0, which reads the scale forward.
    getMapShort(direction, meterItem, "reverse");
    scale = type;
    reverse = direction;
    return true;
}

void Abstractor::meterPositionTexts(QString &valueText, QString &peakText,
    const meterPoint &point, quint16 value, quint16 peak)
{
    // point.scale must be 0 to 3, since it indexes both tables without a check.
    const meterScale &table = meterScales[point.scale];
    const QStringList &texts = positionTexts(point.scale);
    valueText = texts.at(meterScaleIndex(table.codes, table.count, value, point.reverse));
    peakText = texts.at(meterScaleIndex(table.codes, table.count, peak, point.reverse));
}

bool Abstractor::meterScaleType(int &scale, const QVariantMap &meterItem) const
{
    qint32 type = 0;
    scale = getMapInt(type, meterItem, "abstType") ? type : -1;
    qint32 cpt = 0;
    // The override applies only when the device model text matches and the item's "cpt" is present
    // and equals the output component, whatever its abstType.
    if (m_devModel.contains(QLatin1String("QAD")) && getMapInt(cpt, meterItem, "cpt")
        && cpt == outputMeterComponent)
        scale = outputMeterScale;
    return true;
}

bool Abstractor::meterScalePosition(
    float &position, const int *scale, int count, quint16 code, qint16 reverse)
{
    if (!scale || count < 1)
        return false;
    const int index = meterScaleIndex(scale, count, code, reverse);
    // A one-entry scale always gives 0, so the division never sees zero. Scale 2, with 51 entries,
    // maps index 25 to 25 / 50 = 0.5.
    position = count == 1 ? 0.0f : float(index) / float(count - 1);
    return true;
}

int Abstractor::meterScaleIndex(const int *scale, int count, quint16 code, qint16 reverse)
{
    const int *end = scale + count;
    // Forward: lower_bound gives the first entry not below the code. Codes below the first entry
    // give 0, and codes above the last give the top index. In scale 0, code 4095 gives 57, the
    // first of the repeated tops, while 4096 gives 60.
    if (reverse != 1)
        return code > end[-1] ? count - 1 : int(std::lower_bound(scale, end, int(code)) - scale);
    if (code > end[-1])
        return 0;
    if (code < scale[0])
        return count - 1;
    // Reversed: codes above the last entry give 0, and codes below the first give the top index;
    // otherwise the result is count minus the upper_bound index. In scale 2, code 3329 gives 51 -
    // 1 = 50, and code 4095 gives 51 - 51 = 0.
    return count - int(std::upper_bound(scale, end, int(code)) - scale);
}
