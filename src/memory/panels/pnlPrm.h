#pragma once

#include "basedItem.h"

#include <QVariantMap>

class libVMemAdapter;
struct pnlAssignment;

// One assignment slot of a panel item. A song assignment keeps its player
// settings as a preset of the adapter, known by the id in "cptPstId".
class pnlPrm : public basedItem
{
public:
    // `map` holds the slot's "pnlPrmNo"; the slot starts unassigned.
    pnlPrm(const QVariantMap &map, libVMemAdapter *adapter, basedItem *owner);

    bool isValid() const { return m_valid; }

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

private:
    bool read(QVariantMap &map);
    bool replace(const QVariantMap &request, bool dropsOldSong);
    bool storeSong(pnlAssignment &assignment, const QVariantMap &request);

    QVariantMap m_attributes;
    bool m_valid = false;
    libVMemAdapter *m_adapter;
};
