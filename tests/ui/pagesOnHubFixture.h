#pragma once

// Pages over 127.0.0.1 on the real hub: the view server built on the hub
// with the device's own children and the sample editor folder (or another),
// and the page that asks ("list" unless a fixture opens others).

#include "pageConnection.h"
#include "pageMarker.h"
#include "recordingHub.h"
#include "viewServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline QJsonObject parsed(const QString &json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return object;
}

class pagesOnHubFixture : public hubTest
{
protected:
    pagesOnHubFixture() { modules.realChildren = true; }

    std::unique_ptr<viewServer> view;
    std::unique_ptr<pageclient::pageConnection> list; // the asking page

    void TearDown() override { closePages(); }

    // The pages a fixture keeps, connected to a new view server and closed.
    virtual void connectPages() { list = connectPage("list"); }
    virtual void closePages()
    {
        if (list)
            list->close();
    }

    void open(const QString &folder = QStringLiteral(QAD_EDITOR_DIR))
    {
        closePages();
        view = std::make_unique<viewServer>("A", "QAD2470", folder, hub.get());
        ASSERT_NE(view->serverPort(), 0);
        connectPages();
    }
    std::unique_ptr<pageclient::pageConnection> connectPage(const QByteArray &key)
    {
        auto page = std::make_unique<pageclient::pageConnection>();
        EXPECT_TRUE(page->connectTo(view->serverPort()));
        EXPECT_TRUE(page->open(pageclient::pageOpening::random("/ws/" + key)));
        return page;
    }

    // Sends the command from the page and returns the one frame that
    // answers it there.
    static QString ask(pageclient::pageConnection &page, const QString &command)
    {
        const int before = int(page.frames().size());
        EXPECT_TRUE(page.sendFrame(command));
        EXPECT_TRUE(page.waitForFrames(before + 1, pageAnswerWaitMs));
        EXPECT_TRUE(quietBehindMarker(page));
        return page.frames().value(before);
    }
    QString ask(const QString &command) { return ask(*list, command); }
    // The frames a page received from `from` on.
    static QStringList since(const pageclient::pageConnection &page, int from)
    {
        return page.frames().mid(from);
    }
};
