#pragma once

#include "pageConnection.h"

// Silence on a page without a sleep: "get_edit_mark" is answered at once by
// every view server, whatever its project and device, so when it is sent
// behind a request and its answer is the first frame back, nothing the server
// was to send ahead of it went out.
inline bool quietBehindMarker(pageclient::pageConnection &page)
{
    return page.quietBefore(QStringLiteral(R"(<cmd cmd="get_edit_mark"/>)"),
        QStringLiteral(R"("cmd":"get_edit_mark_reply")"));
}

// How long a test waits for the answer to a request: a frame at the page
// server's cap takes seconds to parse under the sanitizers on a loaded
// machine. A request answered sooner returns at once.
constexpr int pageAnswerWaitMs = 60000;
