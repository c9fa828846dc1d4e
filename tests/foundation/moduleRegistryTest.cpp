#include "moduleRegistry.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

class recordingReceiver : public QObject, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    QStringList calls;
    void notify(const QString &name, const QList<QVariantMap> &) override
    {
        calls << QStringLiteral("notify ") + name;
    }
    void notifyMeter(const QString &name, const QList<QVariantMap> &) override
    {
        calls << QStringLiteral("meter ") + name;
    }
};

TEST(ModuleRegistry, refusesWrongTypeNullAndModulesWithoutTheInterface)
{
    moduleRegistry registry;
    recordingReceiver receiver;
    QObject plain;
    EXPECT_FALSE(registry.addModule(QStringLiteral("type_tcp"), &receiver));
    EXPECT_FALSE(registry.addModule(QStringLiteral("TCP"), &receiver));
    EXPECT_FALSE(registry.addModule(QStringLiteral("type_TCP"), nullptr));
    EXPECT_FALSE(registry.addModule(QStringLiteral("type_UDP"), &plain));
    EXPECT_FALSE(registry.removeModule(QStringLiteral("type_TCP"), &plain));
    EXPECT_FALSE(registry.removeModule(QStringLiteral("other"), &receiver));

    registry.notifyTcp(QStringLiteral("ntf_A"), {});
    registry.notifyUdp(QStringLiteral("ntf_Meter"), {});
    EXPECT_TRUE(receiver.calls.isEmpty());
}

TEST(ModuleRegistry, eachTypeReachesItsOwnReceiversOncePerRegistration)
{
    moduleRegistry registry;
    recordingReceiver first, second;
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_TCP"), &first));
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_TCP"), &first));
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_UDP"), &second));

    registry.notifyTcp(QStringLiteral("ntf_A"), {});
    registry.notifyUdp(QStringLiteral("ntf_Meter"), {});
    EXPECT_EQ(first.calls, QStringList({"notify ntf_A", "notify ntf_A"}));
    EXPECT_EQ(second.calls, QStringList({"meter ntf_Meter"}));

    // One removal takes one entry; removing an absent module still succeeds.
    EXPECT_TRUE(registry.removeModule(QStringLiteral("type_TCP"), &first));
    EXPECT_TRUE(registry.removeModule(QStringLiteral("type_TCP"), &second));
    first.calls.clear();
    registry.notifyTcp(QStringLiteral("ntf_B"), {});
    EXPECT_EQ(first.calls, QStringList({"notify ntf_B"}));

    registry.clear();
    first.calls.clear();
    second.calls.clear();
    registry.notifyTcp(QStringLiteral("ntf_C"), {});
    registry.notifyUdp(QStringLiteral("ntf_Meter"), {});
    EXPECT_TRUE(first.calls.isEmpty());
    EXPECT_TRUE(second.calls.isEmpty());
}

} // namespace

#include "moduleRegistryTest.moc"
