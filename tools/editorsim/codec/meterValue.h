#pragma once

#include <QString>

// The text of a meter position in a "meter" message: the %g form with six
// significant digits ("0", "0.95", "0.0166667"), never a longer round-trip form.
namespace editorsim {

QString writeMeterValue(double value);
// True, with `value` set, only for a number written exactly in that form.
bool readMeterValue(const QString &text, double &value);

} // namespace editorsim
