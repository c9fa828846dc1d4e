#include "codec/meterValue.h"

#include <cmath>

namespace editorsim {

QString writeMeterValue(double value)
{
    // Formatted by Qt rather than the C library, so the process's locale never
    // turns the point into a comma.
    return QString::asprintf("%.6g", value);
}

bool readMeterValue(const QString &text, double &value)
{
    bool number = false;
    const double read = text.toDouble(&number);
    if (!number || !std::isfinite(read) || writeMeterValue(read) != text)
        return false;
    value = read;
    return true;
}

} // namespace editorsim
