#pragma once

#include <QtGlobal>

// How long a connection may keep the page server waiting, how many it may
// hold at once, and how much the pages may store. A peer that holds a
// connection without finishing what it started would otherwise keep its
// memory and its descriptor for good.
struct pageServerLimits
{
    // From the connection's start to the blank line of its request.
    int headerMs = 10000;
    // From the blank line to the body's last byte; for an open WebSocket,
    // from a frame's first byte to its last.
    int bodyMs = 30000;
    // A reply or frames waiting while nothing moves either way: the peer
    // neither reads nor sends. An open WebSocket with nothing unfinished
    // has no deadline.
    int idleMs = 30000;
    // Open connections at once. At the limit a new connection takes the
    // place of one that has not finished its request (the one begun first),
    // else of an answered one whose reply is still leaving (the one on which
    // nothing moved for longest); an open page is never closed for it. Pages
    // keep one place free for such newcomers: a page opening beyond that
    // closes the page on which nothing moved for longest among those owed no
    // answer, or is refused when every page is owed one.
    int maxConnections = 128;
    // Requests and page frames not yet complete, and frames of a page not yet
    // handled: what each connection holds of them on its own, and beyond that
    // what all requests together, and apart from them all pages together, may
    // hold. A request that finds no room is answered "503 Service
    // Unavailable", a page's frame closes its connection, unless the page is
    // owed an answer: its frames then draw past the pages' total, each page
    // still bounded by the frame cap and its socket's read buffer.
    qint64 unfinishedAllowance = 64 * 1024;
    qint64 unfinishedTotal = 64 * 1024 * 1024;
    qint64 pageFramesTotal = 16 * 1024 * 1024;
    // A page's frames handled before the event loop turns again, so that the
    // editor and the other pages are served while a burst drains: at most
    // this many, and no further one once this time has passed.
    int framesPerTurn = 16;
    int turnMs = 5;
    // Out of descriptors: the wait before accepting again, unless one of the
    // server's own connections frees one sooner.
    int acceptRetryMs = 1000;
    // Every file in the pages folder together; a POST past it writes nothing.
    qint64 pagesQuota = 128 * 1024 * 1024;
};

// Frames waiting for a page that does not read are not queued past this: the
// page is cut off instead. A reply whose frame alone passes it is never sent.
constexpr qint64 pageOutputCap = 8 * 1024 * 1024;
