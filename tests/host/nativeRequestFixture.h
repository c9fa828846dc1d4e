#pragma once

// "set_native" sub-commands on a host link whose hub records every request
// and, when asked, reports each accepted set back as the communication
// manager does; the polling runs scaled down.

#include "hostLinkFixture.h"
#include "keyValueText.h"
#include "recordingReceiver.h"
#include "requestCodes.h"

inline const QString nativeError
    = QStringLiteral("!!![ERROR] >> reserved error integrator command : set_native");

using textMap = QMap<QString, QString>;

class echoingHub : public hubStandIn
{
public:
    bool reports = true;
    QVariant result = code(resultCode::ok);

    bool set(const QString &cmd, QVariantMap &map) override
    {
        const QVariantMap request = map;
        if (!hubStandIn::set(cmd, map))
            return false;
        if (reports) {
            QVariantMap report = request;
            report.insert("result", result);
            modules.notifyTcp(cmd, {report});
        }
        return true;
    }
};

class NativeRequests : public hostLinkOn<echoingHub>
{
protected:
    static constexpr int pollingMs = 20;
    recordingReceiver pages;

    void SetUp() override
    {
        Timing timing;
        timing.pollingMs = pollingMs;
        host = std::make_unique<testHost>("D1", "QAD2470", 7, "/ext", &hub, timing);
        client = new fakeClient(&hub.events);
        host->installClient(client);
        ASSERT_TRUE(host->addModule("type_TCP", &pages));
        hub.events.clear();
        hub.clear();
    }

    void sendNative(const textMap &value)
    {
        host->receive(documentOf(
            {{{"command", "set_native"}, {"id", "X"}, {"value", stringMapToKeyValueText(value)}}}));
    }

    // The device status as the hub tells it; what the editor heard of it is
    // forgotten, as is what the pages heard.
    void setStatus(int status)
    {
        host->notify("ntf_DevStatus", {{{"devStatus", status}}});
        client->sent.clear();
        pages.clear();
    }

    // Each native reply as its value map with "<result>" beside it.
    QList<textMap> nativeReplies() const
    {
        QList<textMap> replies;
        for (const attributeMap &sent : sentCommands()) {
            EXPECT_EQ(sent.value("command"), "set_native_reply");
            EXPECT_EQ(sent.value("id"), "D1");
            textMap value = keyValueTextToStringMap(sent.value("value"));
            value.insert("<result>", sent.value("result"));
            replies << value;
        }
        return replies;
    }

    // The editor heard exactly one answer, the sub-command's failure.
    void expectOneFailure(const QString &replyCommand) const
    {
        const QList<textMap> replies = nativeReplies();
        ASSERT_EQ(replies.size(), 1);
        EXPECT_EQ(replies.first().value("command"), replyCommand);
        EXPECT_EQ(replies.first().value("<result>"), "ng");
    }

    // The maps of the hub's requests, without what the stand-in wrote into them.
    QList<QVariantMap> hubMaps() const
    {
        QList<QVariantMap> maps = hub.maps();
        for (QVariantMap &map : maps)
            map.remove("answered");
        return maps;
    }
};

inline textMap with(textMap map, const textMap &changes)
{
    map.insert(changes);
    return map;
}

inline textMap without(textMap map, const QString &key)
{
    map.remove(key);
    return map;
}
