/*
 * Gives every graph default answers that fail, and builds the graph text from them. getGraphText
 * has writeHeader ask setXMax and setYMax for the frame, then calls the virtual getPoints,
 * getEnable and getLock, stopping at the first false. The static helpers format points and fold
 * extension bits into an item lock for the overrides.
 */
#include "BaseGraph.h"

#include "stringHelpers.h"

#include <charconv>

namespace {

constexpr int lockedBit = 0x2000;
constexpr int partLockedBit = 0x1000;

} // namespace

BaseGraph::~BaseGraph() = default;

bool BaseGraph::calculate()
{
    return false;
}

bool BaseGraph::getPoints(QString &text)
{
    text.clear();
    return false;
}

bool BaseGraph::getEnable(int &enable, int &visible)
{
    enable = 0;
    visible = 0;
    return false;
}

// A graph that does not override this reports its item as fully locked.
bool BaseGraph::getLock(int &lock)
{
    lock = 2;
    return false;
}

void BaseGraph::setXMax()
{
    m_xMax = 0;
}

void BaseGraph::setYMax()
{
    m_yMax = 0;
}

bool BaseGraph::sumCurves(int /*index*/)
{
    return false;
}

bool BaseGraph::getGraphText(QString &text, int &enable, int &visible, int &lock)
{
    // The header replaces whatever text held, so points are appended after it; the base getPoints
    // clears it again and fails.
    writeHeader(text);
    if (!getPoints(text) || !getEnable(enable, visible))
        return false;
    return getLock(lock);
}

void BaseGraph::writeHeader(QString &text)
{
    setXMax();
    setYMax();
    text = QStringLiteral("xMAX:%1/yMAX:%2").arg(m_xMax).arg(m_yMax);
}

bool BaseGraph::pointText(QString &out, int x, int y)
{
    // Written into a buffer on the stack: the editor redraws every point of
    // a curve on each change, and a string per number costs an allocation.
    constexpr int intDigits = 11; // sign and ten digits
    char buffer[2 + 2 * intDigits];
    buffer[0] = '/';
    char *end = std::to_chars(buffer + 1, buffer + 1 + intDigits, x).ptr;
    *end++ = ':';
    end = std::to_chars(end, end + intDigits, y).ptr;
    out.clear();
    // For x 12 and y -3 the buffer holds /12:-3, six characters.
    out += QLatin1String(buffer, int(end - buffer));
    return true;
}

bool BaseGraph::realPointText(QString &out, float x, float y)
{
    out = QLatin1Char('/') + sixDigitText(double(x)) + QLatin1Char(':') + sixDigitText(double(y));
    return true;
}

int BaseGraph::lockOf(std::initializer_list<int> exbits, int lock)
{
    return lockOf(exbits.begin(), exbits.size(), lock);
}

// For bits 0x1000, 0, 0x2000 the walk gives 1, then returns 2 at the third entry; a lock passed in
// as 1 is never lowered.
int BaseGraph::lockOf(const int *exbits, std::size_t count, int lock)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (exbits[i] & lockedBit)
            return 2;
        if (exbits[i] & partLockedBit)
            lock = 1;
    }
    return lock;
}
