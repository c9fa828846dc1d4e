#pragma once

#include "basedItem.h"
#include "basedMap.h"
#include "typedKeys.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QVariantMap>

class deviceDescriptor;

// The parameter address of a GPI assignment: "devUID" and the seven keys
// that place a parameter.
const typedKeys &gpiParameterAddress();

// One general-purpose port: the settings of its assignment ("chNo",
// "gpiAssign" and the keys of the code). A set is checked whole first, so a
// refused one leaves the settings as they were.
class gpiChannel : public basedItem
{
public:
    // The channel's terminal codes run from 0 to `terminalCodes` - 1.
    gpiChannel(const QString &elementTag, quint32 terminalCodes, basedItem *owner);

    // Copies every key of the settings into `map`.
    bool get(const QString &cmd, QVariantMap &map) override;
    // On acceptance the project is marked modified.
    bool set(const QString &cmd, QVariantMap &map) override;
    // Appends the channel's element, one attribute per settings key.
    bool saveProject(const QString &cmd, QDomElement &parent) override;

    // The settings `request` would give, without changing anything; false
    // when it is refused.
    virtual bool check(const QVariantMap &request, QVariantMap &next) const = 0;
    // Whether a load may take `row`, the attributes of one of the channel's
    // project elements as texts: its settings fit the channel, and a
    // terminal it names is one of the channel's codes. The pages have no
    // text for any other terminal, so it would be lost at the next save from
    // a page.
    bool takesRow(const QVariantMap &row) const;

    // The settings given at construction were accepted.
    bool isValid() const { return m_valid; }

protected:
    // Takes "chNo", "gpiAssign" and `common` from `request`, then the keys
    // `byCode` lists for its code; a code past the table is refused.
    static bool takeByCode(QVariantMap &next, const QVariantMap &request, const typedKeys &common,
        const QList<typedKeys> &byCode);

    // Whether the row's settings are ones a set would take.
    virtual bool rowFits(const QVariantMap &row) const;
    // Checks and takes `request`; the sets and construction go through it.
    virtual bool apply(const QVariantMap &request);
    // For a constructor: applies `settings` and records whether they were
    // taken.
    void construct(const QVariantMap &settings);

    QVariantMap m_settings;

private:
    QString m_elementTag;
    quint32 m_terminalCodes;
    bool m_valid = false;
};

// The device's general-purpose ports of one direction, keyed by "chNo": as
// many as the descriptor's "GPI" element names, each at its defaults until
// set. The whole direction travels as one document: under "data" of its
// config-data request and as its element of the project file. A project's
// channel elements that cannot be taken are left out and the rest loads; a
// config-data document with one is refused whole.
class gpiCollection : public basedItem, public basedMap
{
public:
    struct names
    {
        const char *infoCmd; // one channel's settings; the list forms cover all
        const char *configCmd; // the whole direction as "data"
        const char *rootTag;
        const char *channelTag;
        const char *countAttribute; // of the descriptor's "GPI" element
    };

    // A count the descriptor does not give as a number is 0; more than
    // maxChannels counts as none, so a damaged descriptor cannot make the
    // model grow without bound.
    static constexpr quint32 maxChannels = 1024;

    gpiCollection(deviceDescriptor *descriptor, const names &names, basedItem *owner);

    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override;

    bool saveProject(const QString &cmd, QDomElement &parent) override;
    // False when an element was left out; the channels take the others.
    bool loadProject(const QString &cmd, const QDomElement &element) override;

protected:
    // Every channel at its defaults; the derived constructor calls it once
    // its channel maker can run.
    bool createDefaults();

    virtual gpiChannel *makeChannel(quint32 number) = 0;
    // Takes `elements`, each naming its own channel, into the fresh default
    // channels.
    virtual void applyElements(const QList<QDomElement> &elements) = 0;

    gpiChannel *channelOf(const QVariantMap &map) const;
    const names &tags() const { return m_names; }

private:
    // The channel elements below `root`, at any depth, in document order,
    // that a load can take: each names a channel that no earlier element
    // names, and its channel takes the row. The others are named in a debug
    // line; false when there were any.
    bool usableElements(const QDomElement &root, QList<QDomElement> &usable) const;
    // Every channel at its defaults, then `elements` taken.
    bool reload(const QList<QDomElement> &elements);
    QByteArray configDocument() const;
    bool setConfigData(const QVariantMap &map);

    names m_names;
    quint32 m_count = 0;
};
