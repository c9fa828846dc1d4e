#pragma once

#include "interfaces.h"

#include <QObject>

class vCptMems;

// Component-library files: a component's settings are stored to and recalled
// from a file through its twin in the virtual component memory. The store and
// recall are not built yet; the object holds what they work with.
class cptLibPreset
{
public:
    cptLibPreset(vCptMems &virtualMemory, QObject *hub);
    virtual ~cptLibPreset() = default;

    cptLibPreset(const cptLibPreset &) = delete;
    cptLibPreset &operator=(const cptLibPreset &) = delete;

private:
    vCptMems &m_virtualMemory;
    IData *m_hub;
};
