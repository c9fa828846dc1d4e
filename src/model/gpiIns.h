#pragma once

#include "gpiCollection.h"

class devicePlayerLibrary;

// One GPI input. Code 4 (an SD-player song) keeps the song's player
// settings as an item of the player library under the owner "gpiInMp3Keys"
// and only the item's number ("cptPstId") in the settings; a get reads the
// settings back from the item.
class gpiIn : public gpiChannel
{
public:
    // The library is not owned.
    gpiIn(const QVariantMap &settings, devicePlayerLibrary *player, basedItem *owner);

    bool get(const QString &cmd, QVariantMap &map) override;
    // Takes every attribute of `element` as text, unchecked: the settings of
    // a saved project.
    bool loadProject(const QString &cmd, const QDomElement &element) override;

    bool check(const QVariantMap &request, QVariantMap &next) const override;

protected:
    bool rowFits(const QVariantMap &row) const override;
    // A new song is stored before the old one goes, so a refused set keeps
    // the old song.
    bool apply(const QVariantMap &request) override;

private:
    void dropSong();

    devicePlayerLibrary *m_player;
};

// The device's GPI inputs ("inputs" of the descriptor's "GPI" element). A
// load takes the attributes of every usable "gpiIn" element below the given
// one into its channel as they are.
class gpiIns : public gpiCollection
{
public:
    // The folder and UID are not used; the library is not owned.
    gpiIns(deviceDescriptor *descriptor, const QString &wkFolder, const QString &devUID,
        devicePlayerLibrary *player, basedItem *owner);

protected:
    gpiChannel *makeChannel(quint32 number) override;
    void applyElements(const QList<QDomElement> &elements) override;

private:
    devicePlayerLibrary *m_player;
};
