// The restore information, the venue structure and the security state read by
// a page through the real process from the simulated amplifier's files.

#include "pagesOnlineFixture.h"

#include "files/cvtFile_security.h"
#include "files/cvtFile_venueCfg.h"
#include "xmlHelpers.h"

// A reply as its JSON text in failure messages.
static void PrintTo(const QJsonObject &object, std::ostream *out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).left(300).toStdString();
}

namespace {

const QString restorePath = QStringLiteral(R"(h:\EDITOR\RESTORE.DAT)");
const QString devNetPath = QStringLiteral(R"(h:\VENUE00\DEVNET\DEVNET.GRP)");
const QString securityPath = QStringLiteral(R"(h:\EDITOR\SECURITY.DAT)");
const QString password = QStringLiteral("Pw-7f3c");

// The device's copy of the venue, its root carrying the access password.
QByteArray restoreFile(const QString &venueName)
{
    QDomDocument document = domFromReceived(
        QStringLiteral(R"(<Configuration venueNo="1" enablePass="1" password="%1">)"
                       R"(<device deviceID="%2" unitID="1" type="QAD2470" qlixNo="4" )"
                       R"(label="Stage left"/></Configuration>)")
            .arg(password, processId));
    document.documentElement().setAttribute("venueName", venueName);
    return stableXmlBytes(document);
}

class PagesDeviceRead : public PagesOnline
{
protected:
    // The restore file and the network file made from it; the digest the
    // network file's identity block holds.
    QString seedVenue(const QByteArray &restore)
    {
        QByteArray venueFile;
        quint16 unitNo = 0;
        QString digest;
        EXPECT_TRUE(cvtFile_venueCfg(processId).toDevice(restore, venueFile, unitNo, digest));
        EXPECT_TRUE(sim.state().files.write(restorePath, restore));
        EXPECT_TRUE(sim.state().files.write(devNetPath, venueFile));
        return digest;
    }

    void seedSecurity(const QString &value, bool enabled)
    {
        QByteArray file;
        ASSERT_TRUE(cvtFile_security::toDevice({{"password", value}, {"enabled", enabled}}, file));
        ASSERT_TRUE(sim.state().files.write(securityPath, file));
    }

    QJsonObject ask(const QString &command, const QString &reply)
    {
        const QList<QJsonObject> frames = exchange(command, reply);
        EXPECT_EQ(frames.size(), 1);
        return frames.isEmpty() ? QJsonObject() : frames.last();
    }
};

QJsonObject restoreReply(const QString &guid, const QString &result, const QString &label,
    const QString &md5, const QString &message)
{
    return {{"cmd", "get_restore_info_reply"}, {"guid", guid}, {"result", result}, {"label", label},
        {"md5", md5}, {"message", message}};
}

QJsonObject securityReply(
    const QString &guid, const QString &enable, const QString &passwordSet, const QString &result)
{
    return {{"cmd", "get_security_reply"}, {"guid", guid}, {"password", ""}, {"enable", enable},
        {"password_set", passwordSet}, {"result", result}};
}

// Without network information the hub refuses every read at once.
TEST_F(PagesDeviceRead, withoutAConnectionEveryReadIsRefusedOnceAndLeavesNoWait)
{
    startProcess(41380);
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ask(R"(<cmd cmd="get_restore_info" guid="G-1"/>)", "get_restore_info_reply"),
        restoreReply("G-1", "ng", "", "", compoundError));
    EXPECT_EQ(ask(R"(<cmd cmd="get_venue_structure" guid="G-1" venue="V-2"/>)",
                  "get_venue_structure_reply"),
        (QJsonObject{{"cmd", "get_venue_structure_reply"}, {"guid", "V-2"}, {"structure", ""},
            {"result", "ng"}}));
    EXPECT_EQ(ask(R"(<cmd cmd="get_venue_structure" guid="G-1"/>)", "get_venue_structure_reply")
                  .value("guid"),
        "");
    EXPECT_EQ(ask(R"(<cmd cmd="get_security" guid="G-1"/>)", "get_security_reply"),
        securityReply("G-1", "", "", "ng"));
    EXPECT_TRUE(quietBehindMarker(page));
    EXPECT_EQ(received(), 0);

    // No refused request left a wait behind: once connected, each page gets
    // the answer to its own request.
    seedVenue(restoreFile("Hall"));
    setNetworkInfo();
    pageclient::pageConnection second;
    ASSERT_TRUE(second.connectTo(page.port()));
    ASSERT_TRUE(second.open(pageclient::pageOpening::random("/ws/second")));
    ASSERT_TRUE(second.sendFrame(R"(<cmd cmd="get_venue_structure" guid="G-3"/>)"));
    ASSERT_TRUE(second.waitForFrames(1, kAnswerWithin)) << stderrText();
    EXPECT_EQ(parsed(second.frames().first()).value("result"), "ok");
    EXPECT_TRUE(quietBehindMarker(page));
    second.close();
    closeAndWait();
}

struct venueNameCase
{
    const char *title;
    QString venueName;
    QString label;
};

void PrintTo(const venueNameCase &c, std::ostream *os)
{
    *os << c.title;
}

class RestoreInfo : public PagesDeviceRead, public testing::WithParamInterface<venueNameCase>
{
};

// Progress sends nothing; the one reply names the venue and the digest.
TEST_P(RestoreInfo, answersTheVenueNameAndTheNetworkFilesDigest)
{
    const venueNameCase &c = GetParam();
    const QString digest = seedVenue(restoreFile(c.venueName));
    startProcess(41381);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ask(R"(<cmd cmd="get_restore_info" guid="G-1"/>)", "get_restore_info_reply"),
        restoreReply("G-1", "ok", c.label, digest, ""));
    EXPECT_EQ(digest.size(), 32);
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

INSTANTIATE_TEST_SUITE_P(Names, RestoreInfo,
    testing::Values(venueNameCase{"plain", "Hall, east", "Hall, east"},
        venueNameCase{"empty", "", "untitled"},
        venueNameCase{"quote backslash newline", "a\"b\\c\n", "a&quot;b\\c\n"}));

// Without its files the device's read fails; without "guid" the device is
// the empty one, and two pages asking in turn each get their own reply.
TEST_F(PagesDeviceRead, failuresAndPagesInTurn)
{
    startProcess(41382);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ask(R"(<cmd cmd="get_restore_info"/>)", "get_restore_info_reply"),
        restoreReply("", "ng", "untitled", "", "Failed"));

    const QString digest = seedVenue(restoreFile("Hall"));
    pageclient::pageConnection second;
    ASSERT_TRUE(second.connectTo(page.port()));
    ASSERT_TRUE(second.open(pageclient::pageOpening::random("/ws/second")));
    const qsizetype before = page.frames().size();
    ASSERT_TRUE(page.sendFrame(R"(<cmd cmd="get_restore_info" guid="first"/>)"));
    ASSERT_TRUE(second.sendFrame(R"(<cmd cmd="get_restore_info" guid="second"/>)"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page.frames().size() > before && !second.frames().isEmpty(); }, kAnswerWithin))
        << stderrText();
    EXPECT_EQ(parsed(page.frames().last()), restoreReply("first", "ok", "Hall", digest, ""));
    EXPECT_EQ(parsed(second.frames().last()), restoreReply("second", "ok", "Hall", digest, ""));
    EXPECT_TRUE(quietBehindMarker(second));
    second.close();
    closeAndWait();
}

// The structure is the device's venue document with its password emptied,
// a large one whole; bytes that are no venue document are "ng" and the page
// stays connected.
TEST_F(PagesDeviceRead, venueStructureWithoutThePassword)
{
    const QByteArray restore = restoreFile("Hall \"A\"");
    seedVenue(restore);
    startProcess(41383);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const QString request = R"(<cmd cmd="get_venue_structure" guid="G-1" venue="V-2"/>)";
    const QJsonObject reply = ask(request, "get_venue_structure_reply");
    EXPECT_EQ(reply.value("result"), "ok");
    EXPECT_EQ(reply.value("guid"), "G-1");
    const QDomDocument structure
        = domFromReceived(QByteArray::fromBase64(reply.value("structure").toString().toLatin1()));
    QDomDocument expected = domFromReceived(restore);
    expected.documentElement().setAttribute("password", "");
    EXPECT_EQ(stableXmlBytes(structure), stableXmlBytes(expected));
    EXPECT_EQ(structure.documentElement().attribute("venueName"), "Hall \"A\"");

    const QJsonObject ng{
        {"cmd", "get_venue_structure_reply"}, {"guid", "G-1"}, {"structure", ""}, {"result", "ng"}};
    ASSERT_TRUE(sim.state().files.write(restorePath, QByteArray("\x00\xFF", 2)));
    EXPECT_EQ(ask(request, "get_venue_structure_reply"), ng);
    const QByteArray large = restoreFile(QString(2 * 1024 * 1024, QLatin1Char('x')));
    ASSERT_TRUE(sim.state().files.write(restorePath, large));
    const QJsonObject whole = ask(request, "get_venue_structure_reply");
    EXPECT_EQ(whole.value("result"), "ok");
    QDomDocument largeExpected = domFromReceived(large);
    largeExpected.documentElement().setAttribute("password", "");
    EXPECT_EQ(QByteArray::fromBase64(whole.value("structure").toString().toLatin1()),
        stableXmlBytes(largeExpected));
    // A failed read carries no data, so the device's id is not read either.
    ASSERT_TRUE(sim.state().files.remove(restorePath));
    QJsonObject failed = ng;
    failed.insert("guid", "");
    EXPECT_EQ(ask(request, "get_venue_structure_reply"), failed);
    EXPECT_TRUE(page.isOpen() && !page.isClosed());
    ask(request, "get_venue_structure_reply");
    EXPECT_FALSE(QString::fromStdString(stderrText()).contains(password));
    closeAndWait();
}

// Whether a password is set, never the password: in no frame to any page and
// in no line of the process's standard error. A second request before the
// first is answered is answered after it.
TEST_F(PagesDeviceRead, securityStateWithoutThePassword)
{
    startProcess(41384);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const QString request = R"(<cmd cmd="get_security" guid="G-1"/>)";
    EXPECT_EQ(ask(request, "get_security_reply"), securityReply(processId, "0", "0", "ok"));

    seedSecurity(password, true);
    EXPECT_EQ(ask(request, "get_security_reply"), securityReply(processId, "1", "1", "ok"));
    seedSecurity("", false);
    EXPECT_EQ(ask(request, "get_security_reply"), securityReply(processId, "0", "0", "ok"));

    seedSecurity(password, false);
    const qsizetype before = page.frames().size();
    ASSERT_TRUE(page.sendFrame(request));
    ASSERT_TRUE(page.sendFrame(R"(<cmd cmd="get_security" guid="G-2"/>)"));
    ASSERT_TRUE(page.waitForFrames(int(before) + 2, kAnswerWithin)) << stderrText();
    EXPECT_EQ(parsed(page.frames().at(before)), securityReply(processId, "0", "1", "ok"));
    EXPECT_EQ(parsed(page.frames().at(before + 1)), securityReply(processId, "0", "1", "ok"));
    EXPECT_TRUE(quietBehindMarker(page));

    for (const QString &frame : page.frames())
        EXPECT_FALSE(frame.contains(password)) << frame.toStdString();
    EXPECT_FALSE(page.received().contains(password.toUtf8()));
    EXPECT_FALSE(QString::fromStdString(stderrText()).contains(password));
    closeAndWait();
}

} // namespace
