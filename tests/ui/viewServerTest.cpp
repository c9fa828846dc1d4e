#include "viewServer.h"

#include "messageLog.h"
#include "moduleRegistry.h"
#include "ntvcmd.h"
#include "pageConnection.h"
#include "pageMarker.h"
#include "recordingData.h"
#include "recordingReceiver.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pageclient::pageConnection;
using pageclient::pageOpening;

const QString receiveError = QStringLiteral("viewServer::responseWebSocket() receive data error");
const QString reservedError = QStringLiteral("!!![ERROR] >> reserved error native command : %1");

// The host link as the view server sees it: the receiver lists, with each
// registration recorded, and a recording IData that accepts or refuses all but
// the status read, which always answers `devStatus`.
class recordingHost : public recordingData, public IModuleContainer
{
    Q_OBJECT
    Q_INTERFACES(IModuleContainer)
public:
    QStringList calls; // registrations and, from the handlers, deletions
    moduleRegistry modules;
    unsigned devStatus = 1;

    recordingHost()
    {
        setAnswer(
            [this](const QString &, const QString &cmd, QVariantMap &map, QList<QVariantMap> &) {
                if (cmd != QLatin1String("cmd_Status"))
                    return accepts.load();
                map.insert("devStatus", devStatus);
                return true;
            });
    }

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

// What a handler handed to the page server: the text, the page key, and
// whether it was sent from the main thread.
struct sentText
{
    QString json;
    QString key;
    bool mainThread;
};

QString memberOf(const QString &json, const char *member)
{
    return QJsonDocument::fromJson(json.toUtf8()).object().value(member).toString();
}

QString commandText(const QString &cmd, const QString &attributes = {})
{
    return QStringLiteral("<cmd cmd=\"%1\"%2/>").arg(cmd, attributes);
}

// A view server on a recording host, with every text its handlers send
// recorded on its way to the page server.
class viewServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<viewServer>("D1", "QAD2470", "/ext", &host);
        const QList<ntvcmd *> handlers = view->findChildren<ntvcmd *>();
        ASSERT_EQ(handlers.size(), 12);
        for (ntvcmd *handler : handlers) {
            QObject::connect(handler, &ntvcmd::signalNotify, view.get(),
                [this](const QString &json, const QString &key) {
                    sent.append({json, key, QThread::currentThread() == qApp->thread()});
                });
        }
    }

    QString classOf(const ntvcmd *handler) const
    {
        return handler ? QString::fromLatin1(handler->metaObject()->className()) : QString();
    }
    bool waitForSent(int count)
    {
        return QTest::qWaitFor([&] { return sent.size() >= count; }, 10000);
    }
    QStringList sentMembers(const char *member) const
    {
        QStringList values;
        for (const sentText &text : sent)
            values << memberOf(text.json, member);
        return values;
    }

    recordingHost host;
    std::unique_ptr<viewServer> view;
    QList<sentText> sent;
};

// The dispatch table as the pages use it: every name of every handler, read
// from the lookup the dispatch itself uses.
TEST_F(viewServerTest, everyCommandNameReachesItsHandlerAndNoOtherName)
{
    const struct
    {
        const char *handler;
        QStringList names;
    } rows[] = {
        {"ntvcmd_identify", {"identify", "identify_pnl"}},
        {"ntvcmd_restore", {"get_restore_info", "get_venue_structure"}},
        {"ntvcmd_preset",
            {"set_poweron_preset", "set_emergency_preset", "enum_presets", "get_cur_preset",
                "set_preset", "cut_preset", "copy_preset", "paste_preset", "insert_preset",
                "clear_preset", "store_preset", "recall_preset", "get_preset_gpi", "set_preset_gpi",
                "get_preset_player", "set_preset_player", "enum_recall_filters",
                "set_recall_filter", "copy_recall_filter", "has_preset_buffer",
                "has_filter_buffer"}},
        {"ntvcmd_channel", {"get_ch_info"}},
        {"ntvcmd_gpi", {"get_gpi", "set_gpi"}},
        {"ntvcmd_pnl",
            {"get_pnl_config", "set_pnl_config", "enum_pnl_libs", "del_pnl_lib", "dup_pnl_lib",
                "add_pnl_lib", "rename_pnl_lib", "set_pnl_lib", "get_pnl_lib"}},
        {"ntvcmd_scp",
            {"enum_iphone_libs", "del_iphone_lib", "add_iphone_lib", "rename_iphone_lib",
                "dup_iphone_lib", "set_iphone_lib", "get_iphone_lib"}},
        {"ntvcmd_scheduler", {"get_scheduler", "set_scheduler"}},
        {"ntvcmd_edit_mark", {"get_edit_mark"}},
        {"ntvcmd_synchro", {"online", "abort_online", "offline", "online2"}},
        {"ntvcmd_security", {"get_security"}},
        {"ntvcmd_log", {"clear_log"}},
    };
    int names = 0;
    for (const auto &row : rows) {
        for (const QString &name : row.names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(classOf(view->commandHandler(name)), row.handler);
            ++names;
        }
    }
    EXPECT_EQ(names, 53);
    for (const char *other :
        {"Identify", "GET_GPI", "get_gpi ", "", "cmd_Status", "ntf_EditFlag"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(view->commandHandler(other), nullptr);
    }
}

// The built handlers show what reached them: the command in the request made
// or the reply sent, the page key in the reply's key or the request's map.
TEST_F(viewServerTest, aCommandReachesItsHandlerWithTheCommandAndThePageKey)
{
    const struct
    {
        QString message;
        QStringList requests;
        QString reply; // to "page1"; empty when none
    } rows[] = {
        {commandText("identify"), {"set cmd_SetIdentify"}, {}},
        {commandText("identify_pnl", " id=\"3\""), {"set cmd_SetPnlIdentify"}, {}},
        {commandText("get_edit_mark"), {}, "get_edit_mark_reply"},
        {commandText("clear_log"), {"remove cmd_DelAlertLog"}, "clear_log_reply"},
        {commandText("online", " direction=\"to dev\""), {"set cmd_SyncOnline"}, "online_reply"},
        {commandText("online2"), {"set cmd_SyncSetup"}, "online2_reply"},
        {commandText("offline"), {"set cmd_SyncOffline"}, "offline_reply"},
        {commandText("get_gpi"), {"getList cmd_GpiInInfo", "getList cmd_GpiOutInfo"},
            "get_gpi_reply"},
        {commandText("get_scheduler"), {"getList cmd_Scd"}, "get_scheduler_reply"},
        {commandText("get_pnl_config"), {"getList cmd_PnlInfo"}, "get_pnl_config_reply"},
        {commandText("enum_iphone_libs"), {"getList cmd_ScpLib"}, "enum_iphone_libs_reply"},
        {commandText("abort_online"), {"get cmd_Status", "set cmd_Abort"}, {}},
    };
    host.accepts = false; // refusals are answered at once
    messageLog log;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        host.clear();
        sent.clear();
        view->responseWebSocket(row.message, "page1");
        EXPECT_EQ(host.lines(), row.requests);
        if (row.reply.isEmpty()) {
            EXPECT_TRUE(sent.isEmpty());
        } else {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(memberOf(sent[0].json, "cmd"), row.reply);
            EXPECT_EQ(sent[0].key, "page1");
        }
    }
    EXPECT_EQ(host.maps().value(1).value("type"), "page1"); // the abort names its page
    EXPECT_EQ(log.lines(), QStringList());
}

TEST_F(viewServerTest, aTextThatIsNoCommandOfOursGetsOneErrorLineAndNoAnswer)
{
    const struct
    {
        QString message;
        QString line;
    } rows[] = {
        // Names are compared exactly.
        {commandText("Identify"), reservedError.arg("Identify")},
        {commandText("get_edit_mark "), reservedError.arg("get_edit_mark ")},
        {"<cmd guid=\"D1\"/>", reservedError.arg("")},
        // The command is read from the first node only.
        {"<!-- x --><cmd cmd=\"get_edit_mark\"/>", reservedError.arg("")},
        {"<cmd cmd=\"get_edit_mark\"", receiveError},
        {"get_edit_mark", receiveError},
        {"", receiveError},
        // Refused before parsing, so the entity is never expanded into a name.
        {"<!DOCTYPE cmd [<!ENTITY e \"get_edit_mark\">]><cmd cmd=\"&e;\"/>", receiveError},
        {"<!DOCTYPE cmd><cmd cmd=\"get_edit_mark\"/>", receiveError},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        messageLog log;
        EXPECT_FALSE(view->responseWebSocket(row.message, "page1"));
        EXPECT_EQ(log.lines(), QStringList({row.line}));
    }
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(host.lines(), QStringList());
}

// Which handler each notification map goes to, read from the lookup the
// delivery uses.
TEST_F(viewServerTest, everyNotificationNameGoesToItsHandlerAndTheAbortOnlyForTheOnlinePage)
{
    const struct
    {
        const char *handler; // "" for none
        QStringList names;
        QVariantMap data;
    } rows[] = {
        {"ntvcmd_preset",
            {"ntf_ScnInfo", "ntf_ScnStore", "ntf_ScnRecall", "ntf_CurScene", "ntf_ScnClear",
                "ntf_SetPartial", "cmd_ScnStore", "cmd_ScnRecall", "cmd_ScnInfo", "cmd_ScnGpiOut",
                "cmd_ScnPanelPartial", "cmd_ScnPartial", "ntf_OnlineRecall", "ntf_OnlineStore",
                "ntf_OnlineEdit", "ntf_DevStatus", "ntf_ExPrmEnd"},
            {}},
        {"ntvcmd_pnl", {"ntf_AddPnl", "ntf_DelPnl"}, {}},
        {"ntvcmd_scp", {"ntf_AddScp", "ntf_DelScp"}, {}},
        {"ntvcmd_synchro", {"cmd_SyncOnline", "cmd_ResyncOnline", "cmd_SyncSetup"}, {}},
        {"ntvcmd_edit_mark", {"ntf_EditFlag"}, {}},
        {"ntvcmd_security", {"cmd_SecurityInfo"}, {}},
        {"ntvcmd_restore", {"cmd_RestoreInfo", "cmd_VenueConfig"}, {}},
        {"ntvcmd_log", {"cmd_DelAlertLog"}, {}},
        {"ntvcmd_synchro", {"cmd_Abort"}, {{"type", "online"}}},
        {"", {"cmd_Abort"}, {{"type", "offline"}}},
        {"", {"cmd_Abort"}, {{"type", "Online"}}},
        {"", {"cmd_Abort"}, {}},
        {"", {"ntf_ProjectModify", "cmd_SetIdentify", "get_gpi", "ntf_editflag"}, {}},
    };
    for (const auto &row : rows) {
        for (const QString &name : row.names) {
            SCOPED_TRACE(
                name.toStdString() + " " + row.data.value("type").toString().toStdString());
            EXPECT_EQ(classOf(view->notificationHandler(name, row.data)), row.handler);
        }
    }
}

// Posted in order, so once the last one's text is out every earlier one has
// been delivered: the ones before it must have sent nothing.
TEST_F(viewServerTest, notificationsNoHandlerShowsLeaveNoTrace)
{
    const QVariantMap abort{{"result", 0x80000001u}, {"progress", 0}, {"message", ""}};
    QVariantMap offline = abort;
    offline.insert("type", "offline");
    QVariantMap online = abort;
    online.insert("type", "online");
    view->notify("cmd_Abort", {offline});
    view->notify("cmd_Abort", {abort});
    view->notify("ntf_EditFlag", {});
    view->notifyMeter("ntf_EditFlag", {{{"modify", true}}});
    view->notify("ntf_Unknown", {{{"modify", true}}});
    view->notify("cmd_Abort", {online});
    ASSERT_TRUE(waitForSent(1));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(memberOf(sent[0].json, "cmd"), "abort_online_reply");
    EXPECT_EQ(sent[0].key, "online");
    EXPECT_TRUE(host.lines().isEmpty());
}

TEST_F(viewServerTest, eachMapOfAListReachesTheHandlerInListOrderAfterNotifyReturned)
{
    view->notify("ntf_EditFlag", {{{"modify", true}}, {{"modify", false}}, {{"modify", true}}});
    EXPECT_TRUE(sent.isEmpty()); // only posted
    ASSERT_TRUE(waitForSent(3));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sentMembers("cmd"), QStringList(3, "edit_mark_changed"));
    EXPECT_EQ(sentMembers("val"), QStringList({"1", "0", "1"}));
}

TEST_F(viewServerTest, notificationsFromAWorkerThreadRunInTheMainThreadInPostingOrder)
{
    constexpr int count = 200;
    std::unique_ptr<QThread> worker(QThread::create([this] {
        for (int i = 0; i < count; ++i)
            view->notify("ntf_EditFlag", {{{"modify", i % 3 == 0}}});
    }));
    worker->start();
    ASSERT_TRUE(waitForSent(count));
    ASSERT_TRUE(worker->wait(10000));
    QStringList expected;
    for (int i = 0; i < count; ++i)
        expected << (i % 3 == 0 ? "1" : "0");
    EXPECT_EQ(sentMembers("val"), expected);
    for (const sentText &text : std::as_const(sent))
        EXPECT_TRUE(text.mainThread);
}

TEST(viewServerText, mapToJsonPairsWritesEscapedMembersInKeyOrder)
{
    EXPECT_EQ(viewServer::mapToJsonPairs({{"b", "2"}, {"a", "1"}}), R"("a":"1","b":"2")");
    EXPECT_EQ(viewServer::mapToJsonPairs({}), "");

    // A quote or backslash from a page cannot break the reply.
    const QMap<QString, QString> awkward{{"k\"ey", "va\\l\"ue\n"}, {"plain", "x"}};
    const QJsonDocument parsed
        = QJsonDocument::fromJson(("{" + viewServer::mapToJsonPairs(awkward) + "}").toUtf8());
    ASSERT_TRUE(parsed.isObject());
    EXPECT_EQ(parsed.object().value("k\"ey").toString(), "va\\l\"ue\n");
    EXPECT_EQ(parsed.object().value("plain").toString(), "x");
}

TEST(viewServerText, attributesToMapTakesEveryAttribute)
{
    QDomDocument document;
    ASSERT_TRUE(
        document.setContent(QStringLiteral("<a><b/><c cmd=\"x\" guid=\"D1\" e=\"\"/></a>")));
    const QDomElement root = document.documentElement();
    EXPECT_TRUE(viewServer::attributesToMap(root.firstChildElement("b").attributes()).isEmpty());
    EXPECT_EQ(viewServer::attributesToMap(root.firstChildElement("c").attributes()),
        (QMap<QString, QString>{{"cmd", "x"}, {"guid", "D1"}, {"e", ""}}));
}

TEST(viewServerLife, registersOncePerKindAndLeavesBothListsBeforeItsHandlersGo)
{
    recordingHost host;
    auto *view = new viewServer("D1", "QAD2470", "/ext", &host);
    EXPECT_EQ(host.calls,
        QStringList({"remove type_TCP", "add type_TCP", "remove type_UDP", "add type_UDP"}));

    // Leaving takes only its own entries, then the handlers go in their order.
    recordingReceiver after;
    host.modules.addModule("type_TCP", &after);
    host.calls.clear();
    for (ntvcmd *handler : view->findChildren<ntvcmd *>()) {
        const QString name = handler->metaObject()->className();
        QObject::connect(handler, &QObject::destroyed, [&host, name] { host.calls << name; });
    }
    delete view;
    EXPECT_EQ(host.calls,
        QStringList({"remove type_TCP", "remove type_UDP", "ntvcmd_identify", "ntvcmd_restore",
            "ntvcmd_preset", "ntvcmd_channel", "ntvcmd_gpi", "ntvcmd_pnl", "ntvcmd_scp",
            "ntvcmd_scheduler", "ntvcmd_edit_mark", "ntvcmd_synchro", "ntvcmd_security",
            "ntvcmd_log"}));
    host.modules.notifyTcp("ntf_A", {});
    EXPECT_EQ(after.names, QStringList({"ntf_A"}));
    host.modules.clear();
}

TEST(viewServerLife, aNotificationStillQueuedIsDiscardedWithTheServer)
{
    recordingHost host;
    auto *view = new viewServer("D1", "QAD2470", "/ext", &host);
    view->notify("ntf_EditFlag", {{{"modify", true}}});
    delete view;
    // A delivery to the deleted server would be a use after free, which the
    // sanitizer build reports.
    QCoreApplication::sendPostedEvents();
}

TEST(viewServerLife, servesThePagesOfTheProgramFolder)
{
    recordingHost host;
    viewServer view("D1", "QAD2470", "/ext", &host);
    ASSERT_NE(view.serverPort(), 0);
    QFile page(QCoreApplication::applicationDirPath() + "/html/index.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));

    pageConnection browser;
    ASSERT_TRUE(browser.connectTo(view.serverPort()));
    ASSERT_TRUE(
        browser.send(pageclient::httpRequestBytes("GET", "/index.html", view.serverPort())));
    ASSERT_TRUE(browser.waitForReply());
    EXPECT_EQ(browser.reply().statusCode, 200);
    EXPECT_EQ(browser.reply().body, page.readAll());
}

// The whole road over the loopback: a page's command under its key and the
// reply frame back to it; a host notification pushed to the page that shows
// it; a text that is no command answered by nothing.
TEST(viewServerLoopback, aPageSendsACommandAndGetsItsReplyAndThePushesOfItsKey)
{
    recordingHost host;
    viewServer view("D1", "QAD2470", "/ext", &host);
    ASSERT_NE(view.serverPort(), 0);

    pageConnection page;
    ASSERT_TRUE(page.connectTo(view.serverPort()));
    ASSERT_TRUE(page.open(pageOpening::random("/ws/edit")));
    pageConnection panel;
    ASSERT_TRUE(panel.connectTo(view.serverPort()));
    ASSERT_TRUE(panel.open(pageOpening::random("/ws/preset_panel")));

    ASSERT_TRUE(page.sendFrame(commandText("get_edit_mark")));
    ASSERT_TRUE(page.waitForFrames(1));
    EXPECT_EQ(page.frames(),
        QStringList({R"({"cmd":"get_edit_mark_reply", "guid":"D1", "val":"0", "result":"ok"})"}));

    host.modules.notifyTcp("ntf_EditFlag", {{{"modify", true}}});
    ASSERT_TRUE(panel.waitForFrames(1));
    EXPECT_EQ(
        panel.frames(), QStringList({R"({"cmd":"edit_mark_changed", "guid":"D1", "val":"1"})"}));

    ASSERT_TRUE(page.sendFrame(commandText("Get_edit_mark")));
    ASSERT_TRUE(page.sendFrame("<!DOCTYPE cmd><cmd cmd=\"get_edit_mark\"/>"));
    EXPECT_TRUE(quietBehindMarker(page));
    ASSERT_TRUE(page.sendFrame(commandText("get_edit_mark")));
    ASSERT_TRUE(page.waitForFrames(2));
    EXPECT_EQ(memberOf(page.frames().value(1), "val"), "1");
    EXPECT_EQ(panel.frames().size(), 1);
}

// --- Pages that wait -------------------------------------------------------

// The security read as pages wait for it: the host takes every read, and its
// reports come back in the order of the reads, naming no page.
class waitingPages : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(view.serverPort(), 0); }

    std::unique_ptr<pageConnection> openPage(const QByteArray &target)
    {
        auto page = std::make_unique<pageConnection>();
        EXPECT_TRUE(page->connectTo(view.serverPort()));
        EXPECT_TRUE(page->open(pageOpening::random(target)));
        return page;
    }
    bool askSecurity(pageConnection &page)
    {
        return page.sendFrame(commandText("get_security", R"( guid="D1")"));
    }
    bool waitForReads(int count)
    {
        return QTest::qWaitFor(
            [&] { return host.lines().count("get cmd_SecurityInfo") >= count; }, 10000);
    }
    void report(bool enabled)
    {
        host.modules.notifyTcp(
            "cmd_SecurityInfo", {{{"enabled", enabled}, {"password", QString()}}});
    }

    recordingHost host;
    viewServer view{"D1", "QAD2470", "/ext", &host};
};

// The first page goes away while it waits, or another page takes its key:
// a page under that key gets the answers still owed to it, in the order the
// reads were taken, then its own; a page under another key only its own.
TEST_F(waitingPages, anAnswerOwedToAKeyReachesThePageThatHoldsItNow)
{
    const struct
    {
        const char *title;
        QByteArray second;
        bool firstStaysOpen; // the second takes its key while it is open
        QStringList enables; // of the answers the second page gets
    } cases[] = {
        {"reopenedUnderTheSameKey", "/ws/security", false, {"0", "1"}},
        {"anotherKey", "/ws/settings", false, {"1"}},
        {"takingTheKeyOfAnOpenPage", "/ws/security", true, {"0", "1"}},
    };
    int reads = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        auto first = openPage("/ws/security");
        ASSERT_TRUE(askSecurity(*first));
        ASSERT_TRUE(waitForReads(++reads));
        if (!c.firstStaysOpen)
            first->close();
        auto second = openPage(c.second);
        ASSERT_TRUE(askSecurity(*second));
        ASSERT_TRUE(waitForReads(++reads));

        report(false);
        report(true);
        // The reports come in order: once its own is there, any owed came first.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !second->frames().isEmpty()
                    && memberOf(second->frames().last(), "enable") == "1";
            },
            10000));
        QStringList enables;
        for (const QString &frame : second->frames()) {
            enables << memberOf(frame, "enable");
            EXPECT_EQ(memberOf(frame, "result"), "ok");
        }
        EXPECT_EQ(enables, c.enables);
        EXPECT_TRUE(first->frames().isEmpty());
    }
}

// Past the cap a page is answered "ng" at once and its read never reaches the
// host; an answered read makes room again.
TEST_F(waitingPages, aReadPastTheCapIsRefusedAtOnce)
{
    auto page = openPage("/ws/security");
    for (int i = 0; i < ntvcmd::pendingCapPerName; ++i)
        ASSERT_TRUE(askSecurity(*page));
    ASSERT_TRUE(waitForReads(ntvcmd::pendingCapPerName));
    ASSERT_TRUE(askSecurity(*page));
    ASSERT_TRUE(page->waitForFrames(1));
    EXPECT_EQ(memberOf(page->frames().value(0), "result"), "ng");
    EXPECT_EQ(host.lines().count("get cmd_SecurityInfo"), ntvcmd::pendingCapPerName);

    report(true);
    ASSERT_TRUE(page->waitForFrames(2));
    EXPECT_EQ(memberOf(page->frames().value(1), "result"), "ok");
    ASSERT_TRUE(askSecurity(*page));
    ASSERT_TRUE(waitForReads(ntvcmd::pendingCapPerName + 1));
}

} // namespace

#include "viewServerTest.moc"
