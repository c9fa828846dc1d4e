#include "viewServer.h"

#include "moduleRegistry.h"
#include "pageConnection.h"
#include "recordingReceiver.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The host link's receiver lists, with each call recorded.
class containerStandIn : public QObject, public IModuleContainer
{
    Q_OBJECT
    Q_INTERFACES(IModuleContainer)
public:
    QStringList calls;
    moduleRegistry modules;

    bool addModule(const QString &type, QObject *module) override
    {
        calls << "add " + type;
        return modules.addModule(type, module);
    }
    bool removeModule(const QString &type, QObject *module) override
    {
        calls << "remove " + type;
        return modules.removeModule(type, module);
    }
};

TEST(ViewServer, registersOncePerKindAndLeavesBothListsFirstWhenDeleted)
{
    containerStandIn host;
    auto *view = new viewServer("D1", "QAD2470", "/ext", &host);
    EXPECT_EQ(host.calls,
        QStringList({"remove type_TCP", "add type_TCP", "remove type_UDP", "add type_UDP"}));

    // Leaving takes only its own entries.
    recordingReceiver after;
    host.modules.addModule("type_TCP", &after);
    host.calls.clear();
    delete view;
    EXPECT_EQ(host.calls, QStringList({"remove type_TCP", "remove type_UDP"}));
    host.modules.notifyTcp("ntf_A", {});
    EXPECT_EQ(after.names, QStringList({"ntf_A"}));
    host.modules.clear();
}

TEST(ViewServer, servesThePagesOfTheProgramFolder)
{
    containerStandIn host;
    viewServer view("D1", "QAD2470", "/ext", &host);
    ASSERT_NE(view.serverPort(), 0);
    QFile page(QCoreApplication::applicationDirPath() + "/html/index.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));

    pageclient::pageConnection browser;
    ASSERT_TRUE(browser.connectTo(view.serverPort()));
    ASSERT_TRUE(
        browser.send(pageclient::httpRequestBytes("GET", "/index.html", view.serverPort())));
    ASSERT_TRUE(browser.waitForReply());
    EXPECT_EQ(browser.reply().statusCode, 200);
    EXPECT_EQ(browser.reply().body, page.readAll());
}

} // namespace

#include "viewServerTest.moc"
