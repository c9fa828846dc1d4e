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
#include "pagesOnHubFixture.h"

#include <QJsonArray>

inline const QString getError = QStringLiteral("Failed to get Preset information.");
inline const QString setError = QStringLiteral("Failed to set Preset information.");

// The parameter of the device component behind each preset setting id.
inline QVariantMap settingAddress(int prmNo, int value)
{
    return {{"mem", "0"}, {"cpt", 1}, {"elm", 9}, {"xPos", 0}, {"yPos", 0}, {"prmNo", prmNo},
        {"index", 0}, {"val", value}};
}
enum setting { powerOnNo = 0, powerOnVal = 1, emergencyNo = 2, emergencyVal = 3 };

class presetPagesFixture : public pagesOnHubFixture
{
protected:
    englishTranslation messages{":/Message"};
    // The preset list page and the page of presets nobody asked for.
    std::unique_ptr<pageclient::pageConnection> panel, other;

    void SetUp() override
    {
        ASSERT_TRUE(messages.loaded());
        build(1);
        modules.com->status = deviceStatus::offline;
        open();
    }
    void connectPages() override
    {
        pagesOnHubFixture::connectPages();
        panel = connectPage("preset_panel");
        other = connectPage("preset");
    }
    void closePages() override
    {
        for (auto *page : {list.get(), panel.get(), other.get()})
            if (page)
                page->close();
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

    QString enumPresets() { return ask(R"(<cmd cmd="enum_presets"/>)"); }
};
