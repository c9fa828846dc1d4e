#pragma once

#include "interfaces.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariantMap>

// A scratch memory of the parameter memory engine, not linked to the device,
// that converts a virtual component's settings to and from its preset bytes.
// Its users take mutex() around each of their sequences of operations; the
// operations themselves take no lock.
//
// It holds one component of each virtual type: 1 the SD player, 2 and 3 the
// one- and two-way speaker processors. A type whose database cannot be loaded
// or lacks it is simply missing. Without the engine every operation but the
// "cmd_Cpt" list fails.
class vCptMems
{
public:
    vCptMems();
    // Loads the engine and the databases from `programFolder` instead of the
    // program's own folder.
    explicit vCptMems(const QString &programFolder);
    virtual ~vCptMems();

    vCptMems(const vCptMems &) = delete;
    vCptMems &operator=(const vCptMems &) = delete;

    bool get(const QString &cmd, QVariantMap &map);
    bool set(const QString &cmd, QVariantMap &map);
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);
    bool cfgDefault();
    QMutex &mutex();

private:
    bool createMemory(const QString &programFolder);
    void createComponents(const QString &programFolder);

    QObject *m_memoryObject = nullptr;
    IData *m_memory = nullptr;
    QMap<QString, QVariantMap> m_components;
    QMutex m_mutex;
};
