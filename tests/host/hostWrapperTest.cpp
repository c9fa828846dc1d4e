#include "hostLinkFixture.h"
#include "messageLog.h"
#include "recordingReceiver.h"
#include "viewServer.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Refusals are logged with this text; arg() fills in the command name, so a command without a name
// attribute leaves the line ending in ": ".
const QString errorLine = QStringLiteral("!!![ERROR] >> reserved error integrator command : %1");

// Replies always carry the host's own device id "D1", not the id of the request: requests sent
// with id "X" are still answered with "D1".
attributeMap reply(const QString &command, const QString &result)
{
    return {{"command", command}, {"id", "D1"}, {"result", result}};
}

class HostLink : public hostLinkOn<hubStandIn>
{
protected:
    // Installing the host records its own hub events, so the list is cleared here and each test
    // sees only the events it causes.
    void SetUp() override
    {
        install("/ext");
        hub.events.clear();
    }
    // Only lines carrying the "!!![ERROR]" marker count; other log output is ignored.
    QStringList errorLines(const messageLog &log) const
    {
        return log.lines().filter(QStringLiteral("!!![ERROR]"));
    }
};

// The host is cast-able by class name, by short interface names and by the interface ids, but not
// as ITx.
TEST_F(HostLink, answersItsInterfacesAndRegistersWithTheHubForBothKinds)
{
    for (const char *name : {"hostWrapper", "IModuleNotify", "IModuleContainer", "IRx", "IData",
             IModuleNotify_iid, IModuleContainer_iid, IRx_iid, IData_iid})
        EXPECT_NE(host->qt_metacast(name), nullptr) << name;
    EXPECT_EQ(host->qt_metacast(ITx_iid), nullptr);

    recordingReceiver pages;
    // One receiver is registered for both kinds: TCP notifications arrive under their plain name,
    // UDP ones as meter notifications, which the expected list shows with the "meter " prefix.
    ASSERT_TRUE(host->addModule("type_TCP", &pages));
    ASSERT_TRUE(host->addModule("type_UDP", &pages));
    hub.modules.notifyTcp("ntf_DevStatus", {});
    hub.modules.notifyUdp("ntf_Meter", {});
    EXPECT_EQ(pages.names, QStringList({"ntf_DevStatus", "meter ntf_Meter"}));
    host->removeModule("type_TCP", &pages);
    host->removeModule("type_UDP", &pages);
}

// Registration is a list, not a set: adding the same receiver twice delivers each notification
// twice, and each remove takes out one entry.
TEST_F(HostLink, receiverListsAllowDuplicatesAndRemoveOneEntryAtATime)
{
    recordingReceiver pages;
    QObject plain;
    ASSERT_TRUE(host->addModule("type_TCP", &pages));
    ASSERT_TRUE(host->addModule("type_TCP", &pages));
    host->notify("ntf_A", {});
    EXPECT_EQ(pages.names, QStringList({"ntf_A", "ntf_A"}));

    EXPECT_TRUE(host->removeModule("type_TCP", &pages));
    pages.clear();
    host->notify("ntf_B", {});
    EXPECT_EQ(pages.names, QStringList({"ntf_B"}));
    EXPECT_TRUE(host->removeModule("type_TCP", &pages));
    // Removing a receiver that is no longer listed still succeeds, because the kind name is valid.
    EXPECT_TRUE(host->removeModule("type_TCP", &pages)); // none left: still true

    // Kind names are case-sensitive, and a null object or a QObject that is not a receiver is
    // refused for both adding and removing.
    EXPECT_FALSE(host->addModule("type_tcp", &pages));
    EXPECT_FALSE(host->addModule("type_UDP", nullptr));
    EXPECT_FALSE(host->addModule("type_UDP", &plain));
    EXPECT_FALSE(host->removeModule("type_udp", &pages));
    EXPECT_FALSE(host->removeModule("type_UDP", &plain));
    pages.clear();
    host->notify("ntf_C", {});
    host->notifyMeter("ntf_M", {});
    EXPECT_TRUE(pages.names.isEmpty());
}

// Each request goes to the parent even when the parent refuses it. The host returns the parent's
// result, and the event list proves that all six were forwarded.
TEST_F(HostLink, forwardsEveryRequestToTheParentOfTheMomentWithItsResult)
{
    QVariantMap map;
    QList<QVariantMap> list;
    EXPECT_TRUE(host->add("cmd_MeterInfo", map));
    EXPECT_TRUE(map.value("answered").toBool());
    // With accepts false the hub records the call but answers false.
    hub.accepts = false;
    EXPECT_FALSE(host->remove("cmd_MeterInfo", map));
    EXPECT_FALSE(host->get("cmd_Status", map));
    EXPECT_FALSE(host->set("cmd_CloseApp", map));
    EXPECT_FALSE(host->getList("cmd_UuidDesc", map, list));
    EXPECT_FALSE(host->setList("cmd_ScnPartial", map, list));
    EXPECT_EQ(hub.events,
        QStringList({"add cmd_MeterInfo", "remove cmd_MeterInfo", "get cmd_Status",
            "set cmd_CloseApp", "getList cmd_UuidDesc", "setList cmd_ScnPartial"}));

    // Without a parent, or with one that has no IData, nothing is forwarded.
    hub.accepts = true;
    QObject plain;
    // A null parent and a plain QObject both lack IData, so these calls fail without adding hub
    // events; setting the hub back as parent restores forwarding.
    for (QObject *parent : {static_cast<QObject *>(nullptr), &plain}) {
        host->setParent(parent);
        EXPECT_FALSE(host->get("cmd_Status", map));
        EXPECT_FALSE(host->getList("cmd_UuidDesc", map, list));
    }
    host->setParent(&hub);
    EXPECT_TRUE(host->get("cmd_Status", map));
}

// The abstractor's signals are answered during the emit, so the maps and lists passed by reference
// are already filled when emit returns.
TEST_F(HostLink, answersTheAbstractorInsideTheEmission)
{
    Abstractor *abstractor = host->abstractor();
    ASSERT_NE(abstractor, nullptr);
    QVariantMap prm{{"mem", 0}};
    emit abstractor->signalGetMemApiPrmData(prm);
    EXPECT_TRUE(prm.value("answered").toBool());

    QList<QVariantMap> elements, components, memories;
    emit abstractor->signalGetMemApiElmData(elements, {{"cpt", 1}});
    emit abstractor->signalGetMemApiCptData(components, {{"cpt", 2}});
    emit abstractor->signalGetMemApiMemData(memories);
    EXPECT_EQ(elements, QList<QVariantMap>({{{"from", "cmd_Elm"}}}));
    EXPECT_EQ(components, QList<QVariantMap>({{{"from", "cmd_Cpt"}}}));
    EXPECT_EQ(memories, QList<QVariantMap>({{{"from", "cmd_Mem"}}}));
    EXPECT_EQ(hub.events,
        QStringList({"get cmd_Prm", "getList cmd_Elm", "getList cmd_Cpt", "getList cmd_Mem"}));
    // hub.maps() follows the order of calls: index 0 is the parameter map, and indexes 1 to 3 are
    // the element, component and memory requests, each carrying its own argument.
    EXPECT_EQ(hub.maps().at(1).value("cpt"), 1);
    EXPECT_EQ(hub.maps().at(2).value("cpt"), 2);
    EXPECT_TRUE(hub.maps().at(3).isEmpty());
}

// The failed start still asks for memories and components and tries the client, so both attempts
// leave the same three events: "start D1 7" passes the device id and port 7.
TEST_F(HostLink, startPassesTheDeviceAndPortToTheClientAndFailsWithoutOne)
{
    client->starts = false;
    EXPECT_FALSE(host->start());
    client->starts = true;
    EXPECT_TRUE(host->start());
    // The component names are asked for before the client starts.
    EXPECT_EQ(hub.events,
        QStringList({"getList cmd_Mem", "getList cmd_Cpt", "start D1 7", "getList cmd_Mem",
            "getList cmd_Cpt", "start D1 7"}));

    hub.events.clear();
    // Installing no client first detaches the old one from both receiver kinds and then deletes
    // it; after that, start and every send fail.
    host->installClient(nullptr);
    EXPECT_EQ(hub.events, QStringList({"setReceiver TCP", "setReceiver UDP", "client deleted"}));
    EXPECT_FALSE(host->start());
    EXPECT_FALSE(host->sendHostMessage(reply("x", "ok")));
    EXPECT_FALSE(host->sendHostState("<ControlCommands/>\n"));
    EXPECT_FALSE(host->sendNativeReply("command=a", true));
    EXPECT_FALSE(host->sendNativeNotify("command=a"));
}

// Only the characters a reply needs are checked here: no XML declaration, two-space-free
// indentation of one space, and a trailing line feed.
TEST_F(HostLink, aReplyIsExactlyThreeLinesOfUtf8WithoutDeclaration)
{
    host->receive(R"(<ControlCommands><ControlCommand command="disconnect" id="X"/>)"
                  R"(</ControlCommands>)");
    ASSERT_EQ(client->sent.size(), 1);
    EXPECT_EQ(client->sent.first(),
        QByteArray("<ControlCommands>\n"
                   " <ControlCommand command=\"disconnect_reply\" id=\"D1\" result=\"ok\"/>\n"
                   "</ControlCommands>\n"));
}

TEST(HostDocument, writesEachCommandOnItsLineAndTheEmptyDocumentAsOne)
{
    // A document with no commands is a single self-closed root element.
    EXPECT_EQ(documentOf({}), QByteArray("<ControlCommands/>\n"));
    // Attributes come out sorted by name ("b" given first is written after "a"), and an empty map
    // becomes a bare ControlCommand element.
    EXPECT_EQ(documentOf({{{"b", "2"}, {"a", "1"}}, {}}),
        QByteArray("<ControlCommands>\n"
                   " <ControlCommand a=\"1\" b=\"2\"/>\n"
                   " <ControlCommand/>\n"
                   "</ControlCommands>\n"));
    // Ampersand, less-than, quote, line feed, carriage return and tab are escaped, the last three
    // as numeric references; greater-than and non-ASCII text stay literal UTF-8.
    EXPECT_EQ(documentOf({{{"v", QString::fromUtf8("\xc3\xa9&<\"\n\r\t>")}}}),
        QByteArray("<ControlCommands>\n"
                   " <ControlCommand v=\"\xc3\xa9&amp;&lt;&quot;&#xa;&#xd;&#x9;>\"/>\n"
                   "</ControlCommands>\n"));
}

// Whatever a message holds, the document parses with a standard reader and
// with the link's own: a character XML does not allow arrives as U+FFFD, an
// attribute whose name is no XML name is left out and the others arrive.
TEST(HostDocument, isWellFormedWhateverTheMessageHolds)
{
    // A supplementary character stored as a valid surrogate pair is allowed by XML and must
    // survive unchanged.
    const QChar replacement(0xFFFD);
    const QString pair = QString::fromUtf8("\xf0\x9f\x8e\xb5");
    const struct
    {
        QString value;
        QString arrives;
    } values[] = {
        {QString(QChar(1)) + "a" + QChar(8) + QChar(0xB) + QChar(0xC) + QChar(0xE) + QChar(0x1F),
            QString(replacement) + "a" + QString(4, replacement) + replacement},
        {QString(QChar(0)), QString(replacement)},
        {QString(QChar(0xFFFE)) + QChar(0xFFFF), QString(2, replacement)},
        {QString(QChar(0xD800)) + "x" + QChar(0xDC00), QString(replacement) + "x" + replacement},
        {"x" + QString(QChar(0xD800)), "x" + QString(replacement)},
        {pair + "\t\n\r" + QChar(0x7F) + QChar(0xFFFD),
            pair + "\t\n\r" + QChar(0x7F) + QChar(0xFFFD)},
    };
    // These are rejected as XML names: empty, starting with a digit, hyphen or middle dot, or
    // holding a space, a markup character, a control character or a lone surrogate.
    const QStringList badNames = {"", "1a", "-a", "a b", "c>", "a=b", "a\"", QString(QChar(1)),
        "a" + QString(QChar(0xD800)), QString(QChar(0xB7))};
    // Middle dot and surrogate pairs are allowed after the first character of a name, and a
    // leading underscore is allowed.
    const QStringList goodNames
        = {"_", "a-1.b", QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "x" + QString(QChar(0xB7)) + pair};
    for (const auto &row : values) {
        SCOPED_TRACE(row.value.toStdString());
        attributeMap message{{"command", "c"}, {"value", row.value}};
        for (const QString &name : badNames + goodNames)
            message.insert(name, "n");
        // Every bad name is added along with the good ones; they must simply vanish without
        // breaking the document for any reader.
        const QByteArray bytes = hostMessageBytes(message);

        QXmlStreamReader reader(bytes);
        attributeMap read;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement
                && reader.name() == QLatin1String("ControlCommand")) {
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    read.insert(attribute.qualifiedName().toString(), attribute.value().toString());
            }
        }
        EXPECT_FALSE(reader.hasError())
            << reader.errorString().toStdString() << bytes.toStdString();

        attributeMap expected{{"command", "c"}, {"value", row.arrives}};
        for (const QString &name : goodNames)
            expected.insert(name, "n");
        EXPECT_EQ(read, expected);
        // The standard reader, receivedCommands and commandsOf must all agree on the same
        // attribute map.
        EXPECT_EQ(receivedCommands(bytes), QList<attributeMap>{expected});
        EXPECT_EQ(commandsOf(bytes), QList<attributeMap>{expected});
    }
}

TEST_F(HostLink, valuesTravelEscapedAndComeBackUnchanged)
{
    // Line feed, carriage return and tab would be normalized to spaces inside an attribute if
    // written literally, so they only come back unchanged if escaped as references; "&amp;" checks
    // that text is not unescaped twice.
    const QStringList values = {"a&b", "<tag>", "say \"hi\"", "line\nfeed", "carriage\rreturn",
        "tab\there", " lead and trail ", "&amp;", "\xc3\xa9", "\n\r\t&<\">'"};
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        client->sent.clear();
        const attributeMap message{{"command", "c"}, {"value", value}};
        ASSERT_TRUE(host->sendHostMessage(message));
        ASSERT_EQ(client->sent.size(), 1);
        EXPECT_EQ(commandsOf(client->sent.first()), QList<attributeMap>({message}));
    }
}

TEST_F(HostLink, nativeEnvelopesCarryTheDeviceAndTheValueAndOnlyTheReplyAResult)
{
    // Each row sends one native envelope: the reply carries the given text as value with result ok
    // or ng, while the notify carries no result.
    const struct
    {
        const char *name;
        std::function<bool()> send;
        attributeMap expected;
    } rows[] = {
        {"replyOk", [&] { return host->sendNativeReply("command=get_x,a=1", true); },
            {{"command", "set_native_reply"}, {"id", "D1"}, {"value", "command=get_x,a=1"},
                {"result", "ok"}}},
        {"replyNg", [&] { return host->sendNativeReply("command=get_x", false); },
            {{"command", "set_native_reply"}, {"id", "D1"}, {"value", "command=get_x"},
                {"result", "ng"}}},
        {"notify", [&] { return host->sendNativeNotify("command=ev"); },
            {{"command", "native_notify"}, {"id", "D1"}, {"value", "command=ev"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        client->sent.clear();
        EXPECT_TRUE(row.send());
        EXPECT_EQ(sentCommands(), QList<attributeMap>({row.expected}));
    }

    // With the client refusing sends every send reports false, yet the state document still
    // reaches client->states, showing that it was handed over before the failure.
    client->sends = false;
    EXPECT_FALSE(host->sendNativeNotify("command=ev"));
    EXPECT_FALSE(host->sendHostState("<ControlCommands/>\n"));
    EXPECT_EQ(client->states, QByteArrayList({"<ControlCommands/>\n"}));
}

TEST_F(HostLink, commandsOfOneDocumentRunInOrderEachWithItsReply)
{
    messageLog log;
    // Commands of one document run in document order, and each reply is sent before the next
    // command's hub call is recorded.
    EXPECT_TRUE(host->receive(documentOf(
        {{{"command", "save_project"}, {"id", "X"}}, {{"command", "get_project_modified"}}})));
    EXPECT_EQ(hub.events, QStringList({"set cmd_SaveProject", "get cmd_ModifyProject"}));
    EXPECT_EQ(sentCommands(),
        QList<attributeMap>(
            {reply("save_project_reply", "ok"), reply("get_project_modified_reply", "ng")}));
    EXPECT_TRUE(errorLines(log).isEmpty());
}

TEST_F(HostLink, anUnsavedProjectIsReportedOkAndARefusedSaveNg)
{
    host->receive(documentOf({{{"command", "get_project_modified"}}}));
    hub.accepts = false;
    // The hub's answer decides the result: accepted gives ok, refused gives ng for both save and
    // load.
    host->receive(documentOf({{{"command", "save_project"}}, {{"command", "load_project"}}}));
    EXPECT_EQ(sentCommands(),
        QList<attributeMap>({reply("get_project_modified_reply", "ok"),
            reply("save_project_reply", "ng"), reply("load_project_reply", "ng")}));
}

// Each of these is refused, unknown or not handled: no reply, one error line
// naming it, and the next command of the document still runs.
class RefusedCommand : public HostLink, public testing::WithParamInterface<const char *>
{
};

TEST_P(RefusedCommand, writesOneErrorLineAndLetsTheNextCommandRun)
{
    const QString name = QString::fromUtf8(GetParam());
    attributeMap refused{{"id", "X"}};
    if (name != QLatin1String("<none>"))
        refused.insert("command", name);
    messageLog log;
    EXPECT_TRUE(host->receive(documentOf({refused, {{"command", "get_project_modified"}}})));
    EXPECT_EQ(sentCommands(), QList<attributeMap>({reply("get_project_modified_reply", "ok")}));
    EXPECT_EQ(errorLines(log),
        QStringList({errorLine.arg(name == QLatin1String("<none>") ? QString() : name)}));
    // Refused commands never reach the hub: only the following get_project_modified does.
    EXPECT_EQ(hub.events, QStringList({"get cmd_ModifyProject"}));
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedCommand,
    testing::Values("chat", "recall_snapshot", "store_snapshot", "get_snapshots", "show", "hide",
        "set_label", "set_sync", "get_controller", "set_prm_no_reply", "set_meter_interval",
        "set_native", "Close", "unknown", "", "<none>"));

// After disconnect, the modified query is answered ng although the hub accepts it, and close is
// still forwarded but gets no reply.
TEST_F(HostLink, afterDisconnectTheProjectIsReportedNgAndCloseStillReachesTheHub)
{
    messageLog log;
    host->receive(documentOf({{{"command", "disconnect"}}, {{"command", "get_project_modified"}},
        {{"command", "close"}}}));
    EXPECT_EQ(hub.events,
        QStringList({"set cmd_DisconnectApp", "get cmd_ModifyProject", "set cmd_CloseApp"}));
    EXPECT_EQ(sentCommands(),
        QList<attributeMap>(
            {reply("disconnect_reply", "ok"), reply("get_project_modified_reply", "ng")}));
    EXPECT_TRUE(errorLines(log).isEmpty());
}

// A close the hub refuses is logged, since it has no reply to report it. When the client refuses
// sends, the save reply is still handed to it (sent holds it) and the failed send is logged under
// the command's name.
TEST_F(HostLink, aRefusedCloseAndAnUnsentReplyWriteTheErrorLine)
{
    messageLog log;
    hub.accepts = false;
    host->receive(documentOf({{{"command", "close"}}}));
    client->sends = false;
    hub.accepts = true;
    host->receive(documentOf({{{"command", "save_project"}}}));
    EXPECT_EQ(hub.events, QStringList({"set cmd_CloseApp", "set cmd_SaveProject"}));
    EXPECT_EQ(
        errorLines(log), QStringList({errorLine.arg("close"), errorLine.arg("save_project")}));
    EXPECT_EQ(client->sent.size(), 1); // the reply was tried
}

struct LoadRow
{
    const char *name;
    attributeMap request;
    QVariantList units;
};

std::ostream &operator<<(std::ostream &out, const LoadRow &row)
{
    return out << row.name;
}

// One loaded unit as the hub receives it: the device id under ioDevDevice and the extension folder
// under extFileFolder.
QVariantMap unit(const QVariant &id, const QVariant &folder)
{
    return {{"ioDevDevice", id}, {"extFileFolder", folder}};
}

class LoadProject : public HostLink, public testing::WithParamInterface<LoadRow>
{
};

// The extension attribute is split on ";" into pieces. Each piece gives one unit whose id comes
// from "id=" and whose folder comes from the extFileDir inside "native=<...>"; a missing value is
// an invalid QVariant, so "id=U1;;" yields three units. The map passed to the hub holds only the
// key "ioDevs".
TEST_P(LoadProject, passesOneUnitMapPerPieceInOrder)
{
    const LoadRow &row = GetParam();
    attributeMap request = row.request;
    request.insert("command", "load_project");
    host->receive(documentOf({request}));
    ASSERT_EQ(hub.events, QStringList({"set cmd_LoadProject"}));
    const QVariantMap sent = hub.maps().first();
    EXPECT_EQ(sent.keys(), QStringList({"ioDevs"}));
    EXPECT_EQ(sent.value("ioDevs").toList(), row.units);
    EXPECT_EQ(sentCommands(), QList<attributeMap>({reply("load_project_reply", "ok")}));
}

INSTANTIATE_TEST_SUITE_P(Rows, LoadProject,
    testing::Values(LoadRow{"noExtension", {}, {}},
        LoadRow{"emptyExtension", {{"extension", ""}}, {}},
        LoadRow{"twoUnitsInOrder",
            {{"extension",
                "id=U2,native=<extFileDir=/e/2,lang=en>;id=U1,native=<extFileDir=/e/1>"}},
            {unit("U2", "/e/2"), unit("U1", "/e/1")}},
        LoadRow{"emptyPiecesGiveUnitsWithoutValues", {{"extension", "id=U1;;"}},
            {unit("U1", QVariant()), unit(QVariant(), QVariant()), unit(QVariant(), QVariant())}},
        LoadRow{"namesArePassedOnUnjudged", {{"extension", "id=../x,native=<extFileDir=a/../b>"}},
            {unit("../x", "a/../b")}}),
    [](const testing::TestParamInfo<LoadRow> &info) { return info.param.name; });

// Empty bytes, text that is not XML, a truncated document, a document with a DOCTYPE and an empty
// root all leave no event, no sent bytes and no log line, though receive still reports true.
TEST_F(HostLink, documentsThatDoNotParseOrCarryADoctypeDoNothing)
{
    messageLog log;
    const QByteArray documents[] = {"", "not xml", "<ControlCommands><ControlCommand command=\"",
        "<!DOCTYPE ControlCommands><ControlCommands><ControlCommand command=\"save_project\"/>"
        "</ControlCommands>",
        "<ControlCommands/>"};
    for (const QByteArray &bytes : documents) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_TRUE(host->receive(bytes));
    }
    // A document arriving on the other channel is ignored even when it holds a valid save_project.
    EXPECT_TRUE(host->receiveOther(documentOf({{{"command", "save_project"}}})));
    EXPECT_TRUE(hub.events.isEmpty());
    EXPECT_TRUE(client->sent.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// Deleting the host unregisters both receiver kinds from the hub, then detaches and deletes the
// client, then the view server child, then the abstractor.
TEST(HostLinkTeardown, leavesTheHubThenTheClientThenThePagesThenTheAbstractor)
{
    hubStandIn hub;
    auto *host = new testHost("D1", "QAD2470", 7, "/ext", &hub);
    host->installClient(new fakeClient(&hub.events));
    auto *view = host->findChild<viewServer *>();
    ASSERT_NE(view, nullptr);
    QObject::connect(view, &QObject::destroyed, [&] { hub.events << "view deleted"; });
    QObject::connect(
        host->abstractor(), &QObject::destroyed, [&] { hub.events << "abstractor deleted"; });

    hub.events.clear();
    delete host;
    EXPECT_EQ(hub.events,
        QStringList({"removeModule type_TCP", "removeModule type_UDP", "setReceiver TCP",
            "setReceiver UDP", "client deleted", "view deleted", "abstractor deleted"}));
    hub.events.clear();
    // After teardown the hub's notifications reach no receiver, so no event is recorded.
    hub.modules.notifyTcp("ntf_X", {});
    hub.modules.notifyUdp("ntf_M", {});
    EXPECT_TRUE(hub.events.isEmpty());
}

} // namespace
