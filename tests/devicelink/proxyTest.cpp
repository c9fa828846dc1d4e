// The device link on a machine whose environment names a proxy that cannot
// be reached. The simulator runs as its own program, so that this process's
// proxy setting reaches only our sockets.

#include "closedProxy.h"
#include "meters/udpAnalyzer.h"
#include "session/cmndContainer.h"
#include "workerTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;

// The devsim program on a free port, driven on its standard input.
class SimulatorProgram
{
public:
    // The program's complaints land in the test's output.
    SimulatorProgram() { m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
    ~SimulatorProgram() { stop(); }

    bool start()
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"),
            {QStringLiteral("--tcp-port"), QStringLiteral("0")});
        if (!m_process.waitForStarted(kWaitMs))
            return false;
        bool ok = false;
        m_port = quint16(readLine().trimmed().toUInt(&ok));
        return ok && m_port != 0;
    }
    // The program ends when its input closes.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kWaitMs)) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }
    quint16 port() const { return m_port; }
    QByteArray command(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return readLine().trimmed();
    }

private:
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return {};
        }
        return m_process.readLine();
    }

    QProcess m_process;
    quint16 m_port = 0;
};

struct ProxiedLinkTest : WorkerTest, ::testing::WithParamInterface<ClosedProxy::Setting>
{
    SimulatorProgram simulator;
    std::unique_ptr<ClosedProxy> proxy;
    std::unique_ptr<udpAnalyzer> analyzer;

    // Both workers start before the simulator program: the thread checker
    // loses the main thread's locking towards threads created after Qt
    // started a child process, and would report every hand-off to them. A
    // socket takes its proxy when it connects or binds, after the setting.
    void SetUp() override
    {
        const Timing timing = fastTiming(5000);
        startWorker(timing);
        analyzer = std::make_unique<udpAnalyzer>(&notify, timing);
        ASSERT_TRUE(simulator.start());
        proxy = std::make_unique<ClosedProxy>(GetParam());
        ASSERT_TRUE(proxy->isValid());
    }
    void TearDown() override
    {
        // The program streams meters on its own: it ends before our port is
        // released, or the stream would reach whichever test binds it next.
        simulator.stop();
        analyzer.reset();
        worker.reset();
        proxy.reset();
    }

    quint16 bindMeterPort()
    {
        auto *open = new cmndContainer;
        open->name = "cmd_OpenSocket";
        open->type = requestType::socketInitialize;
        open->parameters = openSocketMap(simulator.port());
        EXPECT_TRUE(analyzer->queueSocketRequest(open));
        QVariantMap port;
        if (!QTest::qWaitFor(
                [&] { return analyzer->getUdpPort(port) && port.value("no").toInt() != 0; },
                kWaitMs))
            return 0;
        return quint16(port.value("no").toInt());
    }
};

} // namespace

TEST_P(ProxiedLinkTest, TheLinkOpensLogsOnAndTheMetersArrive)
{
    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(simulator.port()));
    ASSERT_EQ(nextReport("cmd_OpenSocket").value("result").toUInt(), 0u);
    queue("cmd_Connect", requestType::connect, {{"comMngSeq_Key", "{key}"}});
    ASSERT_EQ(nextReport("cmd_Connect").value("result").toUInt(), 0u);

    const quint16 meterPort = bindMeterPort();
    ASSERT_NE(meterPort, 0);
    queue("cmd_UdpPortNo", requestType::setUdpPortNo, {{"udpPortNo", meterPort}});
    ASSERT_EQ(nextReport("cmd_UdpPortNo").value("result").toUInt(), 0u);
    ASSERT_EQ(simulator.command("meter 1 5 10/11"), "ok");
    queue("cmd_MeterInfo", requestType::setMeter,
        {{"mem", 1}, {"cpt", 5}, {"meterTime", 60000}, {"meterCycle", 20}});
    ASSERT_EQ(nextReport("cmd_MeterInfo").value("result").toUInt(), 0u);
    ASSERT_TRUE(notify.waitForMeters(1));
    const QVariantMap meter{
        {"mem", 1u}, {"cpt", 5u}, {"meterIndex", 0}, {"meterVal", 10}, {"meterPeak", 11}};
    EXPECT_EQ(notify.meterAt(0).list, QList<QVariantMap>{meter});
}

INSTANTIATE_TEST_SUITE_P(ClosedProxies, ProxiedLinkTest,
    ::testing::Values(ClosedProxy::SystemConfiguration, ClosedProxy::HttpApplicationProxy,
        ClosedProxy::Socks5ApplicationProxy),
    [](const ::testing::TestParamInfo<ClosedProxy::Setting> &info) {
        switch (info.param) {
        case ClosedProxy::SystemConfiguration:
            return std::string("SystemConfiguration");
        case ClosedProxy::HttpApplicationProxy:
            return std::string("HttpApplicationProxy");
        case ClosedProxy::Socks5ApplicationProxy:
            return std::string("Socks5ApplicationProxy");
        }
        return std::string();
    });
