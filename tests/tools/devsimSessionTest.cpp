// The simulator seen from a raw socket: log-on, modes, parameters, files,
// meters (also those that outlive their link), the keep-alive, notifications
// and successive connections.

#include "codec/message.h"
#include "codec/wire.h"
#include "connectedSimulator.h"
#include "device/notifications.h"
#include "device/resultCodes.h"
#include "program/controlCommands.h"

#include <QCryptographicHash>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace devsim;

namespace {

// Address codes put on requests. A reply carries the same code with bit 0 set, which exchange
// checks. A request sent with kSilent is applied but never answered.
constexpr quint16 kRead = 0x8010;
constexpr quint16 kWrite = 0x8000;
constexpr quint16 kSilent = 0x0000;

// Parameter addresses in text form. kLabel is written with type code 0x0301 and read back as text.
// kDimmer uses type code 0x0102, and the simulator starts it at "0", as ParameterRequestsThatFail
// relies on.
const QString kLabel = QStringLiteral("0/1/0/0/0/2/0");
const QString kDimmer = QStringLiteral("0/1/4/0/0/1/0");

// Turns address text into a ParamAddress, both for building requests and for looking values up in
// sim.state().parameters.
ParamAddress address(const QString &text)
{
    ParamAddress a;
    ParamAddress::fromText(text, a);
    return a;
}

// Builds the block for a parameter request: the address parameters, a u16 type code, then the
// value only for writes. The seven-part addresses used here give 7 address parameters, so a write
// is 9 parameters. Its reply puts the result in front, giving 10.
ParamList parameterRequest(
    const QString &addressText, quint16 typeCode, const QByteArray *value = nullptr)
{
    ParamList params = address(addressText).toParams();
    params << Param::u16(typeCode);
    if (value)
        params << Param::bytes(*value);
    return params;
}

// Builds the log-on block, with flag 1 to log on and 0 to log off. A reply to either holds 6
// parameters.
ParamList logon(quint8 flag)
{
    const QByteArray zeros(16, '\0');
    return {
        Param::u8(flag), Param::bytes(zeros), Param::u32(0), Param::bytes(zeros), Param::u32(0)};
}

// Fixture whose sim and client come from ConnectedSimulator. Each test starts with one raw client
// already linked to a fresh simulator.
class DevsimSession : public ConnectedSimulator
{
protected:
    // The request goes out and the very next message must be its reply.
    Message exchange(
        quint16 addressCode, quint16 category, quint16 command, const ParamList &params)
    {
        // send returns the sequence number it stamped; the reply must carry the same one.
        const quint16 seq = client.send(addressCode, category, command, params);
        Message reply;
        // EXPECT rather than ASSERT because gtest allows ASSERT only in void functions. A missing
        // reply fails here, and the caller gets an empty Message.
        EXPECT_TRUE(client.next(reply)) << "no reply to (" << category << ", " << command << ")";
        EXPECT_EQ(reply.seq, seq);
        EXPECT_EQ(reply.addressCode, addressCode | 1);
        EXPECT_EQ(reply.category, category);
        EXPECT_EQ(reply.command, command);
        // Every request sent through exchange is answered with exactly one parameter block;
        // callers index blocks[0] on that basis.
        EXPECT_EQ(reply.blocks.size(), 1);
        return reply;
    }
};

TEST_F(DevsimSession, LogOnLogOffAndConfirmation)
{
    Message reply = exchange(kWrite, 0, 1, logon(1));
    EXPECT_EQ(result(reply), 0);
    EXPECT_EQ(reply.blocks[0].size(), 6);
    // Command 2 is the confirmation named in the test. Its reply holds just two parameters,
    // against six for log-on and log-off.
    reply = exchange(kWrite, 0, 2, {Param::u8(1)});
    EXPECT_EQ(result(reply), 0);
    EXPECT_EQ(reply.blocks[0].size(), 2);
    reply = exchange(kWrite, 0, 1, logon(0));
    EXPECT_EQ(result(reply), 0);
    EXPECT_EQ(reply.blocks[0].size(), 6);
}

TEST_F(DevsimSession, LogOnRefusedWhileAnotherPcIsOnline)
{
    // refuseLogon makes log-on answer kResultOtherPcOnline while keeping the usual six-parameter
    // reply.
    sim.state().refuseLogon = true;
    const Message reply = exchange(kWrite, 0, 1, logon(1));
    // result() is signed and the kResult constants are unsigned, so the cast compares the same 32
    // bits.
    EXPECT_EQ(quint32(result(reply)), kResultOtherPcOnline);
    EXPECT_EQ(reply.blocks[0].size(), 6);
    EXPECT_EQ(result(exchange(kWrite, 0, 1, logon(0))), 0) << "log-off is never refused";
}

TEST_F(DevsimSession, ModesAreEchoedAndKept)
{
    // Command 4 takes an index and a mode. The reply echoes both after the result, and the mode is
    // kept in ampModes under that index.
    Message reply = exchange(kWrite, 0, 4, {Param::u8(0), Param::u8(1)});
    ASSERT_EQ(reply.blocks[0].size(), 3);
    EXPECT_EQ(reply.blocks[0][1].toU8(), 0);
    EXPECT_EQ(reply.blocks[0][2].toU8(), 1);
    EXPECT_EQ(sim.state().ampModes.value(0), 1);
    EXPECT_LT(result(exchange(kWrite, 0, 4, {Param::u8(0), Param::u8(3)})), 0)
        << "mode 3 does not exist";

    // Command 5 echoes its u16 value unchanged after the index.
    reply = exchange(kWrite, 0, 5, {Param::u8(0), Param::u16(0x0102)});
    ASSERT_EQ(reply.blocks[0].size(), 3);
    EXPECT_EQ(reply.blocks[0][2].toU16(), 0x0102);

    // Command 3 sets deviceMode; its reply carries one parameter besides the result.
    reply = exchange(kWrite, 0, 3, {Param::u8(1)});
    EXPECT_EQ(reply.blocks[0].size(), 2);
    EXPECT_EQ(sim.state().deviceMode, 1);
}

TEST_F(DevsimSession, AcknowledgedWriteIsAnsweredWithTheTenParameterEcho)
{
    // Five bytes with the trailing NUL on the wire; the stored text is read back as "Hall" without
    // it.
    const QByteArray value("Hall\0", 5);
    const Message reply = exchange(kWrite, 1, 0, parameterRequest(kLabel, 0x0301, &value));
    const ParamList &p = reply.blocks[0];
    // 10 = result + 7 address parameters + type code + value.
    ASSERT_EQ(p.size(), 10);
    EXPECT_EQ(result(reply), 0);
    ParamAddress echoed;
    // mid(1) skips the result, so the address is parsed from its first parameter.
    ASSERT_TRUE(ParamAddress::fromParams(p.mid(1), echoed));
    EXPECT_EQ(echoed.text(), kLabel);
    EXPECT_EQ(p[8].toU16(), 0x0301);
    EXPECT_EQ(p[9].payload(), value);
    EXPECT_EQ(sim.state().parameters.valueText(address(kLabel)), QStringLiteral("Hall"));
}

TEST_F(DevsimSession, UnacknowledgedWritesAreAppliedWithoutReply)
{
    const QByteArray seven = QByteArray::fromHex("0007");
    const QByteArray nine = QByteArray::fromHex("0009");
    // Nothing is read after these sends. Any reply they wrongly caused would arrive before the
    // read's reply and fail exchange's checks.
    client.send(kSilent, 1, 0, parameterRequest(kDimmer, 0x0102, &seven));
    // A list write: several blocks in one message, none answered.
    client.send(kSilent, 1, 0,
        QList<ParamList>{parameterRequest(QStringLiteral("0/1/4/0/0/0/0"), 0x0102, &nine),
            parameterRequest(QStringLiteral("0/1/4/0/0/2/0"), 0x0102, &seven)});
    // The next message to arrive is the read's reply: nothing came before it.
    const Message reply = exchange(kRead, 1, 0, parameterRequest(kDimmer, 0x0102));
    ASSERT_EQ(reply.blocks[0].size(), 10);
    // Index 9 is the value: result, 7 address parameters, type code, value.
    EXPECT_EQ(reply.blocks[0][9].payload(), seven);
    // valueText shows the two bytes 0009 as "9".
    EXPECT_EQ(sim.state().parameters.valueText(address(QStringLiteral("0/1/4/0/0/0/0"))),
        QStringLiteral("9"));
    EXPECT_EQ(sim.state().parameters.valueText(address(QStringLiteral("0/1/4/0/0/2/0"))),
        QStringLiteral("7"));
}

TEST_F(DevsimSession, ParameterRequestsThatFail)
{
    const QByteArray value = QByteArray::fromHex("0001");
    // Each row is a write that must fail with its own code and leave the stored value alone.
    const struct
    {
        const char *name;
        ParamList request;
        quint32 code;
    } rows[] = {
        {"read of an unknown address", parameterRequest(QStringLiteral("0/9/0/0/0/0/0"), 0x0102),
            kResultNoSuchParameter},
        {"write of an unknown address",
            parameterRequest(QStringLiteral("0/9/0/0/0/0/0"), 0x0102, &value),
            kResultNoSuchParameter},
        {"write with another value type", parameterRequest(kDimmer, 0x0104, &value),
            kResultTypeMismatch},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Message reply = exchange(kWrite, 1, 0, row.request);
        // A failed write keeps the 10-parameter shape of a successful one.
        ASSERT_EQ(reply.blocks[0].size(), 10) << "the address is echoed with the negative result";
        EXPECT_EQ(quint32(result(reply)), row.code);
        // Only the 7 address parameters and the type code are compared; the value in the reply is
        // not checked.
        EXPECT_EQ(reply.blocks[0].mid(1, 8), row.request.mid(0, 8));
    }
    // Neither rejected write to kDimmer changed it, not even the one with a valid address.
    EXPECT_EQ(sim.state().parameters.valueText(address(kDimmer)), QStringLiteral("0"));
}

TEST_F(DevsimSession, ComponentPresetRecallIsEchoed)
{
    const QByteArray preset("preset bytes");
    const Message reply
        = exchange(kWrite, 1, 32, {Param::u16(3), Param::u32(70000), Param::bytes(preset)});
    ASSERT_EQ(reply.blocks[0].size(), 4);
    EXPECT_EQ(reply.blocks[0][2].toU32(), 70000u);
    EXPECT_EQ(reply.blocks[0][3].payload(), preset);
    // recalledPresets is keyed by the pair of the u16 and u32 from the request.
    EXPECT_EQ(sim.state().recalledPresets.value({3, 70000}), preset);
}

TEST_F(DevsimSession, ScenesAreKeptPerNumberAndEachRequestIsEchoedAsANotification)
{
    // A 152-byte scene record. One byte short is refused with kResultBadRequest, as a step below
    // shows.
    QByteArray record(152, '\0');
    record[0] = 1; // protected
    record.replace(2, 4, "Hall");
    struct Step
    {
        const char *what;
        quint16 command;
        ParamList request;
        qint32 result;
        ParamList echo; // empty: no notification follows
    };
    // The notification for a matrix store or edit carries each record as a 1384-byte item. This
    // one is built by hand with the name at offset 4 and bytes 0 and 2 set.
    QByteArray item(1384, '\0');
    item[0] = 3;
    item[2] = 1;
    item.replace(4, 4, "Hall");
    // Keys with empty values that follow the texts in each amplifier store or copy notification.
    const QStringList noFiles{"SGPRPST=", "SGPRSIG=", "CTRLPST=", "CTRLSIG="};
    // The steps run in order and depend on one another: each recall or clear of a free number
    // comes before the store, and the last recall finds the number already cleared. The first u16
    // selects the operation, as the step names show: 0 recall, 1 store, 2 clear, 3 edit or copy.
    const Step steps[] = {
        {"matrix recall of a free number", 10, {Param::u16(0), Param::u16(3)},
            qint32(kResultNoSuchScene), {}},
        {"matrix clear of a free number", 10, {Param::u16(2), Param::u16(3)},
            qint32(kResultNoSuchScene), {}},
        {"matrix store of a short record", 10,
            {Param::u16(1), Param::u16(3), Param::bytes(record.left(151))},
            qint32(kResultBadRequest), {}},
        {"matrix store", 10, {Param::u16(1), Param::u16(3), Param::bytes(record)}, 0,
            notifications::matrixScene(1, 3, 0, {item})},
        {"matrix recall", 10, {Param::u16(0), Param::u16(3)}, 0,
            notifications::matrixScene(0, 3, 0, {"EMERGENCY=OFF"})},
        {"matrix edit", 10, {Param::u16(3), Param::u16(3), Param::bytes(record)}, 0,
            notifications::matrixScene(3, 3, 0, {item})},
        {"matrix clear", 10, {Param::u16(2), Param::u16(3)}, 0,
            notifications::matrixScene(2, 3, 0)},
        {"amplifier recall of a free number", 6, {Param::u16(0), Param::u8(2), Param::u16(4)},
            qint32(kResultNoSuchScene), {}},
        {"amplifier store", 6,
            {Param::u16(1), Param::u8(2), Param::u16(4), Param::text("NAME=Hall"),
                Param::text("PROTECT=ON")},
            0,
            notifications::ampScene(1, 2, 4, 0, QStringList{"NAME=Hall", "PROTECT=ON"} + noFiles)},
        {"amplifier copy without texts", 6, {Param::u16(3), Param::u8(2), Param::u16(5)}, 0,
            notifications::ampScene(3, 2, 5, 0, QStringList{"NAME=", "PROTECT=OFF"} + noFiles)},
        {"amplifier recall", 6, {Param::u16(0), Param::u8(2), Param::u16(4)}, 0,
            notifications::ampScene(0, 2, 4, 0, {"EMERGENCY=OFF"})},
        {"amplifier clear", 6, {Param::u16(2), Param::u8(2), Param::u16(4)}, 0,
            notifications::ampScene(2, 2, 4, 0)},
        {"amplifier recall of the cleared number", 6, {Param::u16(0), Param::u8(2), Param::u16(4)},
            qint32(kResultNoSuchScene), {}},
    };
    // SCOPED_TRACE names the step in any failure message.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const Message reply = exchange(kWrite, 0, step.command, step.request);
        ASSERT_EQ(result(reply), step.result);
        if (step.result == 0) {
            // The reply echoes the request, texts included.
            ParamList expected = step.request;
            expected.prepend(Param::s32(0));
            if (step.command == 10)
                expected = expected.mid(0, 3);
            EXPECT_EQ(reply.blocks[0], expected);
        }
        // Refused steps have an empty echo, so the next read is the following step's reply.
        if (step.echo.isEmpty())
            continue;
        Message notification;
        ASSERT_TRUE(client.next(notification));
        // Bit 0 clear marks a notification, as against a reply.
        EXPECT_EQ(notification.addressCode & 1, 0);
        EXPECT_EQ(notification.command, step.command);
        // value(0) yields an empty list if no block came, so a missing block fails the comparison
        // instead of crashing.
        EXPECT_EQ(notification.blocks.value(0), step.echo);
    }
    // The matrix scene was stored, edited, then cleared, so no matrix scene is left.
    EXPECT_EQ(sim.state().matrixScenes.size(), 0);
    // Number 4 was cleared; number 5 came from the copy step and is the only amplifier scene left.
    EXPECT_EQ(sim.state().ampScenes.keys(), (QList<QPair<quint8, quint16>>{{2, 5}}));

    // Without the echo, the next message after a reply is the next reply.
    ControlCommands commands(sim);
    // With the echo off, no notification follows a scene request.
    EXPECT_EQ(commands.execute("scene-echo off"), "ok");
    EXPECT_EQ(result(exchange(kWrite, 0, 6, {Param::u16(0), Param::u8(2), Param::u16(5)})), 0);
    // The same recall twice. If a notification still followed the first, the second exchange would
    // read it instead of its reply and fail the command or sequence check.
    EXPECT_EQ(result(exchange(kWrite, 0, 6, {Param::u16(0), Param::u8(2), Param::u16(5)})), 0);
}

TEST_F(DevsimSession, LargeFileIsWrittenAndReadOneChunkPerAcknowledgement)
{
    QByteArray data(10000, '\0');
    // i * 7 wraps in a char, so neighbouring bytes differ and a chunk delivered out of place would
    // not compare equal.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    const QString path = QStringLiteral("h:\\VENUE00\\SCENE\\SCN_LST.DAT");

    // Write: 3 chunks; the device acknowledges each read that held one.
    Message reply = exchange(kWrite, 2, 1, {Param::text(path), Param::bytes(data)});
    EXPECT_EQ(result(reply), 0);
    EXPECT_EQ(sim.state().files.read(path), data);
    // One AckOut per chunk the device received.
    EXPECT_EQ(sim.log().entriesOf(LogEntry::AckOut).size(), 3);

    // Read without acknowledging: only the first chunk comes.
    client.acknowledgeChunks = false;
    client.send(kRead, 2, 0, {Param::text(path)});
    Message message;
    EXPECT_FALSE(client.next(message, 300));
    // Counts reads so far, to show the rest of the file arrives only after the acknowledgements
    // below.
    const int readsBefore = int(client.reads.size());
    // Two frame-end bytes with nothing between them count as one acknowledgement. The two
    // remaining chunks need two, which AckIn confirms.
    client.sendRaw(QByteArray(2, kFrameEnd));
    client.sendRaw(QByteArray(2, kFrameEnd));
    ASSERT_TRUE(client.next(message));
    EXPECT_GT(client.reads.size(), readsBefore);
    // Index 2 of the read reply holds the file contents.
    ASSERT_EQ(message.blocks.value(0).size(), 3);
    EXPECT_EQ(message.blocks[0][2].payload(), data);
    EXPECT_EQ(sim.log().entriesOf(LogEntry::AckIn).size(), 2);

    // With acknowledgements the read completes by itself; a surplus one is ignored.
    client.acknowledgeChunks = true;
    reply = exchange(kRead, 2, 0, {Param::text(path)});
    EXPECT_EQ(reply.blocks[0][2].payload(), data);
    // A surplus acknowledgement after the read is complete. The keep-alive that follows must still
    // get its own reply, and the client must have recorded no problems.
    client.sendRaw(QByteArray(2, kFrameEnd));
    EXPECT_EQ(result(exchange(kRead, 0xF0, 5, {})), 0);
    EXPECT_TRUE(client.problems.isEmpty()) << client.problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DevsimSession, FileOperations)
{
    const QString security = QStringLiteral("h:\\EDITOR\\SECURITY.DAT");
    const QString pst = QStringLiteral("CURRENT:\\0000\\CURRENT.PST");
    ASSERT_EQ(result(exchange(kWrite, 2, 1, {Param::text(security), Param::bytes("secret")})), 0);
    // A write with empty contents still creates the file; the empty read below depends on it.
    ASSERT_EQ(result(exchange(kWrite, 2, 1,
                  {Param::text(QStringLiteral("h:\\EDITOR\\SYNC_APP.DAT")), Param::bytes({})})),
        0)
        << "0-byte files are allowed";
    // Writing into h:\EDITOR\SUB makes SUB appear as an entry of h:\EDITOR.
    ASSERT_EQ(result(exchange(kWrite, 2, 1,
                  {Param::text(QStringLiteral("h:\\EDITOR\\SUB\\A.XML")), Param::bytes("a")})),
        0);
    ASSERT_EQ(result(exchange(kWrite, 2, 1, {Param::text(pst), Param::bytes("pst")})), 0);

    // Command 4 answers with four parameters, the MD5 of the contents at index 3.
    Message reply = exchange(kRead, 2, 4, {Param::text(security)});
    ASSERT_EQ(reply.blocks[0].size(), 4);
    EXPECT_EQ(
        reply.blocks[0][3].payload(), QCryptographicHash::hash("secret", QCryptographicHash::Md5));

    // Command 5 lists a folder. The payload is a little-endian u32 count, then for each entry 12
    // zero bytes, a u32 name length, and the name padded to a multiple of 4. For example, "SUB" (3
    // bytes) gets 1 pad byte, while "SECURITY.DAT" (12 bytes) gets none. Entries come in name
    // order, and the file on CURRENT: is not listed.
    reply = exchange(kRead, 2, 5, {Param::text(QStringLiteral("h:\\EDITOR"))});
    ASSERT_EQ(reply.blocks[0].size(), 3);
    QByteArray expected;
    appendU32Le(expected, 3);
    for (const QByteArray &name :
        {QByteArray("SECURITY.DAT"), QByteArray("SUB"), QByteArray("SYNC_APP.DAT")}) {
        expected += QByteArray(12, '\0');
        appendU32Le(expected, quint32(name.size()));
        expected += name + QByteArray((4 - name.size() % 4) % 4, '\0');
    }
    // Comparing hex gives a readable diff on failure.
    EXPECT_EQ(reply.blocks[0][2].payload().toHex(), expected.toHex());

    reply = exchange(kRead, 2, 0, {Param::text(QStringLiteral("h:\\EDITOR\\SYNC_APP.DAT"))});
    EXPECT_EQ(result(reply), 0);
    EXPECT_TRUE(reply.blocks[0][2].payload().isEmpty());

    // Command 2 with the write code deletes the file; the rows below find it gone.
    EXPECT_EQ(result(exchange(kWrite, 2, 2, {Param::text(security)})), 0);
    const struct
    {
        quint16 address;
        quint16 command;
        int size;
    } missing[] = {{kRead, 0, 3}, {kWrite, 2, 2}, {kRead, 4, 4}};
    for (const auto &row : missing) {
        reply = exchange(row.address, 2, row.command, {Param::text(security)});
        EXPECT_EQ(quint32(result(reply)), kResultNoSuchFile) << row.command;
        EXPECT_EQ(reply.blocks[0].size(), row.size) << row.command;
    }
    // Lookup is case-sensitive; only the upper-case path written earlier exists.
    EXPECT_EQ(
        result(exchange(kRead, 2, 0, {Param::text(QStringLiteral("current:\\0000\\current.pst"))})),
        qint32(kResultNoSuchFile))
        << "paths are exact";
}

TEST_F(DevsimSession, FilesAreSeededThroughTheManifest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile pst(dir.filePath(QStringLiteral("current.pst")));
    ASSERT_TRUE(pst.open(QIODevice::WriteOnly));
    pst.write("preset");
    pst.close();
    QFile empty(dir.filePath(QStringLiteral("empty.dat")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile manifest(dir.filePath(QStringLiteral("manifest.txt")));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    // A manifest line maps a file in the folder to a device path with " = ". The "#" line and the
    // blank line are skipped, since loading succeeds.
    manifest.write("# seeds\ncurrent.pst = CURRENT:\\0000\\CURRENT.PST\n\nempty.dat = "
                   "h:\\EDITOR\\RESTORE.DAT\n");
    manifest.close();
    QString error;
    ASSERT_TRUE(sim.state().files.loadFolder(dir.path(), &error)) << error.toStdString();
    Message reply
        = exchange(kRead, 2, 0, {Param::text(QStringLiteral("CURRENT:\\0000\\CURRENT.PST"))});
    EXPECT_EQ(reply.blocks[0][2].payload(), QByteArray("preset"));
    // A 0-byte source file is seeded as an empty device file.
    EXPECT_TRUE(sim.state().files.contains(QStringLiteral("h:\\EDITOR\\RESTORE.DAT")));

    const char *badManifests[]
        = {"../outside = h:\\X\n", "no separator\n", "missing.dat = h:\\X\n"};
    for (const char *bad : badManifests) {
        // Truncate drops the earlier manifest, and a fresh FileStore keeps the earlier load from
        // counting.
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manifest.write(bad);
        manifest.close();
        FileStore files;
        EXPECT_FALSE(files.loadFolder(dir.path(), &error)) << bad;
    }
}

TEST_F(DevsimSession, KeepAliveIsAnsweredWithTheClock)
{
    // Category 0xF0, command 5, read: the reply's second parameter carries at least 8 clock bytes.
    const Message reply = exchange(kRead, 0xF0, 5, {});
    ASSERT_EQ(reply.blocks[0].size(), 2);
    EXPECT_EQ(result(reply), 0);
    EXPECT_GE(reply.blocks[0][1].payload().size(), 8);
}

// A clock or daylight-saving rule written is kept and decoded in the log, so
// tests can read what the device was told.
TEST_F(DevsimSession, ClockAndDaylightSavingWritesAreDecodedInTheLog)
{
    const QByteArray clock = QByteArray::fromHex("07E80C1F02173B05");
    Message reply = exchange(kWrite, 0xF0, 5, {Param::bytes(clock)});
    EXPECT_EQ(result(reply), 0);
    // The write is echoed byte for byte after the result.
    EXPECT_EQ(reply.blocks[0][1].payload(), clock);
    const QByteArray start = QByteArray::fromHex("0003001DFFFFFFFF00020000");
    const QByteArray end = QByteArray::fromHex("000AFFFF00FF000000030000");
    reply = exchange(
        kWrite, 0xF0, 4, {Param::u8(1), Param::bytes(start), Param::bytes(end), Param::s16(90)});
    EXPECT_EQ(result(reply), 0);
    QStringList notes;
    // Keeps, in log order, only the events of category 0xF0, that is the clock and daylight-saving
    // writes.
    for (const LogEntry &entry : sim.log().entriesOf(LogEntry::Event)) {
        if (entry.category == 0xF0)
            notes << entry.note;
    }
    EXPECT_EQ(notes,
        QStringList({"clock set 2024-12-31 23:59:05 day 2",
            "dst set enable 1 start month 3 day 29 week - weekday - 02:00 "
            "end month 10 day - week 255 weekday 0 03:00 offset 90"}));
}

TEST_F(DevsimSession, UnknownCommandGetsANegativeResult)
{
    // No handler exists for category 0x7E, so the reply is kResultUnsupported instead of silence.
    const Message reply = exchange(kRead, 0x7E, 3, {});
    EXPECT_EQ(quint32(result(reply)), kResultUnsupported);
}

TEST_F(DevsimSession, StateOutlivesTheConnection)
{
    const QByteArray value = QByteArray::fromHex("0005");
    // A silent write and a file write, both of which must still be there on the next link.
    client.send(kSilent, 1, 0, parameterRequest(kDimmer, 0x0102, &value));
    ASSERT_EQ(
        result(exchange(kWrite, 2, 1, {Param::text(QStringLiteral("h:\\A")), Param::bytes("x")})),
        0);
    QSignalSpy closed(&sim, &DeviceSimulator::linkClosed);
    client.close();
    // linkClosed fires once the simulator has seen the socket close; only then is linkCount
    // expected to be 0.
    ASSERT_TRUE(closed.wait(3000));
    EXPECT_EQ(sim.linkCount(), 0);

    // A second client on the same port, made by the test and not by the fixture.
    RawClient second;
    ASSERT_TRUE(second.connectTo(sim.port()));
    second.send(kRead, 1, 0, parameterRequest(kDimmer, 0x0102));
    Message reply;
    ASSERT_TRUE(second.next(reply));
    EXPECT_EQ(reply.blocks[0][9].payload(), value);
    second.send(kRead, 2, 0, {Param::text(QStringLiteral("h:\\A"))});
    ASSERT_TRUE(second.next(reply));
    EXPECT_EQ(reply.blocks[0][2].payload(), QByteArray("x"));
}

TEST_F(DevsimSession, BadBytesFromThePcAreLoggedAndTheLinkGoesOn)
{
    // A valid packet of 13 bytes, all 0x01, whose encoding is copied into wrongSum with its last
    // byte raised by one.
    Packet packet;
    packet.total = 13;
    packet.chunk = QByteArray(13, '\x01');
    QByteArray wrongSum = packet.encode();
    wrongSum[wrongSum.size() - 1] = char(wrongSum.back() + 1);
    // Two stray bytes, the altered frame, a 20000-byte frame of 'z', then the valid packet. The
    // simulator must log errors and still answer the keep-alive that follows.
    client.sendRaw(QByteArrayLiteral("\x41\x42") + slipFrame(wrongSum)
        + slipFrame(QByteArray(20000, 'z')) + slipFrame(packet.encode()));
    EXPECT_EQ(result(exchange(kRead, 0xF0, 5, {})), 0);
    // At least three errors for the bad inputs; the exact count is left open.
    EXPECT_GE(sim.log().entriesOf(LogEntry::Error).size(), 3);
}

TEST_F(DevsimSession, NotificationsHaveBitZeroClear)
{
    notifications::AlertRecord alert;
    alert.text = "Overheat/Cool down";
    alert.code = 0x1234;
    const struct
    {
        const char *name;
        quint16 category;
        quint16 command;
        ParamList params;
    } rows[] = {
        {"component recall", 1, 32, notifications::componentRecall(1, 5, "data")},
        {"amplifier scene", 0, 6,
            notifications::ampScene(0, 0, 3, 0, {QStringLiteral("EMERGENCY=ON")})},
        {"matrix scene", 0, 10, notifications::matrixScene(1, 2, 0, {QByteArray(1384, '\0')})},
        {"alerts", 0xE0, 17, notifications::alerts({alert, alert})},
        {"general string", 0xF1, 3,
            notifications::generalString(QStringLiteral("FLASH_WRITING=ON"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // sendNotification returns false if it could not send, and the ASSERT stops the row there.
        ASSERT_TRUE(sim.sendNotification(row.category, row.command, row.params));
        Message message;
        ASSERT_TRUE(client.next(message));
        EXPECT_FALSE(message.isReply());
        EXPECT_EQ(message.category, row.category);
        EXPECT_EQ(message.command, row.command);
        ASSERT_EQ(message.blocks.size(), 1);
        EXPECT_EQ(message.blocks[0], row.params);
    }
    // An encoded alert record is 88 bytes, with its code as a u32 at offset 52.
    EXPECT_EQ(alert.encode().size(), 88);
    EXPECT_EQ(readU32(alert.encode(), 52), 0x1234u);

    // A change made on the device side reaches the client as a notification.
    ASSERT_TRUE(sim.changeParameter(address(kLabel), 11, QStringLiteral("Foyer")));
    Message change;
    ASSERT_TRUE(client.next(change));
    EXPECT_EQ(change.addressCode & 1, 0);
    // 9 = 7 address parameters + type code + value, with no result in front, unlike the
    // 10-parameter reply.
    ASSERT_EQ(change.blocks.value(0).size(), 9);
    EXPECT_EQ(change.blocks[0][7].toU16(), 0x0301);
    // The text goes out with a NUL appended: "Foyer" becomes 6 bytes.
    EXPECT_EQ(change.blocks[0][8].payload(), QByteArray("Foyer\0", 6));
    EXPECT_EQ(sim.state().parameters.valueText(address(kLabel)), QStringLiteral("Foyer"));
}

// Adds the PC's UDP meter socket, bound to a free localhost port, and reads meter messages from
// it.
class DevsimMeters : public DevsimSession
{
protected:
    void SetUp() override
    {
        DevsimSession::SetUp();
        // The PC's meter socket, which never goes through a proxy.
        udp.setProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    }

    // Category 3, command 0 subscribes component (mem, cpt) for timeMs, sending every cycleMs.
    // Times of 0 cancel it, as the tests below do.
    void subscribe(quint16 mem, quint32 cpt, quint32 timeMs, quint32 cycleMs)
    {
        const Message reply = exchange(kRead, 3, 0,
            {Param::u32(timeMs), Param::u32(cycleMs), Param::u16(mem), Param::u32(cpt)});
        ASSERT_EQ(reply.blocks[0].size(), 5);
        ASSERT_EQ(result(reply), 0);
    }

    // The next meter message, from however many datagrams it takes.
    bool nextMeters(Message &message, int timeoutMs = 2000)
    {
        while (true) {
            // The last check catches a datagram that arrived after the first check but before the
            // spy existed, whose readyRead the spy would miss.
            if (!udp.hasPendingDatagrams()
                && !QSignalSpy(&udp, &QUdpSocket::readyRead).wait(timeoutMs)
                && !udp.hasPendingDatagrams())
                return false;
            const QNetworkDatagram datagram = udp.receiveDatagram();
            ++datagrams;
            EXPECT_EQ(datagram.senderAddress(), QHostAddress(QHostAddress::LocalHost));
            // The deframer and reassembler persist across datagrams, so frames and packets split
            // over several datagrams join up. Items that are not bodies, and packets that fail to
            // decode, are skipped.
            for (const Deframer::Item &item : deframer.feed(datagram.data())) {
                Packet packet;
                if (item.kind != Deframer::Item::Body || !Packet::decode(item.body, packet))
                    continue;
                const Reassembler::Result r = reassembler.add(packet);
                if (r.complete)
                    return Message::decode(r.message, message);
            }
        }
    }

    // Drops everything already queued, then reports whether nothing arrives for ms. With 0 it only
    // drains and returns true, which discards datagrams sent before a change.
    bool silentFor(int ms)
    {
        while (udp.hasPendingDatagrams())
            udp.receiveDatagram();
        QSignalSpy arrived(&udp, &QUdpSocket::readyRead);
        return ms == 0 || (!arrived.wait(ms) && !udp.hasPendingDatagrams());
    }

    QUdpSocket udp;
    Deframer deframer;
    Reassembler reassembler;
    int datagrams = 0;
};

TEST_F(DevsimMeters, StreamToTheAnnouncedPortOnly)
{
    // Two pairs become the payload 0002 0010 0020 0030 0040: a u16 count of 2, then 16, 32, 48 and
    // 64 as u16s.
    sim.state().meters.set(1, 5, {{16, 32}, {48, 64}});
    subscribe(1, 5, 60000, 20);
    // Component (0, 7) has no values set and gets the four default meters.
    subscribe(0, 7, 60000, 20);
    // Subscriptions exist, but nothing is sent until a port is announced.
    EXPECT_TRUE(silentFor(150)) << "nothing before the port is announced";

    // Category 0, command 9 announces the UDP port that meters go to.
    EXPECT_EQ(result(exchange(kWrite, 0, 9, {Param::u16(udp.localPort())})), 0);
    Message meters;
    ASSERT_TRUE(nextMeters(meters));
    EXPECT_EQ(meters.category, 3);
    EXPECT_EQ(meters.command, 0);
    EXPECT_FALSE(meters.isReply());
    ASSERT_EQ(meters.blocks.size(), 2) << "one block per subscribed component";
    EXPECT_EQ(meters.blocks[0][0].toU16(), 1);
    EXPECT_EQ(meters.blocks[0][1].toU32(), 5u);
    EXPECT_EQ(meters.blocks[0][2].payload().toHex(), QByteArray("00020010002000300040"));
    // 18 bytes: the 2-byte count plus four pairs of 4 bytes each.
    EXPECT_EQ(meters.blocks[1][2].payload().size(), 2 + 4 * 4) << "four meters at 0 by default";
    ASSERT_TRUE(nextMeters(meters)) << "again at the next cycle";

    // Cancelling one leaves the other.
    subscribe(1, 5, 0, 0);
    // Drains messages sent before the cancel, so the next one shows only component 7.
    silentFor(0);
    ASSERT_TRUE(nextMeters(meters));
    ASSERT_EQ(meters.blocks.size(), 1);
    EXPECT_EQ(meters.blocks[0][1].toU32(), 7u);
    subscribe(0, 7, 0, 0);
    EXPECT_TRUE(silentFor(150));
}

TEST_F(DevsimMeters, StreamingEndsAtExpiryAndWithTheLink)
{
    // The reply is not checked; only its arrival matters before subscribing.
    exchange(kWrite, 0, 9, {Param::u16(udp.localPort())});
    // 150 ms of life at a 20 ms cycle.
    subscribe(0, 1, 150, 20);
    Message meters;
    ASSERT_TRUE(nextMeters(meters));
    QSignalSpy logged(&sim.log(), &TrafficLog::added);
    // Waits until the newest log entry mentions expiry, checking again on each entry added.
    while (sim.log().entries().last().note.indexOf(QLatin1String("expired")) < 0)
        ASSERT_TRUE(logged.wait(2000));
    EXPECT_TRUE(silentFor(100));

    subscribe(0, 1, 60000, 20);
    ASSERT_TRUE(nextMeters(meters));
    // A fresh subscription, then the link closes; with the default setting the stream stops with
    // it.
    QSignalSpy closed(&sim, &DeviceSimulator::linkClosed);
    client.close();
    ASSERT_TRUE(closed.wait(3000));
    EXPECT_TRUE(silentFor(100));
}

TEST_F(DevsimMeters, MessageSplitOverTwoDatagrams)
{
    // The simulator splits each meter message over two datagrams. nextMeters must join them, and
    // datagrams counts exactly 2.
    sim.state().splitMeterDatagrams = true;
    exchange(kWrite, 0, 9, {Param::u16(udp.localPort())});
    subscribe(0, 1, 60000, 30);
    Message meters;
    ASSERT_TRUE(nextMeters(meters));
    EXPECT_EQ(datagrams, 2);
    EXPECT_EQ(meters.blocks.size(), 1);
}

// How a stream that outlives its link comes to an end, if it does.
enum class StreamEnd { WithTheLink, Cancelled, MovedThenCancelled, Expired };

// One row of the lingering test: its name, the lingering-meters setting, the subscription time,
// and how the stream should end.
struct LingeringRow
{
    const char *name;
    bool lingering;
    quint32 timeMs;
    StreamEnd end;
};

// gtest prints a row by its name in failure output instead of as raw bytes.
void PrintTo(const LingeringRow &row, std::ostream *out)
{
    *out << row.name;
}

// Adds a second client that connects only after the first link has closed.
class DevsimLingeringMeters : public DevsimMeters,
                              public ::testing::WithParamInterface<LingeringRow>
{
protected:
    // The request goes out on a later link; its reply must be the next message.
    void onLaterLink(
        quint16 addressCode, quint16 category, quint16 command, const ParamList &params)
    {
        // ASSERT works here because onLaterLink returns void.
        const Message reply = later.request(addressCode, category, command, params);
        ASSERT_EQ(reply.category, category);
        ASSERT_EQ(result(reply), 0);
    }

    RawClient later;
};

TEST_P(DevsimLingeringMeters, StreamsEndWithTheLinkUnlessTheDeviceKeepsThem)
{
    const LingeringRow &row = GetParam();
    ControlCommands commands(sim);
    // Sets lingering-meters for this row through the control commands.
    ASSERT_EQ(commands.execute(QStringLiteral("lingering-meters ")
                  + QLatin1String(row.lingering ? "on" : "off")),
        QStringLiteral("ok"));
    exchange(kWrite, 0, 9, {Param::u16(udp.localPort())});
    ASSERT_EQ(result(exchange(kWrite, 0, 1, logon(1))), 0);
    subscribe(0, 1, row.timeMs, 20);
    Message meters;
    ASSERT_TRUE(nextMeters(meters));

    ASSERT_EQ(result(exchange(kWrite, 0, 1, logon(0))), 0);
    // Drains meters sent before log-off, so the next one shows the stream is still running.
    silentFor(0);
    ASSERT_TRUE(nextMeters(meters)) << "log-off leaves the stream running either way";

    QSignalSpy closed(&sim, &DeviceSimulator::linkClosed);
    client.close();
    ASSERT_TRUE(closed.wait(3000));
    if (row.end == StreamEnd::WithTheLink) {
        // With lingering off, closing the link removes its subscription.
        EXPECT_EQ(sim.deviceMeters().subscriptionCount(), 0);
        EXPECT_TRUE(silentFor(150)) << "the stream ended with its link";
        return;
    }
    silentFor(0);
    ASSERT_TRUE(nextMeters(meters)) << "the stream outlived its link";
    EXPECT_EQ(sim.deviceMeters().subscriptionCount(), 1);

    if (row.end == StreamEnd::Expired) {
        // Waits up to the subscription time plus 5 s for the subscription to expire.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sim.deviceMeters().subscriptionCount() == 0; }, int(row.timeMs) + 5000));
        EXPECT_TRUE(silentFor(150)) << "the stream ended at its expiry";
        return;
    }
    ASSERT_TRUE(later.connectTo(sim.port()));
    if (row.end == StreamEnd::MovedThenCancelled) {
        // A new port on the meter socket; an announcement from the later link must redirect the
        // stream there.
        udp.close();
        ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
        onLaterLink(kWrite, 0, 9, {Param::u16(udp.localPort())});
        ASSERT_TRUE(nextMeters(meters)) << "the later link's port took over";
        EXPECT_EQ(meters.blocks.value(0).value(1).toU32(), 1u);
    }
    // The cancel uses the same component (0, 1) as the original subscription, sent from the later
    // link.
    onLaterLink(kRead, 3, 0, {Param::u32(0), Param::u32(0), Param::u16(0), Param::u32(1)});
    EXPECT_EQ(sim.deviceMeters().subscriptionCount(), 0);
    EXPECT_TRUE(silentFor(150)) << "the stream ended when cancelled";
}

INSTANTIATE_TEST_SUITE_P(Rows, DevsimLingeringMeters,
    ::testing::Values(
        LingeringRow{"FlagClearEndsWithTheLink", false, 60000, StreamEnd::WithTheLink},
        LingeringRow{"CancelledFromALaterLink", true, 60000, StreamEnd::Cancelled},
        LingeringRow{
            "MovedByALaterAnnouncementThenCancelled", true, 60000, StreamEnd::MovedThenCancelled},
        LingeringRow{"Expired", true, 3000, StreamEnd::Expired}),
    [](const ::testing::TestParamInfo<LingeringRow> &info) {
        // The row name becomes the test name, so it must consist of letters, digits and
        // underscores only.
        return std::string(info.param.name);
    });

} // namespace
