#pragma once

#include "basedItem.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

class deviceDescriptor;

// The blocks of one protection type: the file "<type>.xml" in the editor's
// folder, plain XML. Every "Block" with an "id", at any depth, is one block;
// its direct "Prm" children with an "address" are its parameter addresses.
class protectionBlockFile
{
public:
    protectionBlockFile(const QString &folder, const QString &type);

    // Block id -> its addresses (a QStringList). False, `blocks` untouched,
    // when the type is no safe file name, or the file is missing, unreadable
    // or no XML.
    bool read(QVariantMap &blocks) const;

private:
    QString m_folder;
    QString m_type;
};

// The components the device descriptor marks as protected and the blocks of
// each protection type, loaded once when the model is built. Nothing asks
// for them: as a child of the device root the node has no routes, refuses
// every command and saves nothing.
class cptProtections : public basedItem
{
public:
    cptProtections(
        const deviceDescriptor *descriptor, const QString &extFileFolder, basedItem *owner);

    // Component address -> protection type.
    const QMap<QString, QString> &protectedComponents() const { return m_components; }
    // Protection type -> its blocks (block id -> addresses).
    const QMap<QString, QVariantMap> &protectionBlocks() const { return m_blocks; }

private:
    bool load(const deviceDescriptor *descriptor, const QString &extFileFolder);

    QMap<QString, QString> m_components;
    QMap<QString, QVariantMap> m_blocks;
};
