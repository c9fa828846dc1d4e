#pragma once

#include "basedItem.h"
#include "libraryFiles.h"
#include "libVMemAdapter.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class deviceDescriptor;
class scpPages;
class vMemMP3Player;

// The root of the smartphone-panel branch: the working panel (a fixed tree
// of pages and controls) and the library files it is stored into and
// recalled from. The working panel is not part of the project: it reaches
// disk only as a library.
class scp : public basedItem
{
public:
    // The library folder is made below the device folder (the working base
    // folder joined with the device UID), which must exist. Without it there
    // are neither pages nor files, and every request is refused. The
    // descriptor and `descriptorFolder` are the device's; the tree's shape
    // is fixed and needs neither.
    scp(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
        const QString &descriptorFolder, vMemMP3Player *player, basedItem *owner);
    ~scp() override;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    // The working panel goes into a library file and comes back from one;
    // the project itself holds nothing of it.
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

    // Where the library files are kept; empty when there is no folder.
    QString libraryFolder() const { return m_files ? m_folder : QString(); }

private:
    QString m_folder;
    libVMemAdapter m_adapter;
    std::unique_ptr<scpPages> m_pages;
    std::unique_ptr<libraryFiles> m_files;
    bool m_complete = false;
};
