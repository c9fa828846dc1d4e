#pragma once

#include <QString>

#include <initializer_list>

// A curve the editor draws beside a parameter block, rendered as graph text:
// the header "xMAX:<x>/yMAX:<y>" followed by one "/<x>:<y>" per point.
// Subclasses hold the inputs and the curves; the base holds the frame and the
// text form. No signals and no locks: graphs live on the caller's thread.
class BaseGraph
{
public:
    virtual ~BaseGraph();

    // Recomputes every curve from the stored inputs.
    virtual bool calculate();
    // Appends the shown curve's points to text. The base clears text and fails,
    // which is what a graph that renders per way gives the common text.
    virtual bool getPoints(QString &text);
    virtual bool getEnable(int &enable, int &visible);
    virtual bool getLock(int &lock);
    virtual void setXMax();
    virtual void setYMax();
    // Combines the single curves of a graph that keeps several.
    virtual bool sumCurves(int index);
    // The eighth operation, the curve of one band or filter, takes arguments
    // of its own in each family and is declared there.

    // The header, the points and the item values; false at the first step that fails.
    bool getGraphText(QString &text, int &enable, int &visible, int &lock);

    static bool pointText(QString &out, int x, int y);
    static bool realPointText(QString &out, float x, float y);

    // Item lock over extension bits in walk order: 0x2000 ends the walk with
    // 2, 0x1000 makes it 1 and the walk goes on.
    static int lockOf(std::initializer_list<int> exbits, int lock = 0);
    static int lockOf(const int *exbits, std::size_t count, int lock = 0);

    int xMax() const { return m_xMax; }
    int yMax() const { return m_yMax; }

protected:
    BaseGraph() = default;
    BaseGraph(const BaseGraph &) = delete;
    BaseGraph &operator=(const BaseGraph &) = delete;

    // Sets the frame and replaces text with the header.
    void writeHeader(QString &text);

    // A setter's store: changed tells whether the value or its extension
    // bits differ from those held; both are then held.
    template <class T>
    static void storeSetting(bool &changed, T &stored, int &storedExbit, T value, int exbit)
    {
        changed = !(stored == value) || storedExbit != exbit;
        stored = value;
        storedExbit = exbit;
    }

    int m_xMax = 0;
    int m_yMax = 0;
};
