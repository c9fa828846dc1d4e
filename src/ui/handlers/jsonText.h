#pragma once

#include <QString>
#include <QStringList>

// Replies to the pages are JSON texts built from fixed templates whose
// placeholders %1, %2, ... stand inside quotes (a text) or alone (a fragment
// the handler built: members, array contents, an object). Every text passes
// jsonEscape on its way in, so a quote, backslash or control character from
// the model or the page can never break the reply.

// The inside of a JSON string: quote and backslash escaped, control characters
// as \u00XX.
QString jsonEscape(const QString &text);

// A label for the pages: a double quote becomes "&quot;" (the pages turn it
// back), then jsonEscape, which doubles backslashes. An "&quot;" already in the
// label stays as it is.
QString jsonLabel(const QString &label);

// The longest reply a command sends a page unless it names its own cap, in
// UTF-8 bytes with the frame's start and end bytes: as long as the longest
// frame a page may send.
constexpr qsizetype pageReplyCap = 1024 * 1024;
// Whether the reply's frame, its start and end bytes included, is at most
// `cap` bytes long. No reply may pass the page server's output cap.
bool fitsAPageFrame(const QString &reply, qint64 cap = pageReplyCap);

// Array contents: the elements joined by ",", no comma after the last.
QString jsonArrayItems(const QStringList &elements);

// Fills a template's placeholders in one pass, in ascending order, leaving the
// template's member order and blanks as they are; text inserted is never
// searched for placeholders again.
//   jsonReply(R"({"cmd":"x_reply", "guid":"%1", "list":[%2]})")
//       .text(devUID).raw(jsonArrayItems(entries)).toString()
class jsonReply
{
public:
    explicit jsonReply(const QString &templateText);

    jsonReply &text(const QString &value); // escaped with jsonEscape
    jsonReply &label(const QString &value); // escaped with jsonLabel
    jsonReply &raw(const QString &fragment); // inserted as it is

    // A placeholder without a value stays in the text and is reported on the
    // debug output, as is a value without a placeholder.
    QString toString() const;

private:
    QString templateText;
    QStringList values;
};
