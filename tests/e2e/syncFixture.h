/*
 * Sets up the hub (the marshaller) with a device-only factory against a simulated device on a
 * local port, with two recording receivers standing in for the pages (TCP) and the meters (UDP). A
 * test first builds the hub with a Timing, then seeds the device's current preset, hands over
 * network information, which brings the device to offline, and then starts a synchronisation,
 * which brings it online; goOnline runs these steps in that order. Long operations are checked
 * through the reports recorded on the pages receiver, read back by name and matched by result or
 * by whole Report.
 */
#pragma once

#include "comManager.h"
#include "device/deviceSimulator.h"
#include "deviceOnlyFactory.h"
#include "hostWrapper.h"
#include "marshaller.h"
#include "recordingReceiver.h"
#include "requestCodes.h"
#include "testWaits.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts in failure messages as text rather than bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace e2e {

inline const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
inline const QString devUID = QStringLiteral("A");
// The file on the simulated device that seedCurrentPreset writes, holding the device's current
// preset.
inline const QString currentPstPath = QStringLiteral(R"(CURRENT:\0000\CURRENT.PST)");
const int waitMs = scaledMs(10000);

// A venue configuration as the editor sends it, with one device entry.
inline QByteArray venueDocument(const QString &deviceID, const QString &label)
{
    // A single arg call with two strings fills %1 and %2 in one pass, so a label that itself
    // contains "%2" is not substituted again.
    return QStringLiteral(R"(<Configuration venueNo="1"><device deviceID="%1" unitID="1" )"
                          R"(type="QAD2470" qlixNo="4" label="%2"/></Configuration>)")
        .arg(deviceID, label)
        .toUtf8();
}

// A device-setting parameter of memory 0, component 1 as the hub addresses it.
inline QVariantMap settingAddress(int elm, int prmNo)
{
    // "mem" is given as the text "0" while the other fields are numbers.
    return {{"mem", "0"}, {"cpt", 1}, {"elm", elm}, {"xPos", 0}, {"yPos", 0}, {"prmNo", prmNo},
        {"index", 0}};
}

inline devsim::ParamAddress settingOnDevice(int elm, int prmNo)
{
    // The same parameter as settingAddress, addressed on the simulated device; fields not set here
    // keep the ParamAddress defaults.
    devsim::ParamAddress address;
    address.cpt = 1;
    address.elm = quint16(elm);
    address.prmNo = quint16(prmNo);
    return address;
}

// One report of a long operation as the pages see it.
struct Report
{
    qint32 result = 0;
    int progress = 0;
    QString message;

    // All three fields must match, so waitForReport(name, Report) finds only an exact report.
    bool operator==(const Report &other) const
    {
        return result == other.result && progress == other.progress && message == other.message;
    }
};

// Lets gtest print a Report in failure messages.
inline std::ostream &operator<<(std::ostream &out, const Report &report)
{
    return out << "(" << report.result << ", " << report.progress << ", \""
               << report.message.toStdString() << "\")";
}

// Quick ticks and reply watches of a few session ticks, so a device that
// stays silent shows soon.
inline Timing shortTiming(int replyWatchTicks = 10, int fileReplyWatchTicks = 10)
{
    Timing timing;
    timing.comManagerTickMs = 2;
    timing.sessionTickMs = scaledMs(100);
    // Watches count session ticks: with the defaults, 10 ticks of 100 ms (before scaling) give
    // about one second before a silent device shows.
    timing.replyWatchTicks = replyWatchTicks;
    timing.fileReplyWatchTicks = fileReplyWatchTicks;
    timing.connectWaitMs = 5000;
    timing.disconnectWaitMs = 5000;
    return timing;
}

// Report.result is a qint32, so expected codes are converted here before comparing.
inline qint32 signedCode(resultCode value)
{
    return qint32(code(value));
}

// The hub with everything real but the host link, and the simulated device.
class HubFixture : public ::testing::Test
{
protected:
    devsim::DeviceSimulator sim;
    QTemporaryDir temp;
    deviceOnlyFactory factory;
    std::unique_ptr<marshaller> hub;
    recordingReceiver pages;
    recordingReceiver meters;

    void SetUp() override { ASSERT_TRUE(sim.listen()); }
    // Ends the hub first, since it was built with the factory and the receivers.
    void TearDown() override { hub.reset(); }

    void buildHub(const Timing &timing)
    {
        // The marshaller constructor sets this to false when it fails.
        bool success = true;
        hub = std::make_unique<marshaller>(
            QMap<QString, QString>{{"devUID", devUID}, {"devModel", "QAD2470"},
                {"native", "extFileDir=" + editorDir + ",lang=en"},
                {"wkFolder", temp.filePath("work")}, {"port", "7"}},
            &success, nullptr, timing, factory);
        ASSERT_TRUE(success);
        ASSERT_TRUE(hub->addModule("type_TCP", &pages));
        ASSERT_TRUE(hub->addModule("type_UDP", &meters));
    }

    // What our engine holds as the current preset of memory 0.
    QByteArray currentPreset()
    {
        QVariantMap preset{{"mem", "0"}};
        EXPECT_TRUE(hub->get("cmd_Preset", preset));
        return preset.value("PstData").toByteArray();
    }

    void seedCurrentPreset(const QByteArray &bytes)
    {
        ASSERT_TRUE(sim.state().files.write(currentPstPath, bytes));
    }

    bool setModelValue(const QVariantMap &address, const QVariant &value)
    {
        QVariantMap write = address;
        write.insert("val", value);
        return hub->set("cmd_Prm", write);
    }

    QString modelValue(const QVariantMap &address)
    {
        QVariantMap read = address;
        read.insert("flags", prmFlags::readBack);
        // A failed read gives an empty string, which cannot be told apart from an empty value.
        return hub->get("cmd_Prm", read) ? read.value("val").toString() : QString();
    }

    deviceStatus status() const { return factory.com->getDevStatus(); }

    void setNetInfo()
    {
        QVariantMap netInfo{{"pcIpAddr", "127.0.0.1"}, {"pcMacAddr", "00:00:00:00:00:01"},
            {"devIpAddr", "127.0.0.1"}, {"devMacAddr", "00:00:00:00:00:02"},
            {"devTcpTxPort", sim.port()}};
        ASSERT_TRUE(hub->set("cmd_NetInfo", netInfo));
        // Network information alone brings the device only to offline; going online needs a
        // synchronisation.
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == deviceStatus::offline; }, waitMs));
    }

    bool startSync(const QString &name, const QByteArray &venue)
    {
        QVariantMap request{{"devUID", devUID}, {"data", venue}};
        return hub->set(name, request);
    }

    QList<Report> reports(const QString &name) const
    {
        QList<Report> found;
        for (int i = 0; i < pages.names.size(); ++i) {
            // Messages under other names, or with no map, are skipped, and only the first map of
            // each message counts.
            if (pages.names.at(i) != name || pages.lists.at(i).isEmpty())
                continue;
            const QVariantMap &map = pages.lists.at(i).first();
            found.append(Report{map.value("result").toInt(), map.value("progress").toInt(),
                map.value("message").toString()});
        }
        return found;
    }

    // The map of the last report under the name.
    QVariantMap lastReportMap(const QString &name) const
    {
        // Scans from the newest message backwards; an empty map means no report with that name.
        for (int i = pages.names.size() - 1; i >= 0; --i) {
            if (pages.names.at(i) == name && !pages.lists.at(i).isEmpty())
                return pages.lists.at(i).first();
        }
        return {};
    }

    bool waitForReport(const QString &name, qint32 result)
    {
        return QTest::qWaitFor(
            [&] {
                // Matches on result alone, whatever the progress and message.
                for (const Report &report : reports(name)) {
                    if (report.result == result)
                        return true;
                }
                return false;
            },
            waitMs);
    }

    bool waitForReport(const QString &name, const Report &wanted)
    {
        return QTest::qWaitFor([&] { return reports(name).contains(wanted); }, waitMs);
    }

    // The whole way online the pages take: connection information, then the
    // synchronisation towards the device, with the device's current preset
    // being what our engine holds.
    void goOnline(const Timing &timing)
    {
        buildHub(timing);
        // An ASSERT inside a helper returns only from that helper, so the caller checks before
        // going on.
        if (HasFatalFailure())
            return;
        // The device starts from the preset our engine holds, so the two agree before the
        // synchronisation.
        seedCurrentPreset(currentPreset());
        setNetInfo();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(startSync("cmd_SyncOnline", venueDocument(devUID, "Stage left")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == deviceStatus::online; }, waitMs));
    }
};

} // namespace e2e
