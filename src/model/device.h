#pragma once

#include "basedItem.h"
#include "descContainer.h"
#include "deviceChildren.h"
#include "interfaces.h"

#include <QDomElement>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QVariantMap>

#include <array>

// The root of the device's data model. It builds its children from the
// device descriptor, routes every model command to the child that owns it,
// answers the descriptor, I/O-unit, player-library and specified-parameter
// commands itself, hands every notification from the tree to the hub and
// writes and reads the "device" element of the project file.
//
// Every command, save and load runs under one recursive mutex.
class device : public QObject, public basedItem
{
public:
    // `map` holds "devUID", "devModel", "wkFolder" (the working base folder)
    // and "extFileFolder" (the folder of the editor's files). The hub's
    // IObserver is found on `parent`. `factory` is used while the root is
    // built and not kept.
    device(const QVariantMap &map, const deviceChildFactory &factory, QObject *parent);
    ~device() override;

    // Construction finished every step; the hub stops building without it.
    bool isBuilt() const;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override;

    // Appends "device" under `parent`, then every saved child's element.
    bool saveProject(const QString &cmd, QDomElement &parent) override;

    // Rebuilds the model from the one "device" element right below `root`;
    // `request` is the load request, whose "ioDevs" name the units' editor
    // folders. A document that would fail half-way changes nothing: every unit
    // must be attachable (a safe, unrepeated name, a descriptor of its own model
    // that loads from the folder the request names for it or is cached, and a
    // memory of this device that can be bound to it) and every saved child
    // must accept its part. Scene rows, library entries and GPI rows a child
    // cannot use are left out and the rest loads; the answer is then false all
    // the same. `replaced` tells whether the previous model was given up for the
    // file's, whatever the answer.
    using basedItem::loadProject;
    bool loadProject(const QString &cmd, const QVariantMap &request, const QDomElement &root,
        bool *replaced = nullptr);

private:
    bool createNodes(QObject *hub, const deviceChildFactory &factory);
    void fillRoutes();
    basedItem *node(deviceChild which) const;
    template <class NodeStep, class PlayerStep>
    bool everySaved(NodeStep nodeStep, PlayerStep playerStep) const;
    bool attachUnit(const QVariantMap &request);
    bool detachUnit(QVariantMap &request);
    bool unitAllowed(const QString &unitUID, const QString &unitModel, const QString &folder) const;
    bool applySpecifiedPrms();
    QString unitFolder(const QVariantMap &request, const QString &unitUID) const;
    bool checkLoad(const QString &cmd, const QVariantMap &request, const QDomElement &element) const;
    bool unitsBindable(const QVariantMap &request, const QDomElement &element) const;
    bool loadNodes(const QString &cmd, const QVariantMap &request, const QDomElement &element);
    bool reattachUnits(const QVariantMap &request, const QDomElement &element);

    bool m_built = false;
    IObserver *m_observer;
    QRecursiveMutex m_mutex;
    devicePlayerLibrary *m_player = nullptr;
    descContainer m_descriptors;
    QString m_devUID;
    QString m_devModel;
    QString m_wkFolder;
    QString m_extFileFolder;
    deviceMemories *m_memories = nullptr; // also among m_nodes
    std::array<basedItem *, deviceChildKinds> m_nodes{}; // by deviceChild
};
