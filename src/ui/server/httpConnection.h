#pragma once

#include "httpRequestReader.h"
#include "pageInput.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;
class receiveBudget;

// What the page server keeps of one connection: the request being read, then,
// once it opened a WebSocket, its frames, the deadline of what it waits for,
// and when it began and anything last moved on it. A child of the socket, so
// it goes with it; what its readers hold is counted until then in the
// server's receive budget of requests, or of pages once it opened one.
class httpConnection : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Request, // reading the one request the connection may send
        WebSocket, // opened: only frames follow
        Closed // answered or refused: whatever still arrives is dropped
    };
    // What the connection waits for; when its deadline passes the connection
    // is aborted.
    enum class Wait {
        Nothing, // an open WebSocket at rest
        Header,
        Body,
        Frame, // the rest of an unfinished WebSocket frame
        Output // the peer taking what was written
    };

    httpConnection(
        QTcpSocket *socket, receiveBudget &requests, receiveBudget &pages, quint64 moved);
    ~httpConnection() override;

    static httpConnection *of(QObject *socket)
    {
        return socket ? socket->findChild<httpConnection *>(QString(), Qt::FindDirectChildrenOnly)
                      : nullptr;
    }

    // Starts the deadline of the wait anew, `ms` from now; Nothing stops it.
    void await(Wait wait, int ms);
    Wait awaiting() const { return m_wait; }

    // The bytes of an unfinished request, or of a page's frames, that the
    // readers keep now are taken from the budget of the mode; false, and the
    // connection is to be refused, when the budget has no room for them and
    // the connection may not draw past its total.
    bool holdUnfinished(bool pastTotal = false);
    // The readers' bytes are dropped and given back to the budget.
    void dropUnfinished();

    // Bytes moved on the connection either way, at the server's count of
    // such moves; the lowest is the connection idle longest.
    void moved(quint64 count) { m_moved = count; }
    quint64 lastMoved() const { return m_moved; }
    // The count when the connection came; the lowest is the one begun first.
    quint64 started() const { return m_started; }

    Mode mode = Mode::Request;
    httpRequestReader request;
    pageInput frames;
    // The next slice of the page's frames waits for the event loop.
    bool framesScheduled = false;
    // Gone and let go: its place and its room are free.
    bool released = false;

private:
    void deadlinePassed();
    qint64 unfinishedBytes() const;

    receiveBudget &budgetOfMode();

    QTcpSocket *const m_socket;
    receiveBudget &m_requests;
    receiveBudget &m_pages;
    receiveBudget *m_drawnFrom; // where m_held is counted
    qint64 m_held = 0;
    const quint64 m_started;
    quint64 m_moved;
    QTimer m_deadline;
    Wait m_wait = Wait::Nothing;
};
