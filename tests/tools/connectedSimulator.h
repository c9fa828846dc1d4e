#pragma once

#include "device/deviceSimulator.h"
#include "rawClient.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// A simulator with a raw client already connected to it.
class ConnectedSimulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.listen());
        QSignalSpy opened(&sim, &devsim::DeviceSimulator::linkOpened);
        ASSERT_TRUE(client.connectTo(sim.port()));
        ASSERT_TRUE(opened.count() > 0 || opened.wait(3000));
    }

    // The result code a reply carries first.
    static qint32 result(const devsim::Message &reply)
    {
        return reply.blocks.value(0).value(0).toS32();
    }

    devsim::DeviceSimulator sim;
    RawClient client;
};
