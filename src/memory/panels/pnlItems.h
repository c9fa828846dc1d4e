#pragma once

#include "pnlCollection.h"

class libVMemAdapter;
class pnlDescriptor;

// The controls of one panel, keyed by "pnlItemNo" and built from its
// descriptor.
class pnlItems : public pnlCollection
{
public:
    // Neither pointer is owned; call build() to make the items.
    pnlItems(const pnlDescriptor *descriptor, libVMemAdapter *adapter, basedItem *owner);

    // Every item goes and one is made per "item" of the descriptor, all
    // unassigned; building stops at the first item that cannot be made.
    bool build();

    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    // A library's panel element is taken only when it holds as many elements
    // as the panel has items: a file made for another model changes nothing.
    bool loadProject(const QString &cmd, const QDomElement &element) override;

private:
    const pnlDescriptor *m_descriptor;
    libVMemAdapter *m_adapter;
};
