/*
 * Times round trips over bare socket transports so other benchmarks have a baseline from the same
 * run. unixEchoUs and tcpStopAndWaitUs each build a connected pair of descriptors and pass both to
 * roundTripsUs, which takes ownership of them. roundTripsUs starts a thread that echoes on the far
 * end, then times each write of `size` bytes and the read of the `reply` bytes on the near end.
 * tcpEchoUs is the stop-and-wait case with a reply as large as the message. percentile sorts a
 * copy of the samples and returns the value at the fraction asked for.
 */
#include "echoAnchor.h"

#include <QElapsedTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

// A message of the given size from one connected socket to the other, whose
// thread answers it with `reply` bytes; both are closed at the end.
std::vector<double> roundTripsUs(int near, int far, int count, size_t size, size_t reply)
{
    std::vector<double> times;
    // The echo thread reads exactly `size` bytes before it answers with `reply` bytes from the
    // same buffer. The buffer is sized to the larger of the two so both fit. A read of 0 or an
    // error ends the thread, and that is how closing the near end stops it.
    std::thread echo([fd = far, size, reply] {
        std::vector<char> buffer(std::max(size, reply));
        for (;;) {
            size_t got = 0;
            while (got < size) {
                const ssize_t n = read(fd, buffer.data() + got, size - got);
                if (n <= 0)
                    return;
                got += size_t(n);
            }
            if (write(fd, buffer.data(), reply) != ssize_t(reply))
                return;
        }
    });
    std::vector<char> message(size, 'x');
    std::vector<char> back(reply);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const qint64 start = clock.nsecsElapsed();
        // A failed write ends the loop early, so fewer than `count` samples can come back.
        if (write(near, message.data(), size) != ssize_t(size))
            break;
        size_t got = 0;
        while (got < reply) {
            const ssize_t n = read(near, back.data() + got, reply - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        times.push_back(double(clock.nsecsElapsed() - start) / 1000.0);
    }
    // The near end is closed before the join because the echo thread blocks in read until it sees
    // end of file. Joining first would wait forever.
    close(near);
    echo.join();
    close(far);
    return times;
}

} // namespace

std::vector<double> unixEchoUs(int count, size_t size)
{
    int pair[2];
    // If socketpair fails, the result is an empty vector and no thread is started.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return {};
    return roundTripsUs(pair[0], pair[1], count, size, size);
}

std::vector<double> tcpEchoUs(int count, size_t size)
{
    return tcpStopAndWaitUs(count, size, size);
}

// The device link's transport: a loopback TCP connection without Nagle's
// delay, as the session's socket sends.
std::vector<double> tcpStopAndWaitUs(int count, size_t chunk, size_t ack)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind takes a free port. getsockname then reads that port back into
    // `address` so connect can use it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int near = socket(AF_INET, SOCK_STREAM, 0);
    int far = -1;
    if (listener >= 0 && near >= 0
        && bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && listen(listener, 1) == 0
        && getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0
        && connect(near, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        far = accept(listener, nullptr, nullptr);
    if (listener >= 0)
        close(listener);
    // When any step fails, the descriptors that did open are closed and no samples are returned.
    if (far < 0) {
        if (near >= 0)
            close(near);
        return {};
    }
    const int on = 1;
    // Nagle's delay is turned off on both ends so small writes, such as a 2-byte acknowledgement,
    // leave at once instead of waiting to be merged.
    setsockopt(near, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(far, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return roundTripsUs(near, far, count, chunk, ack);
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is the floor of fraction × count, capped at the last element. With 5 values, 0.5
    // gives index 2, the middle one; 1.0 gives 5, which is capped to 4.
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[at];
}
