#pragma once

#include "deviceChildren.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class vCptMems;

// The device's library of SD-player songs: each item is the preset bytes of
// the virtual SD-player component, numbered 1 to 65534 when stored and kept
// under its owner (the kind of assignment that uses it), so an owner can drop
// one item or all of its own.
//
// The item operations hold the virtual memory's lock for their whole run; the
// lock is not recursive, so none of them calls another. The library
// operations take no lock: the device root serialises them.
class vMemMP3Player : public devicePlayerLibrary
{
public:
    explicit vMemMP3Player(vCptMems &virtualMemory);
    ~vMemMP3Player() override;

    vMemMP3Player(const vMemMP3Player &) = delete;
    vMemMP3Player &operator=(const vMemMP3Player &) = delete;

    bool storeItem(QString &number, const QString &owner, const QVariantMap &settings) override;
    bool storeBytes(QString &number, const QString &owner, const QByteArray &bytes);
    bool recallItem(QVariantMap &settings, const QString &number) override;
    bool itemData(QByteArray &bytes, const QString &number) override;
    bool deleteItems(QStringList &removed, const QString &owner, const QString &number);
    bool deleteItem(const QString &owner, const QString &number) override;
    QStringList itemsOf(const QString &owner) override;

    bool getLibData(QVariantMap &map) override;
    bool setLibData(QVariantMap &map) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;
    bool checkProject(const QString &cmd, const QDomElement &element) const override;

private:
    bool settingsToBytes(const QVariantMap &settings, QByteArray &bytes);
    bool bytesToSettings(const QByteArray &bytes, QVariantMap &settings);
    quint16 freeNumber() const;
    void addNew(QString &text, quint16 number, const QString &owner, const QByteArray &bytes);
    const QByteArray *findItem(const QString &number) const;
    void addItem(quint16 number, const QString &owner, const QByteArray &bytes);
    QDomElement libraryElement(QDomDocument &document) const;
    void readLibrary(const QDomElement &root);
    void clear();

    vCptMems &m_virtualMemory;
    QMap<quint16, QByteArray> m_items;
    QMap<QString, QList<quint16>> m_owners;
};
