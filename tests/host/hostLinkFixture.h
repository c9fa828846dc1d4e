#pragma once

// What the in-process host-link tests share: documents to and from the
// editor, and a host link on a hub of the test's choosing.

#include "hostFakes.h"

#include <gtest/gtest.h>

#include <memory>

inline QList<attributeMap> commandsOf(const QByteArray &bytes)
{
    const controlCommands document(bytes);
    QList<attributeMap> commands;
    for (int index = 0; index < document.count(); ++index) {
        attributeMap command;
        document.at(index, command);
        commands << command;
    }
    return commands;
}

inline QByteArray documentOf(const QList<attributeMap> &commands)
{
    controlCommands document;
    for (const attributeMap &command : commands)
        document.append(command);
    return hostDocumentBytes(document);
}

inline QList<attributeMap> sentCommandsOf(const fakeClient &client)
{
    QList<attributeMap> all;
    for (const QByteArray &bytes : client.sent)
        all << commandsOf(bytes);
    return all;
}

// The event text of each native notification the client sent for device
// "D1"; anything else it sent fails the test.
inline QStringList nativeEventsOf(const fakeClient &client)
{
    QStringList values;
    for (const attributeMap &sent : sentCommandsOf(client)) {
        EXPECT_EQ(sent.value("command"), "native_notify");
        EXPECT_EQ(sent.value("id"), "D1");
        EXPECT_FALSE(sent.contains("result"));
        values << sent.value("value");
    }
    return values;
}

// A host link for device "D1" on a hub of the given kind, with a fake client
// installed. The client is owned by the host; `client` watches it.
template <class Hub> class hostLinkOn : public testing::Test
{
protected:
    Hub hub;
    std::unique_ptr<testHost> host;
    fakeClient *client = nullptr;

    void install(const QString &extFileDir)
    {
        host = std::make_unique<testHost>("D1", "QAD2470", 7, extFileDir, &hub);
        client = new fakeClient(&hub.events);
        host->installClient(client);
    }
    void TearDown() override
    {
        host.reset();
        hub.modules.clear();
    }

    QList<attributeMap> sentCommands() const { return sentCommandsOf(*client); }
    QStringList nativeEvents() const { return nativeEventsOf(*client); }
};
