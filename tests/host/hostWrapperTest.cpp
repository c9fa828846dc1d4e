#include "hostWrapper.h"
#include "messageLog.h"
#include "moduleRegistry.h"
#include "recordingReceiver.h"

#include <gtest/gtest.h>

namespace {

// The hub as the host link sees it: requests are recorded and answered with a
// chosen result, receivers registered in a real registry.
class hubStandIn : public QObject, public IData, public IModuleContainer
{
    Q_OBJECT
    Q_INTERFACES(IData IModuleContainer)
public:
    QStringList requests;
    bool answer = true;
    moduleRegistry modules;

    bool record(const QString &kind, const QString &cmd, QVariantMap &map)
    {
        requests << kind + QLatin1Char(' ') + cmd;
        map.insert("answered", true);
        return answer;
    }
    bool add(const QString &cmd, QVariantMap &map) override { return record("add", cmd, map); }
    bool remove(const QString &cmd, QVariantMap &map) override
    {
        return record("remove", cmd, map);
    }
    bool get(const QString &cmd, QVariantMap &map) override { return record("get", cmd, map); }
    bool set(const QString &cmd, QVariantMap &map) override { return record("set", cmd, map); }
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &) override
    {
        return record("getList", cmd, keys);
    }
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &) override
    {
        return record("setList", cmd, keys);
    }
    bool addModule(const QString &type, QObject *module) override
    {
        return modules.addModule(type, module);
    }
    bool removeModule(const QString &type, QObject *module) override
    {
        return modules.removeModule(type, module);
    }
};

TEST(HostWrapper, registersWithTheHubAndPassesNotificationsToItsOwnReceivers)
{
    hubStandIn hub;
    auto *host = new hostWrapper("A", "QAD2470", 7, "/ext", &hub);
    recordingReceiver pages;
    ASSERT_TRUE(host->addModule("type_TCP", &pages));
    ASSERT_TRUE(host->addModule("type_UDP", &pages));
    EXPECT_FALSE(host->addModule("type_X", &pages));

    hub.modules.notifyTcp("ntf_DevStatus", {});
    hub.modules.notifyUdp("ntf_Meter", {});
    EXPECT_EQ(pages.names, QStringList({"ntf_DevStatus", "meter ntf_Meter"}));

    EXPECT_TRUE(host->removeModule("type_UDP", &pages));
    pages.clear();
    hub.modules.notifyUdp("ntf_Meter", {});
    EXPECT_TRUE(pages.names.isEmpty());

    // The hub drops its receivers before it deletes the host link.
    hub.modules.clear();
    delete host;
}

TEST(HostWrapper, forwardsEveryRequestToTheHubWithItsResult)
{
    hubStandIn hub;
    hostWrapper host("A", "QAD2470", 7, "/ext", &hub);
    QVariantMap map;
    QList<QVariantMap> list;
    EXPECT_TRUE(host.add("cmd_MeterInfo", map));
    EXPECT_TRUE(map.value("answered").toBool());
    hub.answer = false;
    EXPECT_FALSE(host.remove("cmd_MeterInfo", map));
    EXPECT_FALSE(host.get("cmd_Status", map));
    EXPECT_FALSE(host.set("cmd_CloseApp", map));
    EXPECT_FALSE(host.getList("cmd_UuidDesc", map, list));
    EXPECT_FALSE(host.setList("cmd_ScnPartial", map, list));
    EXPECT_EQ(hub.requests,
        QStringList({"add cmd_MeterInfo", "remove cmd_MeterInfo", "get cmd_Status",
            "set cmd_CloseApp", "getList cmd_UuidDesc", "setList cmd_ScnPartial"}));
    hub.modules.clear();
}

TEST(HostWrapper, withoutAHubEveryRequestFailsAndStartSaysTheClientIsNotBuilt)
{
    messageLog log;
    hostWrapper host("A", "QAD2470", 7, "/ext", nullptr);
    EXPECT_TRUE(log.contains("hostWrapper::hostWrapper() marshaller pointer is NULL"));
    QVariantMap map;
    EXPECT_FALSE(host.set("cmd_CloseApp", map));
    EXPECT_TRUE(host.start());
    EXPECT_TRUE(log.contains("hostWrapper::start() host-link client not built"));
}

} // namespace

#include "hostWrapperTest.moc"
