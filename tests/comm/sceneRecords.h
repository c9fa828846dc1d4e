#pragma once

// Scene records as the simulated device keeps them, and a scene-memory table
// under which they can be stored: the device's own table has no internal
// memory, so no online store could get through it.

#include "files/sceneTableManager.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>

inline const QString internalFolder = QStringLiteral("h:\\SCN0\\");
inline const QStringList externalFolders{"h:\\SCN512\\", "h:\\SCN1024\\"};

// Every memory with a device folder.
inline sceneMemories testMemories()
{
    return sceneMemories{"0", {"512", "1024"},
        {{"0", internalFolder}, {"512", externalFolders.at(0)}, {"1024", externalFolders.at(1)}}};
}

// A 1384-byte scene item record: number, option, label, the internal preset
// file name at 44 and external ones at 104 + 60 k.
inline QByteArray sceneItem(quint16 number, const QByteArray &label, const QByteArray &internalName,
    const QList<QByteArray> &externalNames = {})
{
    QByteArray record(sceneTableManager::recordSize, '\0');
    qToLittleEndian<quint16>(number, record.data());
    std::memcpy(record.data() + 4, label.constData(), size_t(label.size()));
    std::memcpy(record.data() + 44, internalName.constData(), size_t(internalName.size()));
    for (int k = 0; k < externalNames.size(); ++k) {
        const QByteArray &name = externalNames.at(k);
        std::memcpy(record.data() + 104 + 60 * k, name.constData(), size_t(name.size()));
    }
    return record;
}
