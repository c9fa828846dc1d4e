#include "httpConnection.h"

#include "logging.h"
#include "receiveBudget.h"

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

httpConnection::httpConnection(QTcpSocket *socket, receiveBudget &budget, quint64 moved)
    : QObject(socket)
    , m_socket(socket)
    , m_budget(budget)
    , m_moved(moved)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &httpConnection::deadlinePassed);
}

httpConnection::~httpConnection()
{
    m_budget.move(m_held, 0);
}

qint64 httpConnection::unfinishedBytes() const
{
    switch (mode) {
    case Mode::Request:
        return request.bufferedBytes();
    case Mode::WebSocket:
        return frames.bufferedBytes();
    case Mode::Closed:
        break;
    }
    return 0;
}

bool httpConnection::holdUnfinished()
{
    const qint64 unfinished = unfinishedBytes();
    if (!m_budget.move(m_held, unfinished))
        return false;
    m_held = unfinished;
    return true;
}

void httpConnection::dropUnfinished()
{
    request.discard();
    frames.discard();
    m_budget.move(m_held, 0);
    m_held = 0;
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
