#include "httpConnection.h"

#include "logging.h"

#include <QTcpSocket>

namespace {

const char *waitName(httpConnection::Wait wait)
{
    switch (wait) {
    case httpConnection::Wait::Nothing:
        return "nothing";
    case httpConnection::Wait::Header:
        return "the request header";
    case httpConnection::Wait::Body:
        return "the request body";
    case httpConnection::Wait::Frame:
        return "the rest of a frame";
    case httpConnection::Wait::Output:
        return "the peer to read";
    }
    return "?";
}

} // namespace

httpConnection::httpConnection(QTcpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &httpConnection::deadlinePassed);
}

void httpConnection::await(Wait wait, int ms)
{
    m_wait = wait;
    if (wait == Wait::Nothing)
        m_deadline.stop();
    else
        m_deadline.start(ms);
}

void httpConnection::deadlinePassed()
{
    qCDebug(lcUi).noquote() << "httpConnection::deadlinePassed() waited too long for"
                            << waitName(m_wait) << ", connection closed";
    m_wait = Wait::Nothing;
    mode = Mode::Closed;
    m_socket->abort();
}
