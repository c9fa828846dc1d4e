#pragma once

#include "BaseGraph.h"
#include "FilterSection.h"
#include "FrequencyGrid.h"
#include "GraphAxis.h"

#include <QList>
#include <QVariantMap>

#include <array>

// The level response of a parametric equaliser of 1 to 8 bands on the
// frequency grid, in 1/512 dB, with one control point per band. Fed with the
// band records of the parameter memory ("type", "qual", "freq", "gain",
// "bypass" and their "...Exbit" keys) and kept in step by the band setters.
class PeqGraph : public BaseGraph
{
public:
    static constexpr int maxBands = 8;

    PeqGraph(int points, int topDb, int bottomDb);

    bool calculate() override;
    bool getPoints(QString &text) override;
    bool getEnable(int &enable, int &visible) override;
    bool getLock(int &lock) override;
    void setXMax() override;
    void setYMax() override;
    bool sumCurves(int index) override;
    // The curve of one band: q, frequency in tenths of a hertz, gain in tenths
    // of a dB, band type; moves the band's control point to the grid index
    // at or above the frequency.
    virtual bool calcCurve(float q, int freq, int gain, int type, int band);

    bool setBands(const QList<QVariantMap> &records, int enable, int visible);
    bool loadBands(const QList<QVariantMap> &records);
    bool setBandType(bool &changed, int value, int exbit, int band);
    bool setBandQual(bool &changed, float value, int exbit, int band);
    bool setBandFreq(bool &changed, float value, int exbit, int band);
    bool setBandGain(bool &changed, int value, int exbit, int band);
    bool setBandBypass(bool &changed, int value, int exbit, int band);
    bool setEnable(bool &changed, int value);
    bool setVisible(bool &changed, int value);

    // The graph text of one band's control point, its y in tenths of a dB.
    bool getControlPointText(QString &text, bool &enable, int &lock, int band);
    // A position "x:y" (fractions of the frame) to a frequency on the
    // frequency curve and a gain in hundredths of a dB; the gain is kept for
    // the band types drawn without one. False, outputs untouched, unless both
    // parts are finite numbers and the band exists.
    bool convertControlPoint(float &freq, qint16 &gain, const QString &text, int band);

    int bandCount() const { return m_bandCount; }
    const QList<QVariantMap> &bandRecords() const { return m_records; }

protected:
    PeqGraph(int points, const GraphAxis &axis);

    // The values a band is drawn from, as loadBands derives them.
    struct Band
    {
        int type = 0;
        float q = 0;
        int freq = 0; // tenths of a hertz
        int gain = 0; // tenths of a dB
        int bypass = 0;
        int typeExbit = 0;
        int qualExbit = 0;
        int freqExbit = 0;
        int gainExbit = 0;
        int bypassExbit = 0;
        int controlPoint = 0; // grid index
    };

    bool isValid() const { return m_grid.isValid(); }
    bool isShown(int band) const { return m_bands[std::size_t(band)].bypass == 0; }

    // Evaluates the band's section at every grid frequency and hands each
    // result to store(point index, section); false if a section fails.
    template <class Store>
    bool evaluateBand(float q, int freq, int gain, int type, int band, Store store);

    FrequencyGrid m_grid;
    GraphAxis m_axis;

private:
    using SameValue = bool (*)(const QVariant &stored, const QVariant &value);
    bool setBandValue(bool &changed, const QString &key, const QVariant &value, SameValue same,
        int exbit, int band);
    bool setItemValue(bool &changed, int &stored, int value);

    QList<QVariantMap> m_records;
    int m_bandCount = 0;
    int m_enable = 1;
    int m_visible = 1;
    std::array<Band, maxBands> m_bands{};
    std::array<std::array<qint16, FrequencyGrid::maxPoints>, maxBands> m_curves{};
    std::array<qint16, FrequencyGrid::maxPoints> m_sum{};
};

// The kind of section a band type is drawn with (an unknown type draws as a
// peaking band, which loadBands bypasses).
std::uint8_t sectionKindOfBandType(int type);

template <class Store>
bool PeqGraph::evaluateBand(float q, int freq, int gain, int type, int band, Store store)
{
    if (!isValid() || band < 0 || band >= maxBands)
        return false;
    const int lowest = m_grid.at(0);
    const int highest = m_grid.at(m_grid.size() - 1);
    const int at = m_grid.firstAtLeast(freq < lowest ? lowest : freq > highest ? highest : freq);
    m_bands[std::size_t(band)].controlPoint = at;
    FilterSection section;
    section.kind = sectionKindOfBandType(type);
    section.f0 = float(m_grid.at(at)); // moved up to the next grid frequency
    section.gain = float(gain) / 10.0f;
    section.q = q;
    for (int i = 0; i < m_grid.size(); ++i) {
        section.freq = float(m_grid.at(i));
        if (!calcFilterSection(section))
            return false;
        store(i, section);
    }
    return true;
}
