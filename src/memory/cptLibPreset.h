#pragma once

#include "interfaces.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class componentLibraryFile;
class vCptMems;

// Component-library files: a component's settings stored to and recalled
// from a file through its twin in the virtual component memory, so the real
// component is only ever read and written as one preset. Both operations hold
// the virtual memory's lock for their whole run.
//
// The file's path comes from the editor: see componentLibraryFile for what a
// path must be. A store checks every file it will write before it writes the
// first.
class cptLibPreset
{
public:
    cptLibPreset(vCptMems &virtualMemory, QObject *hub);
    virtual ~cptLibPreset() = default;

    cptLibPreset(const cptLibPreset &) = delete;
    cptLibPreset &operator=(const cptLibPreset &) = delete;

    // "cmd_CLibStore" and "cmd_CLibRecall": on true `result` holds the
    // component's whole preset for "cmd_CptPreset".
    bool store(QVariantMap &result, const QVariantMap &request);
    bool recall(QVariantMap &result, const QVariantMap &request);

private:
    // The real component and its twin, as the common start finds them.
    struct twin
    {
        QString mem;
        QString cpt;
        QVariant id; // the twin's "cpt"
        QString fullName; // "database/component"
    };

    bool startOn(twin &found, const QVariantMap &request);
    bool findTwin(twin &found, const QString &shortName);
    bool readLock(quint16 &lock, const twin &found);
    bool setName(const twin &found, const QString &name);
    bool fillDocument(componentLibraryFile &file, const twin &found);
    void writeParameter(const twin &found, QVariantMap &request);
    bool presetResult(QVariantMap &result, const twin &found);

    vCptMems &m_virtualMemory;
    IData *m_hub;
};
