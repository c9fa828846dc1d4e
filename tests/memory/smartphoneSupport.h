#pragma once

#include "device.h"
#include "fileHelpers.h"
#include "memoryChildFactory.h"
#include "observerHub.h"
#include "panelSupport.h"
#include "vCptMems.h"
#include "xmlHelpers.h"

#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The sample amplifier's device root over the memory library's factory,
// with a real player library, on a temporary base folder; the hub records
// what the root tells it. Requests go through the root as the hub sends
// them.
class smartphoneRoot : public panelRequests
{
protected:
    smartphoneRoot()
    {
        EXPECT_TRUE(QDir(temp.path()).mkpath("DEV"));
        root = std::make_unique<device>(
            QVariantMap{{"devUID", "DEV"}, {"devModel", "QAD2470"}, {"wkFolder", temp.path()},
                {"extFileFolder", QStringLiteral(QAD_EDITOR_DIR)}},
            memoryChildFactory(virtualMemory), &hub);
        forgetTold();
    }

    basedItem *node() override { return root.get(); }

    void forgetTold()
    {
        hub.names.clear();
        hub.lists.clear();
    }
    bool add(const QString &cmd, QVariantMap map) { return root->add(cmd, map); }
    bool remove(const QString &cmd, QVariantMap map) { return root->remove(cmd, map); }
    QVariantMap control(int page, int index)
    {
        return get("cmd_ScpItem", {{"scpPage", page}, {"scpPrmIndex", index}});
    }
    bool setControl(int page, int index, QVariantMap request)
    {
        request.insert("scpPage", page);
        request.insert("scpPrmIndex", index);
        return set("cmd_ScpItem", request);
    }
    QString fileOf(const QString &id) const { return temp.filePath("DEV/scp/" + id + ".xml"); }
    QByteArray bytesOf(const QString &id) const
    {
        QByteArray bytes;
        readFile(bytes, fileOf(id));
        return bytes;
    }
    // How many song presets the player library holds for the panel.
    int songCount()
    {
        return get("cmd_Mp3LibDat", {}).value("data").toByteArray().count("scpMp3Keys");
    }

    QTemporaryDir temp;
    vCptMems virtualMemory;
    observerHub hub;
    std::unique_ptr<device> root;
};

// A control assignment of each kind the tree tells apart.
inline QVariantMap parameterAt(int code)
{
    return {{"scpType", code}, {"devUID", "D"}, {"mem", "1"}, {"cpt", "2"}, {"elm", "3"},
        {"xPos", "4"}, {"yPos", "5"}, {"prmNo", "6"}, {"index", "7"}};
}

inline QVariantMap songNamed(const QString &file)
{
    return {{"scpType", 4}, {"devUID", "D"}, {"mem", "512"}, {"cpt", "1"}, {"mp3_name", file},
        {"mp3_folder", "music"}};
}

// Every value as text, as it reads back from a library file.
inline QVariantMap asText(const QVariantMap &map)
{
    QVariantMap text;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        text.insert(it.key(), it.value().toString());
    return text;
}
