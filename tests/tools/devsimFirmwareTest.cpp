// The simulator's program images seen from a raw socket: files under
// "h:\FIRM\" taken only in update mode and only whole (ending with the digest
// of what comes before), staged until "REBOOT" installs them; update mode
// outlives a dropped link; the "close" fault at a request's first chunk.

#include "codec/message.h"
#include "connectedSimulator.h"
#include "device/firmwareImage.h"
#include "device/resultCodes.h"
#include "program/controlCommands.h"

#include <QSignalSpy>

using namespace devsim;

namespace {

// The tests check how program images are taken: the fixture's setMode sends the mode request (0,
// 3), where mode 1 is update mode, and writeFile sends the file write (2, 1); both wait for the
// reply. goodImage is built once from 9000 bytes by firmwareImage::build, and spoiled turns it
// into a bad image by flipping one bit. The table test resets the stored file and the staged list
// before each case, and the later tests follow a write through a dropped link, a "REBOOT" and a
// close fault set by control command.
constexpr quint16 kWrite = 0x8000;
// A generous bound on each wait for a closed link or a signal.
constexpr int kWaitMs = 10000;
const QString kImagePath = QStringLiteral(R"(h:\FIRM\MAIN.BIN)");

class DevsimFirmware : public ConnectedSimulator
{
protected:
    Message setMode(quint8 mode) { return client.request(kWrite, 0x00, 3, {Param::u8(mode)}); }
    Message writeFile(const QString &path, const QByteArray &data)
    {
        // The path travels as UTF-8 bytes rather than a text parameter.
        return client.request(kWrite, 0x02, 1, {Param::bytes(path.toUtf8()), Param::bytes(data)});
    }
};

const QByteArray goodImage = firmwareImage::build(QByteArray(9000, 'p'));

// The image comes in by value, so the caller's copy is untouched; flipping bit 0x20 of byte at
// changes one byte and keeps the length, e.g. at = 10 spoils the content and at = size - 1 spoils
// the digest.
QByteArray spoiled(QByteArray image, int at)
{
    image[at] = char(image[at] ^ 0x20);
    return image;
}

} // namespace

TEST_F(DevsimFirmware, ImagesAreTakenOnlyWholeAndInUpdateMode)
{
    struct Case
    {
        const char *what;
        quint8 mode;
        QString path;
        QByteArray data;
        quint32 result;
        bool staged;
    };
    // The folder written in other case is still taken as the image folder: "plain" there is
    // refused as a bad image rather than stored as an ordinary file.
    const Case cases[] = {
        {"outside update mode", 0, kImagePath, goodImage, kResultNotInUpdateMode, false},
        {"a changed byte", 1, kImagePath, spoiled(goodImage, 10), kResultBadImage, false},
        {"a changed digest", 1, kImagePath, spoiled(goodImage, goodImage.size() - 1),
            kResultBadImage, false},
        {"shorter than a digest", 1, kImagePath, QByteArray(15, 'x'), kResultBadImage, false},
        {"the folder in other case", 1, R"(H:\firm\MAIN.BIN)", "plain", kResultBadImage, false},
        {"a whole image", 1, kImagePath, goodImage, kResultOk, true},
        {"another file in update mode", 1, R"(h:\EDITOR\X.DAT)", "plain", kResultOk, false},
        {"another file outside it", 0, R"(h:\EDITOR\Y.DAT)", "plain", kResultOk, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with "old" at the image path and nothing staged, so a refused write can
        // be seen to leave the old file; the mode is set each time because the cases switch
        // between 0 and 1.
        sim.state().files.write(kImagePath, "old");
        sim.state().stagedImages.clear();
        ASSERT_EQ(result(setMode(c.mode)), 0);
        const Message reply = writeFile(c.path, c.data);
        EXPECT_EQ(quint32(result(reply)), c.result);
        // The file at the case's path holds the data exactly when the write succeeded.
        EXPECT_EQ(sim.state().files.read(c.path) == c.data, c.result == kResultOk);
        if (c.path == kImagePath && c.result != kResultOk)
            EXPECT_EQ(sim.state().files.read(kImagePath), QByteArray("old"));
        // Only a whole image in the image folder, written in update mode, is staged; ordinary
        // files are stored without staging in either mode.
        EXPECT_EQ(sim.state().stagedImages, c.staged ? QStringList{c.path} : QStringList{});
    }
}

TEST_F(DevsimFirmware, UpdateModeOutlivesADroppedLinkAndRebootInstallsTheStagedImages)
{
    // A 50 ms restart lets the reboot finish within the test.
    sim.state().restartMs = 50;
    ASSERT_EQ(result(setMode(1)), 0);
    ASSERT_EQ(result(writeFile(kImagePath, goodImage)), 0);
    QSignalSpy closed(&sim, &DeviceSimulator::linkClosed);
    // Dropping the link closes the client's connection but leaves device mode 1.
    sim.dropLinks();
    ASSERT_TRUE(client.waitClosed(kWaitMs));
    EXPECT_EQ(sim.state().deviceMode, 1);

    RawClient again;
    ASSERT_TRUE(again.connectTo(sim.port()));
    const QString second = QStringLiteral(R"(h:\FIRM\DSP.BIN)");
    const Message written
        = again.request(kWrite, 0x02, 1, {Param::bytes(second.toUtf8()), Param::bytes(goodImage)});
    ASSERT_EQ(result(written), 0);
    // Images written over different connections are staged in the order written.
    EXPECT_EQ(sim.state().stagedImages, (QStringList{kImagePath, second}));

    QSignalSpy restarted(&sim, &DeviceSimulator::restarted);
    // send rather than request: the link may close before the reply arrives.
    again.send(kWrite, 0xF1, 0, {Param::bytes("REBOOT")});
    ASSERT_TRUE(again.waitClosed(kWaitMs));
    EXPECT_TRUE(sim.state().stagedImages.isEmpty());
    EXPECT_EQ(sim.state().deviceMode, 0);
    QStringList installed;
    for (const LogEntry &entry : sim.log().entries()) {
        // The prefix "image installed: " is 17 characters long, so mid(17) leaves the path.
        if (entry.note.startsWith(QLatin1String("image installed: ")))
            installed << entry.note.mid(17);
    }
    EXPECT_EQ(installed, (QStringList{kImagePath, second}));
    EXPECT_EQ(sim.state().files.read(second), goodImage);
    // The signal may already have fired while waiting for the link to close, so the count is
    // checked before waiting.
    ASSERT_TRUE(restarted.count() > 0 || restarted.wait(kWaitMs));
}

// The program's option and the plan agree: at the first chunk the link goes
// before the request is whole, counted once, so the next one passes.
TEST_F(DevsimFirmware, CloseAtTheFirstChunkStoresNothing)
{
    ControlCommands commands(sim);
    // The control command sets a close fault on (2, 1) that acts at the request's first chunk and
    // only on the first such request.
    EXPECT_EQ(commands.execute("fault 2 1 close first-chunk=1 nth=1"), "ok");
    ASSERT_EQ(result(setMode(1)), 0);
    client.send(kWrite, 0x02, 1, {Param::bytes(kImagePath.toUtf8()), Param::bytes(goodImage)});
    ASSERT_TRUE(client.waitClosed(kWaitMs));
    // The link closed before the request was whole, so nothing is stored, and the log holds a
    // Fault entry naming the first chunk.
    EXPECT_FALSE(sim.state().files.contains(kImagePath));
    bool logged = false;
    for (const LogEntry &entry : sim.log().entries())
        logged = logged || (entry.kind == LogEntry::Fault && entry.note.contains("first chunk"));
    EXPECT_TRUE(logged);

    RawClient again;
    ASSERT_TRUE(again.connectTo(sim.port()));
    // The same write over a new connection succeeds, since the fault was used up.
    const Message written = again.request(
        kWrite, 0x02, 1, {Param::bytes(kImagePath.toUtf8()), Param::bytes(goodImage)});
    EXPECT_EQ(result(written), 0);
    EXPECT_EQ(sim.state().files.read(kImagePath), goodImage);
}
