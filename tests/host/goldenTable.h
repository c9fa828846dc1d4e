#pragma once

// A golden table written by one of the reference scripts beside these tests:
// rows of tab-separated fields grouped by their first field.

#include <QFile>
#include <QHash>
#include <QStringList>

#include <string>

using GoldenRows = QHash<QString, QList<QStringList>>;

inline GoldenRows readGoldenTable(const QString &fileName)
{
    GoldenRows rows;
    QFile file(QStringLiteral(QAD_TEST_DATA_DIR "/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        const QString kind = fields.takeFirst();
        rows[kind].append(fields);
    }
    return rows;
}

inline const QList<QStringList> &goldenRowsOf(const GoldenRows &rows, const char *kind)
{
    static const QList<QStringList> none;
    const auto it = rows.constFind(QLatin1String(kind));
    return it == rows.cend() ? none : *it;
}

inline std::string goldenTrace(const QStringList &row)
{
    return row.join(QLatin1Char(' ')).toStdString();
}
