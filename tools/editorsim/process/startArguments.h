#pragma once

#include <QString>
#include <QStringList>

namespace editorsim {

// The five arguments the editor starts a device process with, each "key=value";
// "native" is itself key=value text, whose values are wrapped as that text needs.
struct StartArguments
{
    QString id;
    QString label;
    QString extFileDir;
    QString work;
    quint16 port = 0;

    QStringList toList() const;
};

} // namespace editorsim
