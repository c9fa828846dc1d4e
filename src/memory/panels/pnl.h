#pragma once

#include "basedItem.h"
#include "libVMemAdapter.h"
#include "libraryFiles.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class deviceDescriptor;
class pnlModels;
class vMemMP3Player;

// The root of the wall-panel branch. It holds the panel configuration (which
// slot carries which panel model, and its label), which is part of the
// project and is exchanged with the device as one document, and the working
// copy of one library's panel settings below the panels. When the
// configuration changes, every library is recalled and stored again so that
// the libraries follow it.
class pnl : public basedItem
{
public:
    // The largest configuration document taken from a request.
    static constexpr qsizetype maxConfigData = 8 * 1024 * 1024;

    // The library folder is made below the device folder (the working base
    // folder joined with the device UID), which must exist. Panel descriptors
    // are read from `descriptorFolder`. Without a player library every song
    // assignment fails.
    pnl(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
        const QString &descriptorFolder, vMemMP3Player *player, basedItem *owner);
    ~pnl() override;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;
    bool checkProject(const QString &cmd, const QDomElement &element) const override;

    // Where the library files are kept.
    QString libraryFolder() const { return m_folder; }

private:
    bool configurationData(QVariantMap &map);
    bool setConfigurationData(const QVariantMap &map);
    bool configurationDocument(QDomDocument &document);
    bool changeConfiguration(QList<QVariantMap> &list);
    bool acceptsChange(const QList<QVariantMap> &list) const;
    bool replaceConfiguration(const QDomElement &element);
    bool rewriteLibraries();
    void notifyConfig(quint32 mask);

    QString m_folder;
    libVMemAdapter m_adapter;
    std::unique_ptr<pnlModels> m_panels;
    std::unique_ptr<libraryFiles> m_files;
};
