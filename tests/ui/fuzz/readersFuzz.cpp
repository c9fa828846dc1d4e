#include "httpRequestReader.h"
#include "webSocketFrameReader.h"
#include "webSocketHandshake.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Small caps, so that short inputs reach them.
constexpr qsizetype headerCap = 1024;
constexpr qsizetype bodyCap = 512;
constexpr qsizetype frameCap = 128;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A connection's life: the request read as it arrives; after a complete one
// its reply is built and what follows goes to the frame reader, as after an
// opening. When no request completes, the bytes go to the frame reader alone.
void readConnection(const QByteArray &input, qsizetype step)
{
    httpRequestReader reader(headerCap, bodyCap);
    QByteArray fed;
    qsizetype at = 0;
    httpRequestReader::Status status = httpRequestReader::Status::NeedMore;
    while (at < input.size() && status == httpRequestReader::Status::NeedMore) {
        const QByteArray piece = input.mid(at, step);
        status = reader.feed(piece);
        fed += piece;
        at += piece.size();
    }
    // Once decided, the reader stays so.
    require(status == httpRequestReader::Status::NeedMore || reader.feed("x") == status);

    QByteArray frames = input;
    if (status == httpRequestReader::Status::Complete) {
        const httpRequest &request = reader.request();
        require(request.raw + reader.rest() == fed);
        require(request.raw.endsWith(request.body) && request.body.size() <= bodyCap);
        require(request.raw.size() - request.body.size() <= headerCap);
        volatile qsizetype sink = webSocketHandshake::replyHandshake(request).size()
            + webSocketHandshake::pageKey(request.target).size();
        (void)sink;
        frames = reader.rest() + input.mid(at);
    }

    webSocketFrameReader frameReader(frameCap);
    QStringList messages;
    for (qsizetype from = 0; from < frames.size(); from += step) {
        if (!frameReader.feed(frames.mid(from, step), messages))
            break;
    }
    require(messages.size() <= frames.count('\xFF'));
}

} // namespace

// The first byte sets the read size, so requests and frames are cut at every
// kind of place.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Every refused input would print its line; the fuzzer runs millions.
    static const bool quiet = (QLoggingCategory::setFilterRules("qad.ui.debug=false"), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const qsizetype step = 1 + data[0] * 7;
    readConnection(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), step);
    return 0;
}
