#pragma once

#include "pnlCollection.h"

#include <QDomElement>
#include <QString>

class deviceDescriptor;
class libVMemAdapter;

// The device's wall-panel slots, keyed by "pnlNo": as many as the device
// descriptor's "PNL" names, each without a model until the configuration
// gives one. Every child is a pnlModel.
class pnlModels : public pnlCollection
{
public:
    // A descriptor past this many slots is taken for none: no panel system has
    // near as many, and each slot costs a node.
    static constexpr quint32 maxPanels = 256;

    pnlModels(deviceDescriptor *descriptor, const QString &descriptorFolder,
        libVMemAdapter *adapter, basedItem *owner);

    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;
    // A configuration is refused whole when one of its panels names a model
    // that is no plain file name or that the descriptor folder does not
    // describe: such a panel would get no items, and the next store of each
    // library would lose its settings for that panel.
    bool checkProject(const QString &cmd, const QDomElement &element) const override;
    // Whether every panel of the configuration names a panel of the device.
    bool namesOnlyItsPanels(const QDomElement &element) const;

    // Whether the descriptor folder holds a readable descriptor of `model`.
    bool describes(const QString &model) const;
    // The model of the panel of that key; empty for none.
    QString modelOf(const QString &key) const;

private:
    bool buildPanels();
    bool recallByPosition(const QDomElement &panels);
    static QList<QDomElement> configuredPanels(const QDomElement &element);

    quint32 m_count = 0;
    QString m_descriptorFolder;
    libVMemAdapter *m_adapter;
};
