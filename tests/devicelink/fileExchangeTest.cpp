/*
 * Drives the device's file commands (read, write, delete, hash, list) through a worker connected
 * to the simulator, then checks each report and what the simulator logged under category 2. Each
 * test queues a command with `run`, which adds the path and a sequence key and waits for that
 * command's own report, while `runWithout` sends a map exactly as given so missing parameters can
 * be probed. Faults set on the simulator per category and command produce refusals, short replies
 * and silence. The second fixture, CraftedReplyTest, bypasses the simulator and feeds hand-built
 * replies straight to an exchange to pin down how hash digests and list blobs are decoded.
 */
#include "exchanges/fileExchanges.h"
#include "session/tcpClient.h"
#include "simulatorTestSupport.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <memory>

namespace {

// The folder the list test reads. kStored and kMissing are files inside it, and kMissing is never
// written by any test here.
const QString kFolder = QStringLiteral("h:\\EDITOR");
const QString kStored = QStringLiteral("h:\\EDITOR\\STORED.DAT");
const QString kMissing = QStringLiteral("h:\\EDITOR\\MISSING.DAT");

// The simulator's view of a path parameter: the UTF-8 bytes, no terminator.
QString pathOnWire(const QString &path)
{
    // The byte count is of UTF-8 bytes, not characters, so a path with "Ä" or "ß" counts two bytes
    // for each. For example "a:b" gives bytes[3]:613A62.
    const QByteArray bytes = path.toUtf8();
    return QStringLiteral("bytes[%1]:%2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(bytes.toHex().toUpper()));
}

QByteArray fileOf(int size)
{
    QByteArray data(size, '\0');
    // The i / 251 term shifts the 7-step pattern once every 251 bytes, so the data does not simply
    // repeat every 256 bytes and a block landing at a wrong offset shows up.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) % 256);
    return data;
}

// A command of the family, as the front end queues it.
struct Command
{
    const char *name;
    requestType type;
    // The command number the simulator logs the request under and keys its faults by.
    quint16 command; // of category 2
    const char *resultKey; // empty in every failure report; null: none
};

const Command kRead{"cmd_DevFileRead", requestType::fileRead, 0, nullptr};
const Command kWrite{"cmd_DevFileWrite", requestType::fileWrite, 1, nullptr};
const Command kDelete{"cmd_DevFileDel", requestType::fileDelete, 2, nullptr};
// Only hash and list name a result key. Read's file data is checked separately by the tests that
// care.
const Command kHash{"cmd_DevFileHash", requestType::getFileHash, 4, "fileHash"};
const Command kList{"cmd_DevFileList", requestType::getFileList, 5, "fileList"};

// What a request of the command carries besides its path.
QVariantMap dataFor(const Command &command)
{
    // Only a write needs data. Without it a write fails before anything is sent, so fault tests
    // give it one byte so that it reaches the device.
    if (command.type != requestType::fileWrite)
        return {};
    return {{"filedata", QByteArray("y")}};
}

void expectEmptyResultKey(const Command &command, const QVariantMap &report)
{
    if (!command.resultKey)
        return;
    // A hash reports an empty string and a list an empty string list, so the comparison checks the
    // type as well as the emptiness.
    const QVariant empty = command.type == requestType::getFileHash ? QVariant(QStringLiteral(""))
                                                                    : QVariant(QStringList());
    EXPECT_EQ(report.value(command.resultKey), empty);
}

class FileExchangeTest : public SimulatorTest
{
protected:
    // Extra fields come first and the path is inserted over them. The fixed sequence key must come
    // back unchanged in the report.
    QVariantMap run(const Command &command, const QString &path, const QVariantMap &extra = {})
    {
        QVariantMap map = extra;
        map.insert("fileDevPath", path);
        map.insert("comMngSeq_Key", "{files}");
        queue(command.name, command.type, map);
        const QVariantMap report = nextReport(command.name);
        EXPECT_EQ(report.value("comMngSeq_Key"), "{files}");
        return report;
    }

    // Adds neither a path nor a sequence key, so absent or empty fields reach the exchange exactly
    // as the case gives them.
    QVariantMap runWithout(const Command &command, const QVariantMap &map)
    {
        queue(command.name, command.type, map);
        return nextReport(command.name);
    }
};

} // namespace

TEST_F(FileExchangeTest, FilesOfAnySizeAreWrittenReadBackAndHashedWhole)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        QString path;
        int size;
    };
    // The sizes 1, 4096 and 4097 sit on both sides of a 4096-byte boundary. The last path has
    // non-ASCII letters and a space, so its wire byte count differs from its length.
    const Case cases[] = {
        {kStored, 1},
        {kStored, 4096},
        {kStored, 4097},
        {QStringLiteral("h:\\EDITOR\\LIB_LIST.XML"), 20000},
        {QStringLiteral("CURRENT:\\0000\\Ärger ß.PST"), 9000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 bytes").arg(c.path).arg(c.size).toStdString());
        const QByteArray data = fileOf(c.size);
        expectSuccess(run(kWrite, c.path, {{"filedata", data}}));
        EXPECT_EQ(simulator.state().files.read(c.path), data);
        // A write goes out as one block of two parameters with the path first. The second
        // parameter is not compared here.
        const devsim::LogEntry written = received(2, 1).last();
        EXPECT_EQ(written.addressCode, 0x8000);
        ASSERT_EQ(written.blocks.size(), 1);
        ASSERT_EQ(written.blocks[0].size(), 2);
        EXPECT_EQ(written.blocks[0][0], pathOnWire(c.path));

        const QVariantMap read = run(kRead, c.path);
        expectSuccess(read);
        EXPECT_EQ(read.value("filedata").toByteArray(), data);
        // Read, hash and list requests are logged with address code 0x8010, and write and delete
        // requests with 0x8000.
        EXPECT_EQ(received(2, 0).last().addressCode, 0x8010);
        EXPECT_EQ(received(2, 0).last().blocks, QList<QStringList>{{pathOnWire(c.path)}});

        const QVariantMap hash = run(kHash, c.path);
        expectSuccess(hash);
        // Expects the MD5 of the whole file in upper-case hex, so a file of any size must be
        // hashed entire.
        EXPECT_EQ(hash.value("fileHash").toString(),
            QString::fromLatin1(
                QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper()));
        EXPECT_EQ(received(2, 4).last().addressCode, 0x8010);
    }
}

TEST_F(FileExchangeTest, AListNamesWhatIsDirectlyInTheFolder)
{
    connectWorker(fastTiming(5000));
    // Seeds a file directly in the folder, one in a subfolder and one in another folder. The
    // listing must show the subfolder only by its name and leave out the other folder.
    for (const char *path :
        {"h:\\EDITOR\\a.xml", "h:\\EDITOR\\LIB_LIST.XML", "h:\\EDITOR\\sub\\x", "h:\\OTHER\\b.xml"})
        ASSERT_TRUE(simulator.state().files.write(path, "x"));
    struct Case
    {
        QString folder;
        QStringList names;
    };
    const Case cases[] = {
        {kFolder, {"LIB_LIST.XML", "a.xml", "sub"}},
        {QStringLiteral("h:\\EMPTY"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QVariantMap report = run(kList, c.folder);
        expectSuccess(report);
        EXPECT_EQ(report.value("fileList").toStringList(), c.names);
        EXPECT_EQ(received(2, 5).last().addressCode, 0x8010);
        EXPECT_EQ(received(2, 5).last().blocks, QList<QStringList>{{pathOnWire(c.folder)}});
    }
}

TEST_F(FileExchangeTest, ADeleteSucceedsWhetherOrNotTheFileWasThere)
{
    connectWorker(fastTiming(5000));
    ASSERT_TRUE(simulator.state().files.write(kStored, "x"));
    // kMissing was never written, so the second pass shows that deleting an absent file still
    // reports success.
    for (const QString &path : {kStored, kMissing}) {
        SCOPED_TRACE(path.toStdString());
        expectSuccess(run(kDelete, path));
        EXPECT_FALSE(simulator.state().files.contains(path));
        EXPECT_EQ(received(2, 2).last().addressCode, 0x8000);
        EXPECT_EQ(received(2, 2).last().blocks, QList<QStringList>{{pathOnWire(path)}});
    }
}

TEST_F(FileExchangeTest, AMissingFileFailsWithTheDevicesCode)
{
    connectWorker(fastTiming(5000));
    // Read and hash of an absent file both fail with the device's noSuchFile code. The read must
    // carry no filedata, and the hash must report an empty string.
    for (const Command &command : {kRead, kHash}) {
        SCOPED_TRACE(command.name);
        const QVariantMap report = run(command, kMissing);
        expectFailure(report, code(devErrCode::noSuchFile));
        EXPECT_FALSE(report.contains("filedata"));
        expectEmptyResultKey(command, report);
    }
}

TEST_F(FileExchangeTest, RefusedAndShortRepliesFailWithTheirCodeAndEmptyResults)
{
    connectWorker(fastTiming(5000));
    ASSERT_TRUE(simulator.state().files.write(kStored, "x"));
    struct Fault
    {
        const char *what;
        devsim::Fault::Kind kind;
        quint32 devErrCode;
    };
    // NegativeResult makes the device refuse with the given code. FewParams sends back only the
    // result, and the report must then carry tooFewParams.
    const Fault faults[] = {
        {"refused", devsim::Fault::NegativeResult, 0x80000203},
        {"only the result", devsim::Fault::FewParams, code(devErrCode::tooFewParams)},
    };
    for (const Command &command : {kRead, kWrite, kDelete, kHash, kList}) {
        for (const Fault &f : faults) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(command.name, f.what).toStdString());
            devsim::Fault fault;
            fault.kind = f.kind;
            fault.code = f.devErrCode;
            // The fault hits one request only. It is still cleared after each case, so an unused
            // fault cannot carry into the next command.
            fault.count = 1;
            simulator.faults().set(2, command.command, fault);
            const QVariantMap report = run(command, kStored, dataFor(command));
            expectFailure(report, f.devErrCode);
            expectEmptyResultKey(command, report);
            simulator.faults().clear(2, command.command);
        }
    }
}

TEST_F(FileExchangeTest, AReplyThatNeverComesEndsInATimeOut)
{
    // A small watch value lets each withheld reply time out quickly.
    connectWorker(fastTiming(20));
    ASSERT_TRUE(simulator.state().files.write(kStored, "x"));
    for (const Command &command : {kRead, kWrite, kDelete, kHash, kList}) {
        SCOPED_TRACE(command.name);
        devsim::Fault fault;
        fault.kind = devsim::Fault::Withhold;
        // Each command has its own number, so a fault set for one command leaves the others
        // untouched.
        simulator.faults().set(2, command.command, fault);
        const QVariantMap report = run(command, kStored, dataFor(command));
        expectFailure(report, code(devErrCode::replyTimeout));
        expectEmptyResultKey(command, report);
    }
}

TEST_F(FileExchangeTest, RequestsWithoutPathOrDataFailAtOnceAndSendNothing)
{
    connectWorker(fastTiming(5000));
    struct Case
    {
        const char *what;
        Command command;
        QVariantMap map;
    };
    // Each case lacks a path, or for a write the data, or has one of them empty. A write with data
    // but no path must fail too.
    const Case cases[] = {
        {"no path", kRead, {}},
        {"empty path", kRead, {{"fileDevPath", ""}}},
        {"empty data", kWrite, {{"fileDevPath", kStored}, {"filedata", QByteArray()}}},
        {"no data", kWrite, {{"fileDevPath", kStored}}},
        {"data without path", kWrite, {{"filedata", "y"}}},
        {"no path to delete", kDelete, {{"fileDevPath", ""}}},
        {"no path to hash", kHash, {}},
        {"no folder to list", kList, {{"fileDevPath", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report = runWithout(c.command, c.map);
        // Code 0 marks a failure with no device code, raised before anything is sent.
        expectFailure(report, 0);
        expectEmptyResultKey(c.command, report);
    }
    // The link keeps its order: whatever had gone out arrived before this.
    expectSuccess(run(kList, kFolder));
    // Only the final list reached the device. No read, write, delete or hash was logged.
    for (const quint16 command : {0, 1, 2, 4})
        EXPECT_TRUE(received(2, command).isEmpty()) << command;
    EXPECT_EQ(received(2, 5).size(), 1);
}

namespace {

// Exchanges that take crafted replies fed to them directly.
class CraftedReplyTest : public HandDrivenSessionTest
{
protected:
    // Starts the exchange and hands it a reply of `count` parameters: the
    // result, the blob at `blobIndex`, unread words elsewhere. Its one report.
    template <class Exchange>
    QVariantMap answer(
        requestType type, receivedId id, int count, int blobIndex, const QByteArray &blob)
    {
        // Runs against the hand-driven session with a folder path and a sequence key. The exchange
        // must accept the start.
        Exchange exchange(&notify, &session, QStringLiteral("cmd_Files"));
        cmndContainer request;
        request.parameters = {{"fileDevPath", kFolder}, {"comMngSeq_Key", "{crafted}"}};
        EXPECT_TRUE(exchange.start(0, type, &request));
        rcvMessageContainer reply;
        reply.id = id;
        // Slot 0 is a zero result, the blob sits at blobIndex, and every other slot is the word 1,
        // which the exchange must ignore.
        for (int i = 0; i < count; ++i) {
            auto *parameter = new ParameterData;
            if (i == 0)
                parameter->setS32(0);
            else if (i == blobIndex)
                parameter->setBytes(blob.constData(), int(blob.size()));
            else
                parameter->setU32(1);
            reply.parameters.append(parameter);
        }
        EXPECT_FALSE(exchange.onReceive(1, id, &reply));
        const int reports = notify.count();
        // m_reports counts the calls made so far, so each call must add exactly one report.
        EXPECT_EQ(reports, ++m_reports);
        const RecordingNotify::Report report = notify.at(reports - 1);
        EXPECT_EQ(report.name, "cmd_Files");
        EXPECT_EQ(report.list.value(0).value("comMngSeq_Key"), "{crafted}");
        return report.list.value(0);
    }

    int m_reports = 0;
};

// Little-endian, so u32Le(2) gives the bytes 02 00 00 00.
QByteArray u32Le(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// One list entry: three unread words, the name length, the name padded to
// four bytes (or not, when asked).
QByteArray entry(const QByteArray &name, quint32 length, bool padded = true)
{
    // A 16-byte header: three filler words, then the name length, which may differ from the real
    // name size.
    QByteArray bytes = u32Le(0xAAAAAAAA) + u32Le(0xBBBBBBBB) + u32Le(0xCCCCCCCC) + u32Le(length);
    bytes += name;
    if (padded)
        bytes += QByteArray((4 - name.size() % 4) % 4, '\xEE');
    return bytes;
}

QByteArray entry(const QByteArray &name)
{
    // Takes the length from the name itself, so the header matches the bytes that follow.
    return entry(name, quint32(name.size()));
}

} // namespace

TEST_F(CraftedReplyTest, TheDigestIsTwoUpperCaseHexDigitsAByte)
{
    struct Case
    {
        QByteArray digest;
        const char *text;
    };
    // The leading zeros in each byte must be kept: the bytes 00 01 become "0001", not "1".
    const Case cases[] = {
        {QByteArray::fromHex("0aff"), "0AFF"},
        {QByteArray::fromHex("00017f80"), "00017F80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Four parameters, with the digest at index 3.
        const QVariantMap report = answer<seq_getFileHash>(
            requestType::getFileHash, receivedId::fileHash, 4, 3, c.digest);
        expectSuccess(report);
        EXPECT_EQ(report.value("fileHash").toString(), c.text);
    }
}

TEST_F(CraftedReplyTest, AFileListIsReadEntryByEntryWithinItsBytes)
{
    const QByteArray twoNames = u32Le(2) + entry("a.xml") + entry("LIST.DAT");
    // The 4 count bytes plus the first entry of 16 + 5 + 3 = 24 bytes put the second entry at 28,
    // and its name follows its 16-byte header at 44.
    ASSERT_EQ(twoNames.indexOf("LIST.DAT"), 28 + 16); // the second entry at 28
    struct Case
    {
        const char *what;
        QByteArray blob;
        bool succeeds;
        QStringList names;
    };
    // A count of zero ignores any bytes after it. An empty name is skipped and is not counted as a
    // name. Any overrun fails: too many entries, a header cut to 15 of 16 bytes, a name length
    // past the end, or a length or count near 2^32 whose sum must not wrap.
    const Case cases[] = {
        {"names of 5 and 8 bytes", twoNames, true, {"a.xml", "LIST.DAT"}},
        {"no entries", u32Le(0), true, {}},
        {"no entries, bytes after", u32Le(0) + entry("x"), true, {}},
        {"an entry without a name adds nothing", u32Le(3) + entry("a") + entry("") + entry("bc"),
            true, {"a", "bc"}},
        {"a name ends at its first zero byte", u32Le(1) + entry(QByteArray("ab\0cd", 5)), true,
            {"ab"}},
        {"the last name needs no padding", u32Le(1) + entry("abc", 3, false), true, {"abc"}},
        {"more entries claimed than held", u32Le(3) + entry("a.xml") + entry("LIST.DAT"), false,
            {}},
        {"an entry header cut short", u32Le(1) + entry("a.xml").left(15), false, {}},
        {"a name longer than the bytes", u32Le(1) + entry("abcd", 5), false, {}},
        {"a name length near 2^32", u32Le(1) + entry("abcd", 0xFFFFFFFF), false, {}},
        {"a count near 2^32", u32Le(0xFFFFFFFF) + entry("a"), false, {}},
        {"no count", QByteArray(3, '\0'), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap report
            = answer<seq_getFileList>(requestType::getFileList, receivedId::fileList, 3, 2, c.blob);
        if (c.succeeds)
            expectSuccess(report);
        else
            expectFailure(report, 0);
        // A failed list still reports the key, but empty: the two good names read before the
        // overrun in the "more entries" case are discarded.
        ASSERT_TRUE(report.contains("fileList"));
        EXPECT_EQ(report.value("fileList").toStringList(), c.names);
    }
}
