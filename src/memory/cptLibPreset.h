#pragma once

#include "interfaces.h"

#include <QObject>
#include <QVariantMap>

class vCptMems;

// Component-library files: a component's settings are stored to and recalled
// from a file through its twin in the virtual component memory. The store and
// recall are not built yet: they fail and say so.
class cptLibPreset
{
public:
    cptLibPreset(vCptMems &virtualMemory, QObject *hub);
    virtual ~cptLibPreset() = default;

    cptLibPreset(const cptLibPreset &) = delete;

    // "cmd_CLibStore" and "cmd_CLibRecall": on true `result` holds the
    // component's whole preset for "cmd_CptPreset".
    bool store(QVariantMap &result, const QVariantMap &request);
    bool recall(QVariantMap &result, const QVariantMap &request);
    cptLibPreset &operator=(const cptLibPreset &) = delete;

private:
    vCptMems &m_virtualMemory;
    IData *m_hub;
};
