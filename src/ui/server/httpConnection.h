#pragma once

#include "httpRequestReader.h"
#include "webSocketFrameReader.h"

#include <QObject>

// What the page server keeps of one connection: the request being read, then,
// once it opened a WebSocket, its frames. A child of the socket, so it goes
// with it.
class httpConnection : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Request, // reading the one request the connection may send
        WebSocket, // opened: only frames follow
        Closed // answered or refused: whatever still arrives is dropped
    };

    explicit httpConnection(QObject *socket)
        : QObject(socket)
    { }

    static httpConnection *of(QObject *socket)
    {
        return socket ? socket->findChild<httpConnection *>(QString(), Qt::FindDirectChildrenOnly)
                      : nullptr;
    }

    Mode mode = Mode::Request;
    httpRequestReader request;
    webSocketFrameReader frames;
};
