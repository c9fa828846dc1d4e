#include "moduleRegistry.h"
#include "recordingReceiver.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_TRUE(receiver.names.isEmpty());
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
    EXPECT_EQ(first.names, QStringList({"ntf_A", "ntf_A"}));
    EXPECT_EQ(second.names, QStringList({"meter ntf_Meter"}));

    // One removal takes one entry; removing an absent module still succeeds.
    EXPECT_TRUE(registry.removeModule(QStringLiteral("type_TCP"), &first));
    EXPECT_TRUE(registry.removeModule(QStringLiteral("type_TCP"), &second));
    first.clear();
    registry.notifyTcp(QStringLiteral("ntf_B"), {});
    EXPECT_EQ(first.names, QStringList({"ntf_B"}));

    registry.clear();
    first.clear();
    second.clear();
    registry.notifyTcp(QStringLiteral("ntf_C"), {});
    registry.notifyUdp(QStringLiteral("ntf_Meter"), {});
    EXPECT_TRUE(first.names.isEmpty());
    EXPECT_TRUE(second.names.isEmpty());
}

} // namespace
