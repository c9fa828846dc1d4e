#include "../e2e/syncFixture.h"
#include "files/cvtFile_security.h"
#include "files/cvtFile_venueCfg.h"
#include "ntvcmd_restore.h"
#include "ntvcmd_security.h"

#include <QJsonDocument>
#include <QJsonObject>

// The restore-information and security handlers on the real hub and
// communication manager while the simulated device keeps its file replies to
// itself: the read fails once its reply watch runs out, the waiting page gets
// "ng", and a report after that reaches nobody.

namespace {

using namespace e2e;

const QString restorePath = QStringLiteral(R"(h:\EDITOR\RESTORE.DAT)");
const QString devNetPath = QStringLiteral(R"(h:\VENUE00\DEVNET\DEVNET.GRP)");
const QString securityPath = QStringLiteral(R"(h:\EDITOR\SECURITY.DAT)");
constexpr quint16 fileCategory = 0x02;
constexpr quint16 fileRead = 0;

class WithheldReads : public HubFixture
{
protected:
    QList<QPair<QString, QJsonObject>> frames; // page, reply

    void SetUp() override
    {
        HubFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        buildHub(shortTiming());
        ASSERT_FALSE(HasFatalFailure());
        setNetInfo();
        ASSERT_FALSE(HasFatalFailure());
        // Files that would be read whole but for the withheld replies.
        const QByteArray restore = venueDocument(devUID, "Stage left");
        QByteArray venueFile;
        quint16 unitNo = 0;
        QString digest;
        ASSERT_TRUE(cvtFile_venueCfg(devUID).toDevice(restore, venueFile, unitNo, digest));
        QByteArray security;
        ASSERT_TRUE(
            cvtFile_security::toDevice({{"password", "Pw-7f3c"}, {"enabled", true}}, security));
        ASSERT_TRUE(sim.state().files.write(restorePath, restore));
        ASSERT_TRUE(sim.state().files.write(devNetPath, venueFile));
        ASSERT_TRUE(sim.state().files.write(securityPath, security));
        devsim::Fault withheld;
        withheld.kind = devsim::Fault::Withhold;
        sim.faults().set(fileCategory, fileRead, withheld);
    }

    template <class handler> std::unique_ptr<handler> make()
    {
        auto made = std::make_unique<handler>(
            devUID, "QAD2470", editorDir, nullptr, nullptr, hub.get(), nullptr);
        QObject::connect(
            made.get(), &ntvcmd::signalNotify, [this](const QString &json, const QString &page) {
                frames.append({page, QJsonDocument::fromJson(json.toUtf8()).object()});
            });
        return made;
    }

    static QDomDocument command(const QString &xml)
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(xml));
        return document;
    }

    // Every report of the name from the first not yet handed on, each map to
    // the handler as the view server hands them, until a final one came.
    void relayUntilFinal(ntvcmd &handler, const QString &name, int &from)
    {
        const qint32 running = signedCode(resultCode::running);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const Report &report : reports(name))
                    if (report.result != running)
                        return true;
                return false;
            },
            waitMs));
        for (; from < pages.names.size(); ++from) {
            if (pages.names.at(from) != name)
                continue;
            for (const QVariantMap &map : pages.lists.at(from))
                handler.notify(name, map);
        }
    }
};

TEST_F(WithheldReads, restoreInformationAnswersNgWithTheFailure)
{
    auto handler = make<ntvcmd_restore>();
    ASSERT_TRUE(handler->exec("get_restore_info", command(R"(<cmd guid="A"/>)"), "page"));
    int from = 0;
    relayUntilFinal(*handler, "cmd_RestoreInfo", from);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].first, "page");
    EXPECT_EQ(frames[0].second.value("result"), "ng");
    EXPECT_EQ(frames[0].second.value("message"), "Failed");
}

TEST_F(WithheldReads, securityAnswersNgOnceAndALaterReportNobody)
{
    auto handler = make<ntvcmd_security>();
    ASSERT_TRUE(handler->exec("get_security", command(R"(<cmd guid="A"/>)"), "page"));
    int from = 0;
    relayUntilFinal(*handler, "cmd_SecurityInfo", from);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0],
        (QPair<QString, QJsonObject>{"page",
            {{"cmd", "get_security_reply"}, {"guid", devUID}, {"password", ""}, {"enable", "0"},
                {"password_set", "0"}, {"result", "ng"}}}));
    handler->notify(
        "cmd_SecurityInfo", {{"result", 0}, {"enabled", true}, {"password", "Pw-7f3c"}});
    EXPECT_EQ(frames.size(), 1);
}

} // namespace
