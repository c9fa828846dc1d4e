// Page commands answered by the real process, started by the editor simulator
// and offline, and the editor answered while a page's burst drains.
//
// Page commands: from a command leaving the page to its reply arriving, p50 and
// p99 of 2000 requests each. Beside each, in the same run, the same page
// client against a thread that speaks the pages' framing on a loopback socket
// and answers each frame at once with a frame of the reply's size: what the
// transport and the codec alone cost.

#include "codec/frameCodec.h"
#include "echoAnchor.h"
#include "programRig.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

constexpr int requests = 2000;
constexpr int waitMs = programRig::waitMs;
const QString processId = QStringLiteral("QAD-PB1");

// The process with its page server, and one page open on it.
class pageRig : public programRig
{
public:
    bool start() { return startProgram(processId, 41295) && openPage("/ws/online"); }
};

// One command after another, each timed to its reply; the sizes of the last
// command and reply frames.
bool timeRequests(pageclient::pageConnection &page, const QString &command,
    std::vector<double> &us, qsizetype &requestBytes, qsizetype &replyBytes)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < requests; ++i) {
        const int from = int(page.frames().size());
        const qint64 start = clock.nsecsElapsed();
        if (!page.sendFrame(command, waitMs) || !page.waitForFrames(from + 1, waitMs))
            return false;
        us.push_back(double(clock.nsecsElapsed() - start) / 1000.0);
        replyBytes = pageclient::frameBytes(page.frames().at(from)).size();
    }
    requestBytes = pageclient::frameBytes(command).size();
    return true;
}

// A page server reduced to its framing: a thread on a loopback socket takes
// the opening, answers with the handshake the page expects, then answers each
// frame with a frame of `replySize` bytes.
class echoServer
{
public:
    echoServer(const pageclient::pageOpening &opening, qsizetype replySize)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0
            || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || listen(listener, 1) != 0
            || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        // Two bytes of the frame are its marks.
        const QByteArray reply
            = pageclient::frameBytes(QString(int(replySize - 2), QLatin1Char('x')));
        thread = std::thread([this, request = opening.requestBytes(port),
                                 handshake = opening.expectedReply(port), reply] {
            serve(request, handshake, reply);
        });
    }

    ~echoServer()
    {
        if (listener >= 0)
            shutdown(listener, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
        if (listener >= 0)
            close(listener);
    }

    quint16 port = 0;

private:
    void serve(const QByteArray &request, const QByteArray &handshake, const QByteArray &reply)
    {
        const int peer = accept(listener, nullptr, nullptr);
        if (peer < 0)
            return;
        QByteArray opening;
        char buffer[4096];
        pageclient::frameDecoder decoder;
        bool open = false;
        for (;;) {
            const ssize_t n = read(peer, buffer, sizeof buffer);
            if (n <= 0)
                break;
            QByteArray bytes(buffer, n);
            if (!open) {
                opening += bytes;
                if (opening.size() < request.size())
                    continue;
                bytes = opening.mid(request.size());
                open = true;
                if (write(peer, handshake.constData(), size_t(handshake.size()))
                    != handshake.size())
                    break;
            }
            QStringList messages;
            if (!decoder.feed(bytes, messages))
                break;
            for (qsizetype i = 0; i < messages.size(); ++i) {
                if (write(peer, reply.constData(), size_t(reply.size())) != reply.size())
                    break;
            }
        }
        close(peer);
    }

    int listener = -1;
    std::thread thread;
};

// The same page client against the echo, with frames of the sizes measured.
bool echoRequests(qsizetype requestBytes, qsizetype replyBytes, std::vector<double> &us)
{
    const pageclient::pageOpening opening = pageclient::pageOpening::random("/ws/online");
    echoServer echo(opening, replyBytes);
    pageclient::pageConnection page;
    if (echo.port == 0 || !page.connectTo(echo.port, waitMs) || !page.open(opening, waitMs))
        return false;
    qsizetype sent = 0;
    qsizetype answered = 0;
    const bool done = timeRequests(
        page, QString(int(requestBytes - 2), QLatin1Char('c')), us, sent, answered);
    page.close();
    page.waitClosed(waitMs);
    return done && answered == replyBytes;
}

void pageCommand(benchmark::State &state, const QString &command)
{
    pageRig rig;
    if (!rig.start()) {
        state.SkipWithError(rig.failure.toStdString().c_str());
        return;
    }
    std::vector<double> replyUs;
    qsizetype requestBytes = 0;
    qsizetype replyBytes = 0;
    for (auto _ : state) {
        if (!timeRequests(rig.page, command, replyUs, requestBytes, replyBytes)) {
            state.SkipWithError("a command was not answered");
            rig.stop();
            return;
        }
    }
    rig.stop();
    std::vector<double> echoUs;
    if (!echoRequests(requestBytes, replyBytes, echoUs)) {
        state.SkipWithError("the echo did not answer");
        return;
    }
    const double replyP50 = percentile(replyUs, 0.5);
    const double echoP50 = percentile(echoUs, 0.5);
    state.counters["request_bytes"] = double(requestBytes);
    state.counters["reply_bytes"] = double(replyBytes);
    state.counters["reply_p50_us"] = replyP50;
    state.counters["reply_p99_us"] = percentile(replyUs, 0.99);
    state.counters["echo_p50_us"] = echoP50;
    state.counters["echo_p99_us"] = percentile(echoUs, 0.99);
    if (echoP50 > 0)
        state.counters["reply_vs_echo_p50"] = replyP50 / echoP50;
}

void BM_ChannelInfo(benchmark::State &state)
{
    pageCommand(state, QStringLiteral(R"(<cmd cmd="get_ch_info"/>)"));
}
BENCHMARK(BM_ChannelInfo)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CurrentPreset(benchmark::State &state)
{
    pageCommand(state, QStringLiteral(R"(<cmd cmd="get_cur_preset"/>)"));
}
BENCHMARK(BM_CurrentPreset)->Iterations(1)->Unit(benchmark::kMillisecond);

// The editor's "get_project_modified", timed from its leaving to its reply.
bool editorRequestUs(programRig &rig, std::vector<double> &us)
{
    const QString reply = QStringLiteral("get_project_modified_reply");
    const int before = int(rig.editor.link().messages().size());
    QElapsedTimer clock;
    clock.start();
    if (!rig.editor.send({{{"command", "get_project_modified"}}}))
        return false;
    for (int count = before + 1; rig.replyFrom(before, reply) < 0; ++count) {
        if (!rig.editor.waitForMessages(count, waitMs))
            return false;
    }
    us.push_back(double(clock.nsecsElapsed()) / 1000.0);
    return true;
}

// A page's burst of 5000 "set_pnl_lib" frames in one write, and the editor's
// "get_project_modified" sent again and again while it drains: each latency
// beside those of the same request with no burst, in the same run.
void BM_EditorDuringPageBurst(benchmark::State &state)
{
    constexpr int frames = 5000;
    constexpr int idleRequests = 200;
    programRig rig;
    if (!rig.startProgram(processId, 41296) || !rig.openPage("/ws/area")) {
        state.SkipWithError(rig.failure.toStdString().c_str());
        return;
    }
    const int configured = int(rig.page.frames().size());
    rig.page.sendFrame(QStringLiteral(
        R"(<cmd cmd="set_pnl_config"><pnl id="0" model="PNL-2S1V" label="Entrance"/></cmd>)"));
    if (!rig.page.waitForFrames(configured + 1, waitMs)
        || !rig.page.frames().at(configured).contains(QStringLiteral(R"("result":"ok")"))) {
        state.SkipWithError("the wall panel was not configured");
        rig.stop();
        return;
    }
    QByteArray burst;
    for (int i = 0; i < frames; ++i) {
        burst += pageclient::frameBytes(
            QStringLiteral(R"(<cmd cmd="set_pnl_lib" no="0" id="0" guid="%1" led="%2" )"
                           R"(inactive="0" inactive_led="1" inactive_time="5sec" lock="0">)"
                           R"(<s target="%1" model="QAD2470" type="Output Ch ON" prm="0" )"
                           R"(prm2="" selector="0"/></cmd>)")
                .arg(processId, i % 2 ? QStringLiteral("6") : QStringLiteral("2")));
    }

    std::vector<double> idleUs;
    std::vector<double> burstUs;
    double drainMs = 0;
    for (auto _ : state) {
        for (int i = 0; i < idleRequests; ++i) {
            if (!editorRequestUs(rig, idleUs)) {
                state.SkipWithError("the editor was not answered");
                rig.stop();
                return;
            }
        }
        const int from = int(rig.page.frames().size());
        QElapsedTimer drain;
        drain.start();
        if (!rig.page.send(burst, waitMs)) {
            state.SkipWithError("the burst was not sent");
            rig.stop();
            return;
        }
        while (rig.page.frames().size() < from + frames) {
            if (!editorRequestUs(rig, burstUs)) {
                state.SkipWithError("the editor was not answered during the burst");
                rig.stop();
                return;
            }
        }
        drainMs = double(drain.nsecsElapsed()) / 1e6;
    }
    rig.stop();
    const double idleP50 = percentile(idleUs, 0.5);
    const double burstMax = percentile(burstUs, 1.0);
    state.counters["idle_p50_us"] = idleP50;
    state.counters["idle_max_us"] = percentile(idleUs, 1.0);
    state.counters["burst_p50_us"] = percentile(burstUs, 0.5);
    state.counters["burst_max_us"] = burstMax;
    state.counters["burst_requests"] = double(burstUs.size());
    state.counters["drain_ms"] = drainMs;
    if (idleP50 > 0)
        state.counters["burst_max_vs_idle_p50"] = burstMax / idleP50;
}
BENCHMARK(BM_EditorDuringPageBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
