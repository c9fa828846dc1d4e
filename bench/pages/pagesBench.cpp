// Page commands answered by the real process, started by the editor simulator
// and offline: from a command leaving the page to its reply arriving, p50 and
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

} // namespace
