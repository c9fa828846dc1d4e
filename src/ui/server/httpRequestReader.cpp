/*
 * Reads one HTTP request step by step as its bytes arrive. feed appends each chunk to one buffer
 * and checks only the new header bytes for forbidden bytes and for the blank line, with the header
 * cap applied to every partial header. At the blank line, parseHeader reads the request line and
 * the fields and picks the body length: the Content-Length, 8 bytes for a WebSocket opening, or
 * none. awaitBody then waits for that many bytes. Any status other than NeedMore sticks, rest
 * gives the bytes after a Complete request, and discard frees the buffer while the status and
 * offsets stay.
 */
#include "httpRequestReader.h"

#include "logging.h"

#include <limits>

namespace {

const QByteArray headerEndMark("\r\n\r\n");

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        // Casting to unsigned char catches every byte from 0x7F up whatever the signedness of
        // char; a signed high byte is also caught by c <= ' '.
        if (c <= ' ' || c == ':' || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    }
    return true;
}

bool isVersion(const QByteArray &text)
{
    // "HTTP/" digits "." digits
    if (!text.startsWith("HTTP/"))
        return false;
    const QByteArray number = text.mid(5);
    const qsizetype dot = number.indexOf('.');
    // A dot of -1 (none) or 0 (no major digits) fails, and so does a trailing dot; "HTTP/1.1"
    // gives number "1.1" with dot 1, while a second dot fails the digit loop.
    if (dot <= 0 || dot == number.size() - 1)
        return false;
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (i != dot && (number[i] < '0' || number[i] > '9'))
            return false;
    }
    return true;
}

// All digits and within qsizetype; false otherwise.
bool parseLength(const QByteArray &text, qsizetype &length)
{
    if (text.isEmpty())
        return false;
    qsizetype value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Tests that value * 10 + digit stays within max before computing it, so the
        // multiplication itself never overflows.
        if (value > (std::numeric_limits<qsizetype>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    length = value;
    return true;
}

// A header line ends with CR LF; a CR or LF standing alone, or a NUL, is never
// part of a request, so it can be refused as soon as it arrives.
bool hasForbiddenByte(const QByteArray &buffer, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const char c = buffer[i];
        if (c == '\0')
            return true;
        // At i == 0 a LF has no CR before it at all.
        if (c == '\n' && (i == 0 || buffer[i - 1] != '\r'))
            return true;
        // A CR that is the last byte scanned is not judged yet; the next feed starts its scan on
        // it.
        if (c == '\r' && i + 1 < to && buffer[i + 1] != '\n')
            return true;
    }
    return false;
}

} // namespace

// The first matching field wins when a name repeats.
QByteArray httpRequest::header(const QByteArray &name) const
{
    for (const auto &field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return QByteArray("");
}

bool httpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

httpRequestReader::httpRequestReader(qsizetype headerCap, qsizetype bodyCap)
    : m_headerCap(headerCap)
    , m_bodyCap(bodyCap)
{ }

httpRequestReader::Status httpRequestReader::feed(const QByteArray &bytes)
{
    if (m_status != Status::NeedMore)
        return m_status;
    if (m_headerEnd >= 0) {
        m_buffer.append(bytes);
        return m_status = awaitBody();
    }
    // A CR at the end of the earlier bytes is judged by the byte after it.
    const qsizetype scanFrom = qMax<qsizetype>(0, m_buffer.size() - 1);
    m_buffer.append(bytes);
    // The search starts three bytes before the new bytes, so a mark split across feeds is still
    // found: a buffer of 100 bytes ending "\r\n\r" is searched from 97.
    const qsizetype mark = m_buffer.indexOf(headerEndMark, qMax<qsizetype>(0, scanFrom - 2));
    // Without the mark the whole buffer counts as header, so the cap also bounds a header still
    // arriving; with it, body bytes in the same chunk are neither counted nor scanned.
    const qsizetype headerSize = mark < 0 ? m_buffer.size() : mark + headerEndMark.size();
    if (hasForbiddenByte(m_buffer, scanFrom, headerSize)) {
        qCDebug(lcUi) << "httpRequestReader::feed() NUL or stray line break in the header";
        return m_status = Status::Malformed;
    }
    if (headerSize > m_headerCap) {
        qCDebug(lcUi) << "httpRequestReader::feed() header longer than" << m_headerCap << "bytes";
        return m_status = Status::Malformed;
    }
    if (mark < 0)
        return m_status;
    // Set before parsing, so every later feed goes straight to awaitBody.
    m_headerEnd = headerSize;
    m_status = parseHeader();
    if (m_status == Status::NeedMore)
        m_status = awaitBody();
    return m_status;
}

httpRequestReader::Status httpRequestReader::parseHeader()
{
    m_request.raw = m_buffer.left(m_headerEnd);
    const QList<QByteArray> lines = m_buffer.left(m_headerEnd - headerEndMark.size()).split('\n');
    // Every line but the last still ends with its CR.
    const auto line
        = [&lines](qsizetype i) { return i + 1 < lines.size() ? lines[i].chopped(1) : lines[i]; };

    // Splitting on single spaces makes a doubled space yield more than three parts, which is
    // Malformed.
    const QList<QByteArray> requestLine = line(0).split(' ');
    if (requestLine.size() != 3 || requestLine[1].isEmpty() || !isVersion(requestLine[2])) {
        qCDebug(lcUi) << "httpRequestReader::parseHeader() no request line";
        return Status::Malformed;
    }
    if (!isToken(requestLine[0])) {
        qCDebug(lcUi) << "httpRequestReader::parseHeader() method is not a token";
        return Status::Malformed;
    }
    m_request.method = requestLine[0];
    m_request.target = requestLine[1];

    bool hasLength = false;
    bool hasHost = false;
    bool hostRepeated = false;
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray text = line(i);
        const qsizetype colon = text.indexOf(':');
        const QByteArray name = text.left(colon);
        // A space before the colon puts a blank in the name, which fails isToken.
        if (colon < 0 || !isToken(name)) {
            qCDebug(lcUi) << "httpRequestReader::parseHeader() header line without a name";
            return Status::Malformed;
        }
        const QByteArray value = text.mid(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // A repeated Content-Length is refused even when both values agree.
            if (hasLength || !parseLength(value, length)) {
                qCDebug(lcUi) << "httpRequestReader::parseHeader() bad or repeated Content-Length";
                return Status::Malformed;
            }
            hasLength = true;
        }
        if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            // Stays true once a second Host was seen, whatever follows.
            hostRepeated = hasHost;
            hasHost = true;
        }
        m_request.headers.append({name, value});
    }

    // Checked only after every line parsed, so a malformed line outranks an unserved method.
    if (m_request.method != "GET" && m_request.method != "POST" && m_request.method != "DELETE") {
        qCDebug(lcUi) << "httpRequestReader::parseHeader() method not served:"
                      << m_request.method.left(32);
        return Status::MethodNotAllowed;
    }
    if (hostRepeated) {
        qCDebug(lcUi) << "httpRequestReader::parseHeader() Host repeated";
        return Status::Ambiguous;
    }

    // Connection must equal "Upgrade" exactly, case included, after trimming.
    const bool opening = m_request.method == "GET" && m_request.header("Connection") == "Upgrade"
        && (m_request.hasHeader("Sec-WebSocket-Key1") || m_request.hasHeader("Sec-WebSocket-Key2"));
    if (opening) {
        if (hasLength) {
            qCDebug(lcUi) << "httpRequestReader::parseHeader() opening with a Content-Length";
            return Status::Malformed;
        }
        m_bodyLength = 8;
        return Status::NeedMore;
    }
    if (!hasLength)
        return m_request.method == "POST" ? Status::LengthRequired : Status::NeedMore;
    if (length > m_bodyCap) {
        qCDebug(lcUi) << "httpRequestReader::parseHeader() body of" << length << "bytes refused";
        return Status::TooLarge;
    }
    m_bodyLength = length;
    return Status::NeedMore;
}

httpRequestReader::Status httpRequestReader::awaitBody()
{
    // With m_headerEnd 120 and m_bodyLength 10, a buffer of 125 bytes waits; at 135 the body is
    // bytes 120 to 129 and rest starts at 130.
    if (m_buffer.size() - m_headerEnd < m_bodyLength)
        return Status::NeedMore;
    m_request.body = m_buffer.mid(m_headerEnd, m_bodyLength);
    // raw is taken again so that it includes the body.
    m_request.raw = m_buffer.left(m_headerEnd + m_bodyLength);
    return Status::Complete;
}

QByteArray httpRequestReader::rest() const
{
    if (m_status != Status::Complete)
        return {};
    return m_buffer.mid(m_headerEnd + m_bodyLength);
}

void httpRequestReader::discard()
{
    // Assigning a fresh array frees its memory; m_status, m_headerEnd and m_bodyLength stay, so
    // feed keeps returning the same status.
    m_buffer = QByteArray();
    m_request = httpRequest();
}
