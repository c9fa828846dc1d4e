/*
 * Hooks the Abstractor's four memory reads to an IData hub. Parameter reads pass their own map to
 * cmd_Prm. Memory lists go to cmd_Mem with empty keys. Element and component lists go to cmd_Elm
 * and cmd_Cpt with a copy of the caller's key.
 */
#pragma once

#include "Abstractor.h"
#include "interfaces.h"

#include <QObject>

// Answers the Abstractor's reads from a hub, as the host link does.
inline void answerFromHub(Abstractor &abstractor, IData &hub)
{
    // The hub is captured by reference, so it must outlive these connections.
    QObject::connect(&abstractor, &Abstractor::signalGetMemApiPrmData,
        [&hub](QVariantMap &map) { hub.get("cmd_Prm", map); });
    QObject::connect(
        &abstractor, &Abstractor::signalGetMemApiMemData, [&hub](QList<QVariantMap> &list) {
            QVariantMap keys;
            hub.getList("cmd_Mem", keys, list);
        });
    QObject::connect(&abstractor, &Abstractor::signalGetMemApiElmData,
        [&hub](QList<QVariantMap> &list, const QVariantMap &key) {
            QVariantMap keys = key;
            hub.getList("cmd_Elm", keys, list);
        });
    QObject::connect(&abstractor, &Abstractor::signalGetMemApiCptData,
        [&hub](QList<QVariantMap> &list, const QVariantMap &key) {
            QVariantMap keys = key;
            hub.getList("cmd_Cpt", keys, list);
        });
}
