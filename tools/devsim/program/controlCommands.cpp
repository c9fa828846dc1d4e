/*
 * Parses the control lines read from standard input and applies each one to the simulator it was
 * built with. execute trims a line, splits it on runs of whitespace and picks a handler by the
 * first word. Handlers that take free text get the whole trimmed line instead, so that text may
 * hold spaces. Each handler checks all of its arguments with number() or parseParam() before it
 * changes anything. It then sets fields of the simulator's state, changes the fault table, or asks
 * the simulator to send, and answers "ok" or an "error: " line.
 */
#include "program/controlCommands.h"

#include "device/deviceSimulator.h"
#include "device/notifications.h"

#include <QRegularExpression>

#include <algorithm>

namespace devsim {

namespace {

const QString kOk = QStringLiteral("ok");

QString error(const QString &reason)
{
    return QStringLiteral("error: ") + reason;
}

// Parses in base 0, so a 0x prefix selects hexadecimal, and accepts the result only if it lies
// within max.
bool number(const QString &text, quint32 &out, quint32 max = 0xFFFFFFFF)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 0);
    // A negative value passes this check and is stored as its two's complement, which is how the
    // signed kinds in parseParam get negatives: "s16:-2" gives 0xFFFFFFFE, and the cast turns it
    // back into -2.
    if (!ok || value < -0x80000000ll || (value >= 0 && quint64(value) > max))
        return false;
    // out is written only on success, so on failure the caller's starting value stays.
    out = quint32(value);
    return true;
}

// Turns one "kind:value" word into a Param. The value is everything after the first colon, so
// "text:a:b" carries "a:b", and "none" ignores any value. Each branch sets ok by its own check,
// and a kind that is not listed returns false.
bool parseParam(const QString &word, Param &param)
{
    const QString kind = word.section(QLatin1Char(':'), 0, 0);
    const QString value = word.section(QLatin1Char(':'), 1);
    quint32 n = 0;
    bool ok = true;
    if (kind == QLatin1String("none"))
        param = Param::none();
    else if (kind == QLatin1String("u8") && (ok = number(value, n, 0xFF)))
        param = Param::u8(quint8(n));
    else if (kind == QLatin1String("u16") && (ok = number(value, n, 0xFFFF)))
        param = Param::u16(quint16(n));
    else if (kind == QLatin1String("u32") && (ok = number(value, n)))
        param = Param::u32(n);
    else if (kind == QLatin1String("s8") && (ok = number(value, n)))
        param = Param::s8(qint8(n));
    else if (kind == QLatin1String("s16") && (ok = number(value, n)))
        param = Param::s16(qint16(n));
    else if (kind == QLatin1String("s32") && (ok = number(value, n)))
        param = Param::s32(qint32(n));
    else if (kind == QLatin1String("f32"))
        param = Param::f32(value.toFloat(&ok));
    else if (kind == QLatin1String("f64"))
        param = Param::f64(value.toDouble(&ok));
    else if (kind == QLatin1String("hex") && (ok = value.size() % 2 == 0))
        param = Param::bytes(QByteArray::fromHex(value.toLatin1()));
    else if (kind == QLatin1String("text"))
        param = Param::text(value);
    else
        return false;
    // Every listed kind reaches this line; false here means the value failed its check, as with
    // "u8:256", "f32:abc" or the odd-length "hex:abc".
    return ok;
}

} // namespace

QString ControlCommands::execute(const QString &line)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Runs of spaces or tabs count as one separator and blanks at either end are dropped, so "
    // drop  " is the command drop.
    const QStringList words = line.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return error(QStringLiteral("empty command"));
    const QString &name = words.first();
    if (name == QLatin1String("fault"))
        return fault(words);
    if (name == QLatin1String("fault-clear"))
        return faultClear(words);
    if (name == QLatin1String("notify"))
        return notify(words);
    // general, change-param and identity-text get the trimmed line rather than the words, so that
    // their last argument can hold spaces.
    if (name == QLatin1String("general"))
        return general(line.trimmed());
    if (name == QLatin1String("change-param"))
        return changeParam(line.trimmed());
    if (name == QLatin1String("meter"))
        return meter(words);
    // toggle writes straight into the named state field through the reference it is given.
    if (name == QLatin1String("meter-split"))
        return toggle(words, m_simulator.state().splitMeterDatagrams);
    if (name == QLatin1String("refuse-logon"))
        return toggle(words, m_simulator.state().refuseLogon);
    if (name == QLatin1String("identity-text"))
        return identityText(line.trimmed());
    if (name == QLatin1String("identify-scale"))
        return identifyScale(words);
    if (name == QLatin1String("lingering-meters"))
        return toggle(words, m_simulator.state().lingeringMeters);
    if (name == QLatin1String("scene-echo"))
        return toggle(words, m_simulator.state().sceneEcho);
    if (name == QLatin1String("gpi-voltage"))
        return gpiVoltage(words);
    if (name == QLatin1String("restart-time"))
        return restartTime(words);
    if (name == QLatin1String("drop")) {
        // drop and release take no arguments, and any extra words are ignored.
        m_simulator.dropLinks();
        return kOk;
    }
    if (name == QLatin1String("release")) {
        m_simulator.releaseHeld();
        return kOk;
    }
    // Matching is exact and case-sensitive, so "Drop" ends up here.
    return error(QStringLiteral("unknown command \"%1\"").arg(name));
}

QString ControlCommands::fault(const QStringList &words)
{
    quint32 category = 0, command = 0;
    Fault fault;
    if (words.size() < 4 || !number(words[1], category, 0xFFFF)
        || !number(words[2], command, 0xFFFF) || !Fault::kindFromName(words[3], fault.kind))
        return error(QStringLiteral("usage: fault <category> <command> <kind> [key=value ...]"));
    // Each option is key=value with a numeric value, parsed with no upper bound and then cast to
    // int. A later repeat of a key overrides an earlier one, so "nth=1 nth=3" leaves nth at 3. The
    // value is checked before the key, so "foo=x" reports a bad option rather than an unknown one.
    for (const QString &option : words.mid(4)) {
        const QString key = option.section(QLatin1Char('='), 0, 0);
        quint32 value = 0;
        if (!number(option.section(QLatin1Char('='), 1), value))
            return error(QStringLiteral("bad option \"%1\"").arg(option));
        if (key == QLatin1String("nth"))
            fault.nth = int(value);
        else if (key == QLatin1String("code"))
            fault.code = value;
        else if (key == QLatin1String("delay"))
            fault.delayMs = int(value);
        else if (key == QLatin1String("count"))
            fault.count = int(value);
        else if (key == QLatin1String("index"))
            fault.index = int(value);
        else if (key == QLatin1String("value"))
            fault.value = int(value);
        else if (key == QLatin1String("first-chunk"))
            fault.atFirstChunk = value != 0;
        else
            return error(QStringLiteral("unknown option \"%1\"").arg(key));
    }
    // Nothing is set until every option has parsed, so a bad option leaves the fault table as it
    // was.
    m_simulator.faults().set(quint16(category), quint16(command), fault);
    return kOk;
}

QString ControlCommands::faultClear(const QStringList &words)
{
    quint32 category = 0, command = 0;
    // A lone "fault-clear" empties the whole table; with arguments it needs exactly a category and
    // a command, so a line of two words fails.
    if (words.size() == 1) {
        m_simulator.faults().clearAll();
        return kOk;
    }
    if (words.size() != 3 || !number(words[1], category, 0xFFFF)
        || !number(words[2], command, 0xFFFF))
        return error(QStringLiteral("usage: fault-clear [<category> <command>]"));
    m_simulator.faults().clear(quint16(category), quint16(command));
    return kOk;
}

QString ControlCommands::notify(const QStringList &words)
{
    quint32 category = 0, command = 0;
    if (words.size() < 3 || !number(words[1], category, 0xFFFF)
        || !number(words[2], command, 0xFFFF))
        return error(QStringLiteral("usage: notify <category> <command> [param ...]"));
    // Parameters keep their order on the line, and the first bad one aborts before anything is
    // sent.
    ParamList params;
    for (const QString &word : words.mid(3)) {
        Param param;
        if (!parseParam(word, param))
            return error(QStringLiteral("bad parameter \"%1\"").arg(word));
        params << param;
    }
    // A false return from sendNotification is reported as no open link.
    return m_simulator.sendNotification(quint16(category), quint16(command), params)
        ? kOk
        : error(QStringLiteral("no link open"));
}

QString ControlCommands::general(const QString &line)
{
    // Sections are split on single spaces, not on tabs, and empty ones are skipped: "general 0x10
    // NAME=a b" gives command 0x10 and text "NAME=a b".
    const QString commandText = line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
    const QString text = line.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
    quint32 command = 0;
    if (text.isEmpty() || !number(commandText, command, 0xFFFF))
        return error(QStringLiteral("usage: general <command> <text>"));
    // The category is fixed at 0xF1, and notifications::generalString builds the parameters from
    // the text.
    return m_simulator.sendNotification(0xF1, quint16(command), notifications::generalString(text))
        ? kOk
        : error(QStringLiteral("no link open"));
}

QString ControlCommands::changeParam(const QString &line)
{
    ParamAddress address;
    quint32 type = 0;
    const QString addressText = line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
    const QString typeText = line.section(QLatin1Char(' '), 2, 2, QString::SectionSkipEmpty);
    const QString value = line.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty);
    // The type is bounded to 0 to 12; the value is the rest of the line, may be empty, and is left
    // to changeParameter to judge.
    if (!ParamAddress::fromText(addressText, address) || !number(typeText, type, 12))
        return error(QStringLiteral("usage: change-param <address> <type> <value>"));
    return m_simulator.changeParameter(address, int(type), value)
        ? kOk
        : error(QStringLiteral("value not taken or no link open"));
}

QString ControlCommands::meter(const QStringList &words)
{
    quint32 mem = 0, cpt = 0;
    // mem is bounded to 16 bits, while cpt is taken as a full 32-bit number.
    if (words.size() < 3 || !number(words[1], mem, 0xFFFF) || !number(words[2], cpt))
        return error(QStringLiteral("usage: meter <mem> <cpt> [<value>/<peak> ...]"));
    QList<MeterValue> values;
    for (const QString &pair : words.mid(3)) {
        quint32 value = 0, peak = 0;
        // Both halves are needed and each must fit in 16 bits: "100/200" gives value 100 and peak
        // 200, while "100" fails because its empty peak does not parse.
        if (!number(pair.section(QLatin1Char('/'), 0, 0), value, 0xFFFF)
            || !number(pair.section(QLatin1Char('/'), 1), peak, 0xFFFF))
            return error(QStringLiteral("bad meter \"%1\"").arg(pair));
        values.append({quint16(value), quint16(peak)});
    }
    // This runs only once every pair has parsed; a line with no pairs sets an empty list for that
    // mem and cpt.
    m_simulator.state().meters.set(quint16(mem), cpt, values);
    return kOk;
}

QString ControlCommands::identityText(const QString &line)
{
    const QString text = line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    // The key ends at the first '=', so "NAME=a=b" has the key NAME and keeps "a=b" in the stored
    // text.
    const QString key = text.section(QLatin1Char('='), 0, 0);
    if (key.isEmpty() || !text.contains(QLatin1Char('=')))
        return error(QStringLiteral("usage: identity-text <KEY>=<VALUE>"));
    QList<QByteArray> &texts = m_simulator.state().identityTexts;
    // The prefix includes the '=', so the key "AB" matches "AB=..." and not "ABC=...". Only the
    // first match is replaced, and with no match the text is appended.
    const QByteArray prefix = (key + QLatin1Char('=')).toUtf8();
    const auto it = std::find_if(texts.begin(), texts.end(),
        [&prefix](const QByteArray &existing) { return existing.startsWith(prefix); });
    if (it == texts.end())
        texts.append(text.toUtf8());
    else
        *it = text.toUtf8();
    return kOk;
}

QString ControlCommands::identifyScale(const QStringList &words)
{
    bool ok = false;
    const double scale = words.size() == 2 ? words[1].toDouble(&ok) : 0.0;
    // !(scale > 0.0) also fails for NaN, which is false in every comparison; a missing or extra
    // argument leaves ok false.
    if (!ok || !(scale > 0.0) || scale > 1000.0)
        return error(QStringLiteral("usage: identify-scale <factor above 0, at most 1000>"));
    m_simulator.state().identifyTimeScale = scale;
    return kOk;
}

QString ControlCommands::toggle(const QStringList &words, bool &flag)
{
    // Only the exact words on and off are accepted, and the usage line names whichever command
    // called in.
    if (words.size() != 2 || (words[1] != QLatin1String("on") && words[1] != QLatin1String("off")))
        return error(QStringLiteral("usage: %1 on|off").arg(words.first()));
    flag = words[1] == QLatin1String("on");
    return kOk;
}

QString ControlCommands::gpiVoltage(const QStringList &words)
{
    quint32 channel = 0;
    // number() lets a negative value through as its two's complement.
    if (words.size() != 3 || !number(words[1], channel, 0xFF) || channel > 0xFF)
        return error(QStringLiteral("usage: gpi-voltage <channel> <text>"));
    // The text is a single word, since the words were split on whitespace; a later call for the
    // same channel overwrites it.
    m_simulator.state().gpiVoltages[quint8(channel)] = words[2];
    return kOk;
}

QString ControlCommands::restartTime(const QStringList &words)
{
    quint32 ms = 0;
    // The second test rejects negatives, which number() returns above 0x7FFFFFFF, so the int cast
    // below is never negative.
    if (words.size() != 2 || !number(words[1], ms, 0x7FFFFFFF) || ms > 0x7FFFFFFF)
        return error(QStringLiteral("usage: restart-time <ms>"));
    m_simulator.state().restartMs = int(ms);
    return kOk;
}

} // namespace devsim
