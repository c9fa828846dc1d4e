#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The I/O units bound to external memories of this device: for each unit (its
// "ioDevDevice") the channel entries "<memory key>/<component number>" and its
// model. A unit is known only while it has channel entries.
class ioUnitTable
{
public:
    bool contains(const QString &unit) const;
    // In the text order of the units.
    QStringList units() const;
    QStringList entries(const QString &unit) const;
    QString model(const QString &unit) const;
    // The memory that hosts the unit: the key in its first entry.
    QString hostKey(const QString &unit) const;

    // Replaces what was known of the unit; no entries forgets it.
    void insert(const QString &unit, const QStringList &entries, const QString &model);
    void drop(const QString &unit);
    void clear();

    static QString entry(const QString &memoryKey, const QString &component);
    static QString memoryOf(const QString &entry);
    static QString componentOf(const QString &entry);

private:
    QMap<QString, QStringList> m_channels;
    QMap<QString, QString> m_models;
};
