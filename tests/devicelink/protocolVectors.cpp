/*
 * Loads the golden vectors of one kind from protocol_vectors.txt in the test data directory and
 * gives typed access to their fields. Each line that is neither blank nor a # comment is split on
 * spaces into kind, name and key=value words. The accessors read a field as hex bytes, as a
 * comma-separated list of hex strings or as a number. A lone "-" stands for an empty value.
 */
#include "protocolVectors.h"

#include <QFile>

#include <gtest/gtest.h>

QByteArray ProtocolVector::hex(const QString &field) const
{
    const QString value = fields.value(field);
    // A field that is missing reads as an empty string and so decodes to no bytes.
    return value == QLatin1String("-") ? QByteArray() : QByteArray::fromHex(value.toLatin1());
}

QList<QByteArray> ProtocolVector::hexList(const QString &field) const
{
    QList<QByteArray> list;
    const QString value = fields.value(field);
    if (value == QLatin1String("-"))
        return list;
    // Each comma-separated item is decoded on its own: "0102,03" gives 0102 and 03.
    for (const QString &item : value.split(QLatin1Char(',')))
        list.append(QByteArray::fromHex(item.toLatin1()));
    return list;
}

qint64 ProtocolVector::number(const QString &field) const
{
    bool ok = false;
    // Base 0 follows C prefixes, so 0x10 reads as 16 and a leading 0 as octal; a missing field
    // fails the test and returns 0.
    const qint64 value = fields.value(field).toLongLong(&ok, 0);
    EXPECT_TRUE(ok) << name.toStdString() << ": " << field.toStdString() << " is not a number";
    return value;
}

QList<ProtocolVector> protocolVectors(const QString &kind)
{
    QList<ProtocolVector> vectors;
    QFile file(QStringLiteral(QAD_TEST_DATA_DIR "/protocol_vectors.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return vectors;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Lines with fewer than two words, or of another kind, are skipped.
        if (words.size() < 2 || words.at(0) != kind)
            continue;
        ProtocolVector vector{words.at(0), words.at(1), {}};
        for (int i = 2; i < words.size(); ++i) {
            const int equals = words.at(i).indexOf(QLatin1Char('='));
            // equals > 0 needs a non-empty key; words without '=' are dropped, and the value keeps
            // any later '='.
            if (equals > 0)
                vector.fields.insert(words.at(i).left(equals), words.at(i).mid(equals + 1));
        }
        vectors.append(vector);
    }
    EXPECT_FALSE(vectors.isEmpty()) << "no vector of kind " << kind.toStdString();
    return vectors;
}
