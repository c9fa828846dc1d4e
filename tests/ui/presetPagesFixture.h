#pragma once

// Preset commands from pages over 127.0.0.1: the view server on the real hub
// and parameter memories of the sample device, presets made through the hub's
// IData, the page descriptor from the sample folder or a fixture; three pages:
// "list" asks, "preset_panel" receives the list's copies, "preset" the
// reports nobody asked for.

#include "englishTranslation.h"
#include "fileHelpers.h"
#include "libSlots.h"
#include "ntvcmd.h"
#include "ntvcmd_preset.h"
#include "pageConnection.h"
#include "pageMarker.h"
#include "recordingHub.h"
#include "viewServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline const QString getError = QStringLiteral("Failed to get Preset information.");
inline const QString setError = QStringLiteral("Failed to set Preset information.");

// The parameter of the device component behind each preset setting id.
inline QVariantMap settingAddress(int prmNo, int value)
{
    return {{"mem", "0"}, {"cpt", 1}, {"elm", 9}, {"xPos", 0}, {"yPos", 0}, {"prmNo", prmNo},
        {"index", 0}, {"val", value}};
}
enum setting { powerOnNo = 0, powerOnVal = 1, emergencyNo = 2, emergencyVal = 3 };

inline QJsonObject parsed(const QString &json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return object;
}

class presetPagesFixture : public hubTest
{
protected:
    presetPagesFixture() { modules.realChildren = true; }

    englishTranslation messages{":/Message"};
    std::unique_ptr<viewServer> view;
    // The asking page, the preset list page and the page of presets nobody
    // asked for.
    std::unique_ptr<pageclient::pageConnection> list, panel, other;

    void SetUp() override
    {
        ASSERT_TRUE(messages.loaded());
        build(1);
        modules.com->status = deviceStatus::offline;
        open();
    }
    void TearDown() override
    {
        for (auto *page : {list.get(), panel.get(), other.get()})
            if (page)
                page->close();
    }

    void open(const QString &folder = QStringLiteral(QAD_EDITOR_DIR))
    {
        list.reset();
        panel.reset();
        other.reset();
        view = std::make_unique<viewServer>("A", "QAD2470", folder, hub.get());
        ASSERT_NE(view->serverPort(), 0);
        list = connectPage("list");
        panel = connectPage("preset_panel");
        other = connectPage("preset");
    }
    std::unique_ptr<pageclient::pageConnection> connectPage(const QByteArray &key)
    {
        auto page = std::make_unique<pageclient::pageConnection>();
        EXPECT_TRUE(page->connectTo(view->serverPort()));
        EXPECT_TRUE(page->open(pageclient::pageOpening::random("/ws/" + key)));
        return page;
    }

    bool store(int number, const QString &label)
    {
        QVariantMap preset{{"scnNo", number}, {"scnLabel", label}};
        return hub->set("cmd_ScnStore", preset);
    }
    bool setting(setting which, int value)
    {
        QVariantMap write = settingAddress(which, value);
        return hub->set("cmd_Prm", write);
    }
    QVariantMap stored(int number)
    {
        QVariantMap record{{"scnNo", number}};
        EXPECT_TRUE(hub->get("cmd_ScnInfo", record));
        return record;
    }

    // Sends the command from the asking page and returns the one frame that
    // answers it there.
    QString ask(const QString &command)
    {
        const int before = int(list->frames().size());
        EXPECT_TRUE(list->sendFrame(command));
        EXPECT_TRUE(list->waitForFrames(before + 1, pageAnswerWaitMs));
        EXPECT_TRUE(quietBehindMarker(*list));
        return list->frames().value(before);
    }
    // The frames a page received from `from` on.
    static QStringList since(const pageclient::pageConnection &page, int from)
    {
        return page.frames().mid(from);
    }
    QString enumPresets() { return ask(R"(<cmd cmd="enum_presets"/>)"); }
};
