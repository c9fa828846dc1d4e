/*
 * Tracks one page-server connection's reader bytes against a receive budget and a single-shot
 * deadline for what it waits on. holdUnfinished moves the count to the budget of the current mode.
 * dropUnfinished and the destructor give it back, and a passed deadline aborts the socket.
 */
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

httpConnection::httpConnection(
    QTcpSocket *socket, receiveBudget &requests, receiveBudget &pages, quint64 moved)
    : QObject(socket)
    , m_socket(socket)
    , m_requests(requests)
    , m_pages(pages)
    , m_drawnFrom(&requests)
    , m_started(moved)
    , m_moved(moved)
{
    // Single-shot, so each await restarts one countdown instead of repeating it.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &httpConnection::deadlinePassed);
}

httpConnection::~httpConnection()
{
    // Gives back whatever is still counted so the budget does not keep the connection's bytes
    // after it goes.
    m_drawnFrom->move(m_held, 0);
}

qint64 httpConnection::unfinishedBytes() const
{
    switch (mode) {
    case Mode::Request:
        return request.bufferedBytes();
    case Mode::WebSocket:
        return frames.heldBytes();
    case Mode::Closed:
        break;
    }
    return 0;
}

receiveBudget &httpConnection::budgetOfMode()
{
    return mode == Mode::WebSocket ? m_pages : m_requests;
}

bool httpConnection::holdUnfinished(bool pastTotal)
{
    receiveBudget &budget = budgetOfMode();
    // After a switch to WebSocket the held bytes return to the request budget and are counted from
    // zero in the page budget.
    if (&budget != m_drawnFrom) {
        m_drawnFrom->move(m_held, 0);
        m_held = 0;
        m_drawnFrom = &budget;
    }
    const qint64 unfinished = unfinishedBytes();
    // On failure m_held keeps the old amount, which stays counted.
    if (!budget.move(m_held, unfinished, pastTotal))
        return false;
    m_held = unfinished;
    return true;
}

void httpConnection::dropUnfinished()
{
    request.discard();
    frames.discard();
    m_drawnFrom->move(m_held, 0);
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
    // Closed makes anything still arriving be dropped before the abort.
    mode = Mode::Closed;
    m_socket->abort();
}
