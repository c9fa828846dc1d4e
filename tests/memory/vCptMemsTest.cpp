#include "messageLog.h"
#include "vCptMems.h"

#include <gtest/gtest.h>

namespace {

TEST(VCptMems, makesItsMemoryOnTheEngineWithoutComponentsYet)
{
    messageLog log;
    vCptMems memory;
    EXPECT_FALSE(log.contains("vCptMems::vCptMems() create virtual memory error"));

    EXPECT_TRUE(memory.cfgDefault());
    QVariantMap keys;
    QList<QVariantMap> list;
    EXPECT_TRUE(memory.getList("cmd_Cpt", keys, list));
    EXPECT_TRUE(list.isEmpty());

    // Requests reach the engine, which knows no component 1 yet.
    QVariantMap map{{"cpt", 1u}, {"flags", 4}};
    EXPECT_FALSE(memory.get("cmd_CptPreset", map));
}

} // namespace
