// The page's texts of levels, small settings, the audio player, GPI outputs
// and labels, as the model keeps them; comparing values.

#include "pageValues.h"

#include "fileHelpers.h"
#include "mapGetters.h"
#include "stringHelpers.h"

#include <QMetaType>
#include <QTime>

#include <cmath>

namespace {

// The audio player of an attached I/O unit and its start/stop parameter.
constexpr quint32 playerMemory = 512;
// Written, together with playerMemory, into every player item built below.
constexpr quint32 playerComponent = 50003;
constexpr quint16 playerStartStop = 5;

// The entity text used for double quotes in both directions by escapeQuot and unescapeQuot.
const QString quot = QStringLiteral("&quot;");

// "unit", "min" and "max" of a UI parameter; false when one is missing or a
// range end is no number.
bool levelRange(const QVariantMap &uiPrm, QString &unit, float &min, float &max)
{
    // Evaluated left to right and stops at the first missing key, so min can be written even when
    // max is missing.
    return getMapString(unit, uiPrm, "unit") && getMapFloat(min, uiPrm, "min")
        && getMapFloat(max, uiPrm, "max");
}

// One decimal digit out of `allowed` ("012" or "01").
bool digitOf(const QString &text, const char *allowed, quint32 &value)
{
    // Exactly one character is allowed. With allowed "01", "1" gives 1, while "2" or "10" fails
    // and leaves value unwritten.
    if (text.size() != 1 || !QByteArray(allowed).contains(char(text.at(0).unicode())))
        return false;
    value = quint32(text.at(0).unicode() - '0');
    return true;
}

// The pages and the model number the GPI output codes in mirror order.
bool mirrorCodes(const QString &codes, QChar from, QChar to, QString &out)
{
    if (codes.isEmpty())
        return false;
    QStringList mirrored;
    bool valid = true;
    // Empty items are skipped, so "0,,2" counts as two codes and gives "2/0".
    for (const QString &item : codes.split(from)) {
        if (item.isEmpty())
            continue;
        const int code = item.toInt(nullptr, 10); // no number counts as 0
        if (code < 0 || code > 2)
            valid = false;
        else
            mirrored << QString::number(2 - code);
    }
    // Any code outside 0..2 fails the whole list and leaves out unwritten. A list made only of
    // separators gives the empty text and true.
    if (!valid)
        return false;
    out = mirrored.join(to);
    return true;
}

// A display text with unit into `factor` times its number, clamped to the
// range ("inf" at either end).
bool readScaled(const QVariantMap &uiPrm, const QString &text, float factor, float &value)
{
    QString unit;
    float min = 0;
    float max = 0;
    if (!levelRange(uiPrm, unit, min, max))
        return false;
    if (text.contains(QLatin1String("inf"))) {
        // A text holding "inf" and any '-' takes the minimum, and any other "inf" text takes the
        // maximum.
        value = text.contains(QLatin1Char('-')) ? min : max;
        return true;
    }
    QString number = text;
    if (!unit.isEmpty())
        number.remove(unit);
    bool ok = false;
    const float read = number.toFloat(&ok);
    // "nan" reads as a number; it must not reach the model through the clamp.
    if (!ok || !std::isfinite(read)) {
        value = 0;
        return false;
    }
    const float scaled = read * factor;
    // Clamped to the range, so a value beyond either end stores that end, and no error is
    // reported.
    value = scaled > max ? max : scaled < min ? min : scaled;
    return true;
}

bool showScaled(const QVariantMap &uiPrm, float value, float factor, QString &text)
{
    QString unit;
    float min = 0;
    float max = 0;
    if (!levelRange(uiPrm, unit, min, max))
        return false;
    // The comparison is exact, so only the exact minimum shows as "-inf" followed directly by the
    // unit.
    if (value == min) {
        text = QStringLiteral("-%1%2").arg(QStringLiteral("inf"), unit);
        return true;
    }
    // For example, -600 with factor 100 shows as "-6" plus the unit. Six significant digits are
    // kept, with trailing zeros dropped.
    const float shown = value / factor;
    text = QString::number(double(shown), 'g', 6) + unit;
    return true;
}

} // namespace

bool pageValues::textToValue(const QVariantMap &uiPrm, const QString &text, float &value)
{
    return readScaled(uiPrm, text, 100.0f, value);
}

bool pageValues::valueToText(const QVariantMap &uiPrm, float value, QString &text)
{
    return showScaled(uiPrm, value, 100.0f, text);
}

bool pageValues::textToPlainValue(const QVariantMap &uiPrm, const QString &text, float &value)
{
    return readScaled(uiPrm, text, 1.0f, value);
}

bool pageValues::plainValueToText(const QVariantMap &uiPrm, float value, QString &text)
{
    return showScaled(uiPrm, value, 1.0f, text);
}

bool pageValues::textToBool(const QString &text, bool &value)
{
    quint32 digit = 0;
    if (!digitOf(text, "01", digit))
        return false;
    value = digit == 1;
    return true;
}

bool pageValues::boolToText(quint8 value, QString &text)
{
    // Only 0 and 1 are valid; any other value leaves text unwritten.
    if (value > 1)
        return false;
    text = QString::number(value);
    return true;
}

bool pageValues::playToText(quint32 play, QString &text)
{
    // Play modes 0..2 are valid; any other value leaves text unwritten.
    if (play > 2)
        return false;
    text = QString::number(play);
    return true;
}

bool pageValues::textToPlay(const QString &text, quint32 &play)
{
    return digitOf(text, "012", play);
}

bool pageValues::textToStartMode(const QString &text, quint32 &startMode)
{
    return digitOf(text, "01", startMode);
}

bool pageValues::sceneNoToText(const QVariantMap &map, QString &text)
{
    quint32 number = 0;
    if (!getMapUInt(number, map, "scnNo"))
        return false;
    // Other numbers are written in decimal with no range check.
    text = number == 255 ? QString() : QString::number(number);
    return true;
}

bool pageValues::mp3KeysToText(const QVariantMap &item, QString &text)
{
    bool selected = false;
    getMapBool(selected, item, "mp3_startStop");
    // An item that is not selected returns true and leaves text as it was, without clearing it.
    if (!selected)
        return true;
    quint32 play = 0;
    quint32 startMode = 0;
    const bool hasPlay = item.contains(QStringLiteral("mp3_play"));
    const bool hasStart = item.contains(QStringLiteral("mp3_startMode"));
    getMapUInt(play, item, "mp3_play");
    getMapUInt(startMode, item, "mp3_startMode");
    // The full form needs both modes. Otherwise the text has an empty path, and a missing mode
    // shows as 0.
    if (hasPlay && hasStart)
        return mp3ValuesToText(item, play, startMode, text);
    text = QStringLiteral("|%1|%2").arg(play).arg(startMode);
    return true;
}

bool pageValues::mp3ValuesToText(
    const QVariantMap &item, quint32 play, quint32 startMode, QString &text)
{
    QString folder = item.value(QStringLiteral("mp3_folder")).toString();
    const QString name = item.value(QStringLiteral("mp3_name")).toString();
    // Backslashes are removed everywhere in the folder. For example, folder "\music" and name
    // "a.mp3" give "music/a.mp3", and an empty folder gives just the name.
    folder.remove(QLatin1Char('\\'));
    QString path = folder;
    if (folder.isEmpty())
        path = name;
    else if (!name.isEmpty())
        path = folder + QLatin1Char('/') + name;
    QString playText;
    // A play value above 2 leaves playText empty, because playToText then writes nothing.
    playToText(play, playText);
    const QString startText = startMode <= 1 ? QString::number(startMode) : QString();
    text = QStringList{path, playText, startText}.join(QLatin1Char('|'));
    return true;
}

bool pageValues::textToMp3Keys(const QString &text, QVariantMap &item)
{
    if (text.isEmpty()) {
        item.insert(QStringLiteral("mp3_name"), QString());
        item.insert(QStringLiteral("mp3_folder"), QString());
        item.insert(QStringLiteral("mp3_play"), QStringLiteral("0"));
        item.insert(QStringLiteral("mp3_startMode"), QStringLiteral("0"));
        item.insert(QStringLiteral("mp3_startStop"), false);
        return true;
    }
    const QStringList fields = text.split(QLatin1Char('|'));
    // Needs exactly three fields, so "a|1" and "a|1|0|x" both fail.
    if (fields.size() != 3)
        return false;
    QString folder;
    QString file;
    splitFolderAndFileName(fields.at(0), folder, file);
    // oneShot is true whenever the split gave a file name, that is, when a single song is
    // selected.
    const bool oneShot = !file.isEmpty();
    item.insert(QStringLiteral("mp3_name"), file);
    // A backslash is put in front of the folder, the reverse of the removal in mp3ValuesToText.
    item.insert(QStringLiteral("mp3_folder"), QLatin1Char('\\') + folder);

    quint32 play = 0;
    quint32 startMode = 0;
    // A failure here returns after the name and folder keys have been written.
    if (!textToPlay(fields.at(1), play) || !textToStartMode(fields.at(2), startMode))
        return false;
    item.insert(QStringLiteral("mp3_play"), play);
    item.insert(QStringLiteral("mp3_startMode"), startMode);
    item.insert(QStringLiteral("mp3_startStop"), true);
    item.insert(QStringLiteral("mp3_oneShot"), oneShot);
    return true;
}

bool pageValues::setSdPlayPrm(const QVariantMap &attributes, QVariantMap &item)
{
    item.insert(QStringLiteral("mem"), playerMemory);
    item.insert(QStringLiteral("cpt"), playerComponent);
    return textToMp3Keys(attributes.value(QStringLiteral("prm")).toString(), item);
}

bool pageValues::setSdPausePrm(const QVariantMap &, QVariantMap &item)
{
    item.insert(QStringLiteral("mem"), playerMemory);
    item.insert(QStringLiteral("cpt"), playerComponent);
    item.insert(QStringLiteral("elm"), QVariant::fromValue(quint16(0)));
    item.insert(QStringLiteral("xPos"), QVariant::fromValue(quint16(0)));
    item.insert(QStringLiteral("yPos"), QVariant::fromValue(quint16(0)));
    item.insert(QStringLiteral("prmNo"), QVariant::fromValue(playerStartStop));
    item.insert(QStringLiteral("index"), quint32(0));
    item.insert(QStringLiteral("val"), 0); // stopped
    return true;
}

bool pageValues::gpiOutsToModel(const QString &codes, QString &model)
{
    return mirrorCodes(codes, QLatin1Char(','), QLatin1Char('/'), model);
}

bool pageValues::gpiOutsToUi(const QString &codes, QString &page)
{
    return mirrorCodes(codes, QLatin1Char('/'), QLatin1Char(','), page);
}

QString pageValues::truncateLabel(const QString &label, int limit)
{
    // A limit of zero or less returns the label unchanged.
    return limit <= 0 ? label : cutText(label, limit);
}

QString pageValues::escapeQuot(const QString &text)
{
    // Works on a copy, so the argument is left unchanged.
    return QString(text).replace(QLatin1Char('"'), quot);
}

QString pageValues::unescapeQuot(const QString &text)
{
    return QString(text).replace(quot, QStringLiteral("\""));
}

QString pageValues::escapeBackslash(const QString &text)
{
    return QString(text).replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

QString pageValues::escapeText(const QString &text)
{
    return escapeBackslash(escapeQuot(text));
}

bool pageValues::sameValue(const QVariant &a, const QVariant &b)
{
    // The type of b alone decides the comparison. An invalid b (UnknownType) is compared as text,
    // so it equals an a that converts to the empty string.
    switch (b.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
        return a.toString() == b.toString();
    case QMetaType::Bool:
        return a.toBool() == b.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return a.toInt() == b.toInt();
    case QMetaType::Long: // 64 bits on this platform: compared whole
        return a.toLongLong() == b.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return a.toUInt() == b.toUInt();
    case QMetaType::ULong:
        return a.toULongLong() == b.toULongLong();
    case QMetaType::Double:
        // An exact comparison, so a NaN is never the same as anything, itself included.
        return a.toDouble() == b.toDouble();
    case QMetaType::Float:
        return a.toFloat() == b.toFloat();
    case QMetaType::QTime:
        return a.toTime() == b.toTime();
    default:
        return false;
    }
}

bool pageValues::differs(const QVariantMap &a, const QVariantMap &b)
{
    // Keys found in only one map are ignored, so an empty a, or maps sharing no key, never differ.
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other != b.cend() && !sameValue(it.value(), other.value()))
            return true;
    }
    return false;
}
