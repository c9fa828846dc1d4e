#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One HTTP request as the page server reads it.
struct httpRequest
{
    QByteArray method; // "GET", "POST" or "DELETE"
    QByteArray target; // the request target exactly as sent, query included
    QList<QPair<QByteArray, QByteArray>> headers; // in order; values trimmed of surrounding blanks
    // POST (and a GET/DELETE carrying a Content-Length): the Content-Length bytes.
    // WebSocket opening: the 8 key bytes after the blank line.
    QByteArray body;
    QByteArray raw; // every byte of the request, header and body

    // The value of the first header of that name, without regard to case; "" when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// Reads one request of a connection from the bytes as they arrive, never
// holding more than the caps allow. Only GET, POST and DELETE are served:
// another method is MethodNotAllowed at the blank line, its body never
// awaited. A request naming "Host" twice is Ambiguous at the blank line, as
// its two names could be read either way.
//
// Malformed: a method that is not a token, no request line "METHOD target HTTP/x.y", a header
// line without a name and ":", a NUL or a CR or LF outside a CR LF pair in the
// header (refused as soon as it arrives), a header section longer than the
// header cap, a Content-Length that is not all digits, too large a number or
// repeated. A POST without Content-Length is LengthRequired and one above the
// body cap TooLarge, both at the blank line, before any body byte.
//
// A GET or DELETE carrying a Content-Length has its body taken too (bounded by
// the body cap like a POST), so those bytes are never mistaken for what comes
// after the request. A WebSocket opening (a GET whose "Connection" is exactly
// "Upgrade" with "Sec-WebSocket-Key1" or "Sec-WebSocket-Key2") ends 8 bytes
// after its blank line instead; one that also carries a Content-Length is
// malformed, as its end would be ambiguous.
class httpRequestReader
{
public:
    enum class Status {
        NeedMore,
        Complete,
        Malformed,
        LengthRequired,
        TooLarge,
        MethodNotAllowed,
        Ambiguous
    };

    explicit httpRequestReader(
        qsizetype headerCap = 64 * 1024, qsizetype bodyCap = 8 * 1024 * 1024);

    // Appends the bytes and reads on. Once the status is anything but NeedMore
    // further feeds keep it and add nothing to the request or to rest().
    Status feed(const QByteArray &bytes);
    Status status() const { return m_status; }
    // The blank line was read: what is awaited now is the body.
    bool headerRead() const { return m_headerEnd >= 0; }

    // Complete after Complete; method, target and headers also after
    // LengthRequired, TooLarge, MethodNotAllowed and Ambiguous.
    const httpRequest &request() const { return m_request; }
    // The bytes received after the complete request (frames after an opening).
    QByteArray rest() const;

    // What the reader keeps of the bytes fed to it.
    qsizetype bufferedBytes() const { return m_buffer.size(); }
    // Frees what was read, once the request was handled or refused; the
    // status stays.
    void discard();

private:
    Status parseHeader();
    Status awaitBody();

    const qsizetype m_headerCap;
    const qsizetype m_bodyCap;
    Status m_status = Status::NeedMore;
    QByteArray m_buffer;
    qsizetype m_headerEnd = -1; // offset of the first body byte once the blank line was read
    qsizetype m_bodyLength = 0;
    httpRequest m_request;
};
