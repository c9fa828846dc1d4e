#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// The shared golden vectors of tests/data/protocol_vectors.txt (the file
// describes its own format).
struct ProtocolVector
{
    QString kind;
    QString name;
    QMap<QString, QString> fields;

    QByteArray hex(const QString &field) const;
    QList<QByteArray> hexList(const QString &field) const;
    qint64 number(const QString &field) const;
    QString text(const QString &field) const { return fields.value(field); }
};

// Every vector of one kind, in file order; fails the calling test when the file
// cannot be read or holds no vector of that kind.
QList<ProtocolVector> protocolVectors(const QString &kind);
