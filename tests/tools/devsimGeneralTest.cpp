// The simulator's general strings (0xF1, 0) seen from a raw socket: keyed
// values per index, GPI voltages, refusals, and "REBOOT", after which the
// device closes its links and refuses connections while it restarts.

#include "codec/message.h"
#include "connectedSimulator.h"
#include "device/resultCodes.h"
#include "program/controlCommands.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpSocket>

using namespace devsim;

namespace {

// The tests send general strings, a single byte-string parameter to (0xF1, 0): "KEY[index]" reads
// a value and "KEY[index]=v" writes the single byte v, using the read and write address codes and
// one that asks for no reply. general() sends and waits for the reply, replyText() takes the text
// the reply echoes back, and connects() tries a bare TCP connection to see whether the device
// accepts. commands drives the simulator with the same control commands the program reads, for GPI
// voltages and the restart time. The tests check stored values, refusals, log notes and what
// "REBOOT" resets and keeps.
constexpr quint16 kRead = 0x8010;
constexpr quint16 kWrite = 0x8000;
// This address code asks for no reply, so it is only ever used with send.
constexpr quint16 kSilent = 0x0000;
constexpr int kWaitMs = 10000;

class DevsimGeneral : public ConnectedSimulator
{
protected:
    Message general(quint16 addressCode, const QByteArray &text)
    {
        return client.request(addressCode, 0xF1, 0, {Param::bytes(text)});
    }

    static QByteArray replyText(const Message &reply)
    {
        // QList::value gives a default when the reply has no block or fewer than two parameters,
        // so a missing answer reads as empty text; parameter 0 holds the result.
        return reply.blocks.value(0).value(1).payload();
    }

    // A fresh connection attempt: whether the device took it.
    bool connects()
    {
        QTcpSocket socket;
        // No proxy, so a system proxy setting cannot divert the localhost connection.
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(QHostAddress::LocalHost, sim.port());
        // The socket is destroyed on return, which closes any connection it made.
        return socket.waitForConnected(kWaitMs);
    }

    // Built from sim, which the base class has already constructed.
    ControlCommands commands{sim};
};

} // namespace

TEST_F(DevsimGeneral, KeyedValuesAreKeptPerKeyAndIndex)
{
    struct Step
    {
        const char *what;
        quint16 addressCode;
        QByteArray text;
        QByteArray answer;
    };
    // A key never written reads back a zero byte, so those answers are built with an explicit
    // length: "CURSCNNO[0]=" is 12 bytes plus the zero makes 13, and "EDIT_FLAG[0]=" makes 14; a
    // plain literal would stop at the zero. Index 255 is the highest taken, and in
    // "SYNCHRONISING[255]==" the first '=' after the bracket separates, so the value is the byte
    // '='. A voltage never given reads as the text "0.0", not a byte.
    const Step steps[] = {
        {"never written", kRead, "CURSCNNO[0]", QByteArray("CURSCNNO[0]=\0", 13)},
        {"written", kWrite, "CURSCNNO[0]=\x05", "CURSCNNO[0]=\x05"},
        {"read back", kRead, "CURSCNNO[0]", "CURSCNNO[0]=\x05"},
        {"another index", kRead, "CURSCNNO[1]", QByteArray("CURSCNNO[1]=\0", 13)},
        {"another key, same index", kRead, "EDIT_FLAG[0]", QByteArray("EDIT_FLAG[0]=\0", 14)},
        {"the byte = as value", kWrite, "SYNCHRONISING[255]==", "SYNCHRONISING[255]=="},
        {"read back", kRead, "SYNCHRONISING[255]", "SYNCHRONISING[255]=="},
        {"written without a reply", kSilent, "EDIT_FLAG[2]=\x01", {}},
        {"read back", kRead, "EDIT_FLAG[2]", "EDIT_FLAG[2]=\x01"},
        {"a voltage never given", kRead, "GPIIN_VOLTAGE[3]", "GPIIN_VOLTAGE[3]=0.0"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // A silent write has no reply to wait for; the read after it shows it was applied before
        // the next request on the same connection.
        if (step.addressCode == kSilent) {
            client.send(kSilent, 0xF1, 0, {Param::bytes(step.text)});
            continue;
        }
        const Message reply = general(step.addressCode, step.text);
        EXPECT_EQ(result(reply), 0);
        EXPECT_EQ(replyText(reply), step.answer);
    }
    // Only written entries are stored, keyed by "KEY[index]"; reading an unknown index adds
    // nothing.
    EXPECT_EQ(sim.state().generalValues,
        (QMap<QString, quint8>{
            {"CURSCNNO[0]", 5}, {"SYNCHRONISING[255]", '='}, {"EDIT_FLAG[2]", 1}}));
}

TEST_F(DevsimGeneral, WhatTheDeviceDoesNotKnowIsRefusedAndChangesNothing)
{
    struct Case
    {
        const char *what;
        quint16 addressCode;
        ParamList params;
    };
    const auto text = [](const QByteArray &t) { return ParamList{Param::bytes(t)}; };
    // Every case must be refused with kResultBadRequest: a leading zero in the index, an index
    // above 255, a value that is not exactly one byte, a read carrying a value, writing a voltage,
    // reading "REBOOT", a parameter that is not a byte string, two parameters, or another address
    // code.
    const Case cases[] = {
        {"unknown key", kRead, text("FAN[0]")},
        {"index with a leading zero", kRead, text("CURSCNNO[01]")},
        {"index beyond a byte", kWrite, text("CURSCNNO[256]=\x01")},
        {"no index", kRead, text("CURSCNNO[]")},
        {"no bracket", kRead, text("CURSCNNO")},
        {"write without a value", kWrite, text("CURSCNNO[0]=")},
        {"write of two bytes", kWrite, text("CURSCNNO[0]=\x01\x02")},
        {"write without =", kWrite, text("CURSCNNO[0]\x01")},
        {"a read carrying a value", kRead, text("CURSCNNO[0]=\x01")},
        {"the voltage written", kWrite, text("GPIIN_VOLTAGE[1]=\x01")},
        {"reboot read", kRead, text("REBOOT")},
        {"not a byte string", kWrite, {Param::u8(1)}},
        {"two parameters", kWrite, {Param::bytes("CURSCNNO[0]=\x01"), Param::u8(1)}},
        {"an address of another kind", 0x8012, text("CURSCNNO[0]")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Message reply = client.request(c.addressCode, 0xF1, 0, c.params);
        EXPECT_EQ(quint32(result(reply)), kResultBadRequest);
        // Even a refusal answers with two parameters.
        EXPECT_EQ(reply.blocks.value(0).size(), 2);
    }
    EXPECT_TRUE(sim.state().generalValues.isEmpty());
    // No refusal drops the link or starts a restart, not even reading "REBOOT".
    EXPECT_TRUE(sim.linkCount() == 1 && !sim.isRestarting());
}

TEST_F(DevsimGeneral, GpiVoltagesAreSetPerChannelAndTheLogShowsTheTexts)
{
    // The channel may be decimal or 0x-prefixed hex; a channel outside 0 to 255, a missing
    // voltage, a channel that is no number and an extra word are all refused with an "error: "
    // line.
    EXPECT_EQ(commands.execute("gpi-voltage 1 1.5"), "ok");
    EXPECT_EQ(commands.execute("gpi-voltage 0x02 -0.25"), "ok");
    for (const char *bad : {"gpi-voltage 256 1.0", "gpi-voltage -1 1.0", "gpi-voltage 1",
             "gpi-voltage x 1.0", "gpi-voltage 1 1.0 V"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(commands.execute(bad).startsWith("error: "));
    }
    EXPECT_EQ(replyText(general(kRead, "GPIIN_VOLTAGE[1]")), "GPIIN_VOLTAGE[1]=1.5");
    EXPECT_EQ(replyText(general(kRead, "GPIIN_VOLTAGE[2]")), "GPIIN_VOLTAGE[2]=-0.25");
    general(kWrite, "CURSCNNO[4]=\x0C");
    QStringList notes;
    // Only Event entries for (0xF1, 0) are compared; a written value is noted in decimal, so \x0C
    // appears as 12.
    for (const LogEntry &entry : sim.log().entriesOf(LogEntry::Event)) {
        if (entry.is(0xF1, 0))
            notes << entry.note;
    }
    EXPECT_EQ(notes,
        (QStringList{
            "read GPIIN_VOLTAGE[1]=1.5", "read GPIIN_VOLTAGE[2]=-0.25", "write CURSCNNO[4]=12"}));
}

TEST_F(DevsimGeneral, RebootIsAnsweredThenTheLinkClosesAndConnectionsAreRefused)
{
    // 60 s keeps the device restarting for the rest of the test, so connects() is refused.
    EXPECT_EQ(commands.execute("restart-time 60000"), "ok");
    // Device mode, amplifier modes and file sync modes are set so the reboot can be seen to reset
    // them, while general values are to survive it.
    sim.state().deviceMode = 1;
    sim.state().ampModes[2] = 1;
    sim.state().fileSyncModes[2] = 6;
    sim.state().generalValues["CURSCNNO[0]"] = 7;
    QSignalSpy closed(&sim, &DeviceSimulator::linkClosed);

    const Message reply = general(kWrite, "REBOOT");
    EXPECT_EQ(result(reply), 0);
    EXPECT_EQ(replyText(reply), "REBOOT");
    EXPECT_TRUE(client.waitClosed(kWaitMs));
    // The signal may have fired during waitClosed, so the count is checked before waiting.
    ASSERT_TRUE(closed.count() > 0 || closed.wait(kWaitMs));
    EXPECT_EQ(sim.linkCount(), 0);
    EXPECT_TRUE(sim.isRestarting());
    // While restarting the device refuses the connection and opens no link for it.
    EXPECT_FALSE(connects());
    EXPECT_EQ(sim.linkCount(), 0);
    EXPECT_EQ(sim.state().deviceMode, 0);
    EXPECT_TRUE(sim.state().ampModes.isEmpty());
    EXPECT_TRUE(sim.state().fileSyncModes.isEmpty());
    EXPECT_EQ(sim.state().generalValues.value("CURSCNNO[0]"), 7);
    bool noted = false;
    for (const LogEntry &entry : sim.log().entriesOf(LogEntry::Event))
        noted = noted || entry.note == "restarting: connections refused for 60000 ms";
    EXPECT_TRUE(noted);
}

// However its answer fares, the device restarts, and takes connections on
// the same port again once it has.
TEST_F(DevsimGeneral, TheDeviceRestartsWhateverBecomesOfItsAnswer)
{
    struct Case
    {
        const char *what;
        quint16 addressCode;
        std::optional<Fault::Kind> fault;
    };
    const Case cases[] = {
        {"answered", kWrite, std::nullopt},
        {"answer withheld", kWrite, Fault::Withhold},
        {"answer delayed", kWrite, Fault::Delay},
        {"asked for no answer", kSilent, std::nullopt},
    };
    // With a restart time of 0 the restart ends at once, so each case can reconnect right after
    // restarted.
    EXPECT_EQ(commands.execute("restart-time 0"), "ok");
    const quint16 port = sim.port();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each round so the previous case's fault does not carry over; a 20 ms delay is
        // given for the kinds that use it.
        sim.faults().clearAll();
        if (c.fault) {
            Fault fault;
            fault.kind = *c.fault;
            fault.delayMs = 20;
            sim.faults().set(0xF1, 0, fault);
        }
        QSignalSpy restarted(&sim, &DeviceSimulator::restarted);
        client.send(c.addressCode, 0xF1, 0, {Param::bytes("REBOOT")});
        EXPECT_TRUE(client.waitClosed(kWaitMs));
        ASSERT_TRUE(restarted.count() > 0 || restarted.wait(kWaitMs));
        EXPECT_FALSE(sim.isRestarting());
        EXPECT_EQ(sim.port(), port);
        QSignalSpy opened(&sim, &DeviceSimulator::linkOpened);
        // The same RawClient is connected again and serves the next case.
        ASSERT_TRUE(client.connectTo(port));
        ASSERT_TRUE(opened.count() > 0 || opened.wait(kWaitMs));
    }
    // A negative, missing or non-numeric restart time is refused with an "error: " line.
    for (const char *bad : {"restart-time -1", "restart-time", "restart-time soon"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(commands.execute(bad).startsWith("error: "));
    }
}
