#pragma once

#include "httpRequestReader.h"
#include "webSocketFrameReader.h"

#include <QObject>
#include <QTimer>

class QTcpSocket;

// What the page server keeps of one connection: the request being read, then,
// once it opened a WebSocket, its frames, and the deadline of what it waits
// for. A child of the socket, so it goes with it.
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

    explicit httpConnection(QTcpSocket *socket);

    static httpConnection *of(QObject *socket)
    {
        return socket ? socket->findChild<httpConnection *>(QString(), Qt::FindDirectChildrenOnly)
                      : nullptr;
    }

    // Starts the deadline of the wait anew, `ms` from now; Nothing stops it.
    void await(Wait wait, int ms);
    Wait awaiting() const { return m_wait; }

    Mode mode = Mode::Request;
    httpRequestReader request;
    webSocketFrameReader frames;

private:
    void deadlinePassed();

    QTcpSocket *const m_socket;
    QTimer m_deadline;
    Wait m_wait = Wait::Nothing;
};
