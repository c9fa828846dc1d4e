#pragma once

#include "pnlCollection.h"

class libVMemAdapter;
class pnlDescriptor;

// The controls of one panel, keyed by "pnlItemNo" and built from its
// descriptor.
class pnlItems : public pnlCollection
{
public:
    // A descriptor with more controls than this is taken for one without: a
    // level control has a slot per switch, so the slots grow with the square
    // of the count, and no wall panel has near as many.
    static constexpr int maxItems = 64;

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
