/*
 * Sends through the descriptor without blocking, then queues whatever the kernel did not take on
 * the device.
 */
#include "socketWrite.h"

#include <sys/socket.h>

bool writeThroughDescriptor(QIODevice &socket, qintptr descriptor, const QByteArray &bytes)
{
    qint64 sent = 0;
    // Sending only while the buffer is empty keeps the bytes in order.
    if (descriptor >= 0 && socket.bytesToWrite() == 0) {
        const ssize_t written = ::send(int(descriptor), bytes.constData(), size_t(bytes.size()),
            MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = written > 0 ? written : 0;
    }
    const qint64 rest = bytes.size() - sent;
    return rest == 0 || socket.write(bytes.constData() + sent, rest) == rest;
}
