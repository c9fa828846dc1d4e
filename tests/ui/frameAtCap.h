#pragma once

#include <QString>

// The largest frame a page may send (1 MiB of UTF-8): the command's opening
// tag, as many copies of `element` as fit, blanks up to the cap, the closing
// tag.
inline QString frameAtCap(const QString &command, const QString &element)
{
    constexpr int cap = 1024 * 1024;
    const QString head = QStringLiteral(R"(<cmd cmd="%1">)").arg(command);
    const QString tail = QStringLiteral("</cmd>");
    QString big = head;
    while (big.size() + element.size() + tail.size() <= cap)
        big += element;
    big += QString(cap - big.size() - tail.size(), QLatin1Char(' ')) + tail;
    return big;
}
