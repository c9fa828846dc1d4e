#pragma once

#include <QIODevice>

// Writes to a connected stream socket straight through its descriptor while
// nothing waits in the device's own buffer: a small message then costs one
// system call, where the buffered way costs a pass of the event loop and two
// wake-ups of it. What the kernel does not take at once, or a socket that
// failed, goes the device's buffered way, which keeps the order and reports
// the failure. True when every byte was taken, either way.
bool writeThroughDescriptor(QIODevice &socket, qintptr descriptor, const QByteArray &bytes);
