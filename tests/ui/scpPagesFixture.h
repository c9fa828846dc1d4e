#pragma once

// Smartphone-panel commands from pages over 127.0.0.1, on the real hub whose
// device holds the smartphone-panel libraries: "area" asks, "other" is a
// second asking page. What the commands did is read back through the hub's
// IData.

#include "pnlPagesFixture.h"

#include <QJsonArray>

class scpPagesFixture : public pnlPagesFixture
{
protected:
    // Label by identifier, one entry per library the model holds.
    QMap<QString, QString> scpLibraries()
    {
        QVariantMap keys;
        QList<QVariantMap> list;
        EXPECT_TRUE(hub->getList("cmd_ScpLib", keys, list));
        QMap<QString, QString> names;
        for (const QVariantMap &library : list)
            names.insert(library.value("libID").toString(), library.value("name").toString());
        return names;
    }
    QString scpName(int slot) { return scpLibraries().value(scpLibGuid(slot), "<none>"); }
    bool addScpLibrary(int slot, const QString &name)
    {
        QVariantMap library{{"libID", scpLibGuid(slot)}, {"name", name}};
        return hub->add("cmd_ScpLib", library);
    }
    // Loads the slot's library into the working copy and reads its pages
    // with their items.
    QList<QVariantMap> storedPages(int slot)
    {
        QVariantMap keys{{"libID", scpLibGuid(slot)}};
        EXPECT_TRUE(hub->set("cmd_ScpRecall", keys));
        QList<QVariantMap> pages;
        EXPECT_TRUE(hub->getList("cmd_ScpPage", keys, pages));
        for (QVariantMap &page : pages) {
            QVariantMap request{{"scpPage", page.value("scpPage")}};
            QList<QVariantMap> items;
            EXPECT_TRUE(hub->getList("cmd_ScpItem", request, items));
            for (int i = 0; i < items.size(); ++i)
                page.insert(QStringLiteral("item%1").arg(i), items[i]);
        }
        return pages;
    }
    QVariantMap storedScpItem(int slot, int page, int item)
    {
        return storedPages(slot).value(page).value(QStringLiteral("item%1").arg(item)).toMap();
    }
};
