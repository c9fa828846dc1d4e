#pragma once

#include "basedItem.h"

#include <QVariantMap>

#include <memory>

class libVMemAdapter;
class pnlDescriptor;
class pnlPrms;

// One control of a panel: a switch with one assignment slot, or a level
// control with one slot per switch of the panel.
class pnlItem : public basedItem
{
public:
    enum itemType : quint32 { switchItem = 0, levelItem = 1 };

    // `map` holds the item's "pnlItemNo"; its type comes from the descriptor.
    pnlItem(const QVariantMap &map, const pnlDescriptor *descriptor, libVMemAdapter *adapter,
        basedItem *owner);
    ~pnlItem() override;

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
    bool init(const QVariantMap &map);
    bool typeOf(quint32 number, quint32 &type) const;
    bool slotCount(quint32 type, quint32 &count) const;

    QVariantMap m_attributes;
    quint32 m_type = switchItem;
    bool m_valid = false;
    std::unique_ptr<pnlPrms> m_prms;
    libVMemAdapter *m_adapter;
    const pnlDescriptor *m_descriptor;
};
