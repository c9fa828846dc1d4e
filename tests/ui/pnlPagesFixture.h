#pragma once

// Wall-panel commands from pages over 127.0.0.1, on the real hub whose device
// holds the sample's eight panels and their libraries: "area" asks, "wizard"
// shows the same configuration, "other" is a second asking page. What the
// commands did is read back through the hub's IData.

#include "libSlots.h"
#include "pagesOnHubFixture.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QTime>

class pnlPagesFixture : public pagesOnHubFixture
{
protected:
    std::unique_ptr<pageclient::pageConnection> wizard, other;

    void SetUp() override
    {
        build(1);
        modules.com->status = deviceStatus::offline;
        open();
    }
    void connectPages() override
    {
        list = connectPage("area");
        wizard = connectPage("wizard");
        other = connectPage("other");
    }
    void closePages() override
    {
        for (auto *page : {list.get(), wizard.get(), other.get()})
            if (page)
                page->close();
    }

    QList<QVariantMap> panels()
    {
        QVariantMap keys;
        QList<QVariantMap> list;
        EXPECT_TRUE(hub->getList("cmd_PnlInfo", keys, list));
        return list;
    }
    // Gives panel `no` the model and name through the model itself.
    void configure(int no, const QString &model, const QString &name = QString())
    {
        QList<QVariantMap> list = panels();
        list[no].insert("devModel", model);
        list[no].insert("name", name);
        QVariantMap keys;
        ASSERT_TRUE(hub->setList("cmd_PnlInfo", keys, list));
    }
    QMap<QString, QString> libraries()
    {
        QVariantMap keys;
        QList<QVariantMap> list;
        EXPECT_TRUE(hub->getList("cmd_PnlLib", keys, list));
        QMap<QString, QString> names;
        for (const QVariantMap &library : list)
            names.insert(library.value("libID").toString(), library.value("name").toString());
        return names;
    }
    bool addLibrary(int slot, const QString &name)
    {
        QVariantMap library{{"libID", pnlLibGuid(slot)}, {"name", name}};
        return hub->add("cmd_PnlLib", library);
    }
    // Loads the slot's library into the working copy and reads one item.
    QVariantMap storedItem(int slot, int panel, int item)
    {
        QVariantMap keys{{"libID", pnlLibGuid(slot)}, {"pnlNo", panel}};
        EXPECT_TRUE(hub->set("cmd_PnlRecall", keys));
        QVariantMap prm{{"pnlNo", panel}, {"pnlItemNo", item}, {"pnlPrmNo", 0}};
        EXPECT_TRUE(hub->get("cmd_PnlPrm", prm));
        return prm;
    }
    QVariantMap storedDimmer(int slot, int panel)
    {
        QVariantMap keys{{"libID", pnlLibGuid(slot)}, {"pnlNo", panel}};
        EXPECT_TRUE(hub->set("cmd_PnlRecall", keys));
        EXPECT_TRUE(hub->get("cmd_PnlDimmer", keys));
        return keys;
    }

    // The frame another page received after `from`, "" when none came; the
    // marker proves that nothing more is on its way.
    static QStringList framesSince(pageclient::pageConnection &page, int from)
    {
        EXPECT_TRUE(quietBehindMarker(page));
        return since(page, from);
    }
};

// A command element with its attributes and child elements, as pages write
// them.
struct pageElement
{
    QString tag;
    QList<QPair<QString, QString>> attributes;
    QList<pageElement> children;

    QDomElement build(QDomDocument &document) const
    {
        QDomElement element = document.createElement(tag);
        for (const auto &[name, value] : attributes)
            element.setAttribute(name, value);
        for (const pageElement &child : children)
            element.appendChild(child.build(document));
        return element;
    }
};

inline QString pageCommand(const QString &cmd, QList<QPair<QString, QString>> attributes,
    const QList<pageElement> &children = {})
{
    QDomDocument document;
    attributes.prepend({"cmd", cmd});
    document.appendChild(pageElement{"cmd", attributes, children}.build(document));
    return document.toString(-1);
}

// The library list commands of one family ("pnl_lib", "iphone_lib") as a page
// writes them, under the page's guid "G".
struct libraryCommands
{
    QString family;

    QString add(const QString &no, const QString &label = QStringLiteral("Lib")) const
    {
        return pageCommand("add_" + family, {{"no", no}, {"guid", "G"}, {"label", label}});
    }
    QString del(const QString &no) const
    {
        return pageCommand("del_" + family, {{"no", no}, {"guid", "G"}});
    }
    QString rename(const QString &no, const QString &label) const
    {
        return pageCommand("rename_" + family, {{"no", no}, {"guid", "G"}, {"label", label}});
    }
    QString dup(const QString &src, const QString &dst, const QString &label) const
    {
        return pageCommand(
            "dup_" + family, {{"guid", "G"}, {"src", src}, {"dst", dst}, {"label", label}});
    }
};
