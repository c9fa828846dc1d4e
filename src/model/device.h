#pragma once

#include "interfaces.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class vCptMems;

// The root of the device's data model. Its nodes, the routing of model
// requests and the project element are not built yet: the root holds the
// device's identity and folders and reports itself built.
class device : public QObject
{
public:
    // `map` holds "devUID", "devModel", "wkFolder" (the working base folder)
    // and "extFileFolder" (the folder of the editor's files).
    device(const QVariantMap &map, vCptMems &virtualMemory, QObject *parent);

    // Construction finished every step; the hub stops building without it.
    bool isBuilt() const;

private:
    IObserver *m_observer;
    QString m_devUID;
    QString m_devModel;
    QString m_wkFolder;
    QString m_extFileFolder;
    bool m_built = false;
};
