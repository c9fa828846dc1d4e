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
// Only the memory itself is made so far; the virtual components are not
// created in it yet. Without the engine every operation but the "cmd_Cpt"
// list fails.
class vCptMems
{
public:
    vCptMems();
    virtual ~vCptMems();

    vCptMems(const vCptMems &) = delete;
    vCptMems &operator=(const vCptMems &) = delete;

    bool get(const QString &cmd, QVariantMap &map);
    bool set(const QString &cmd, QVariantMap &map);
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);
    bool cfgDefault();
    QMutex &mutex();

private:
    bool createMemory();

    QObject *m_memoryObject = nullptr;
    IData *m_memory = nullptr;
    QMap<QString, QVariantMap> m_components;
    QMutex m_mutex;
};
