#pragma once

#include <cstddef>
#include <vector>

// The anchors the benchmarks measure in their own run: the round trip of a
// message over a bare transport, echoed by a thread, in microseconds, one
// value per round trip.

// A Unix-domain socket pair: the host link's transport.
std::vector<double> unixEchoUs(int count, std::size_t size);
// A loopback TCP connection without Nagle's delay, as the device session's
// socket sends: the device link's transport.
std::vector<double> tcpEchoUs(int count, std::size_t size);
// The same connection carrying chunks of `chunk` bytes, each answered with an
// acknowledgement of `ack` bytes before the next leaves: a stop-and-wait copy.
std::vector<double> tcpStopAndWaitUs(int count, std::size_t chunk, std::size_t ack);
// The value at the fraction (0.5: the median) of the sorted values; 0 for none.
double percentile(std::vector<double> values, double fraction);
