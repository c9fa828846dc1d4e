#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The pages' texts and keys for what the model holds, and back: assignment
// names and channels, parameter addresses, levels, small settings, the audio
// player's selection, GPI output codes and labels. Free of any handler, so
// every page handler, and whatever helps it, converts the same way.
namespace pageValues {

// Assignment type names and channels to page keys ("inputOn3",
// "priorityLevel11"). The key is written also when the name is unknown
// (with no prefix), which is then the false result.
bool switchNameToKey(const QString &name, const QString &channel, QString &key);
bool levelNameToKey(const QString &name, const QString &channel, QString &key);
// Page keys back to type names and channels; nothing written on false. A
// send key gives only its send number as the channel (the send forms
// below name its type).
bool keyToSwitchName(const QString &key, QString &name, QString &channel);
bool keyToLevelName(const QString &key, QString &name, QString &channel);
// A send's type and sending channel come from the x position of `prm`;
// the sending channel is always written.
bool keyToSendSwitchName(
    const QString &key, const QVariantMap &prm, QString &name, QString &channel, QString &sendNo);
bool keyToSendLevelName(
    const QString &key, const QVariantMap &prm, QString &name, QString &channel, QString &sendNo);
// Mix channels 0..15: the first mix 0..7, the second 8..15 (as 0..7).
bool priorityMixName(const QString &channel, QString &name, QString &mixChannel);
// Kind 0 an input channel (x = n), kind 1 an effect return (x = 2n + 22).
void xPosToSendChannel(const QVariantMap &prm, int &kind, QString &channel);
// Puts the sending channel's x position where the UI parameter's address
// has "Prm1"; false, `uiPrm` unchanged, when the channel is no number.
bool fillPrmAddress(int kind, const QString &channel, QVariantMap &uiPrm);

// A seven-field address ("mem/cpt/elm/x/y/prmNo/index") into the address
// keys as texts; false, map unchanged, for any other field count. The
// query form also asks for the model's own value ("flags" 16).
bool addressToPrm(const QVariantMap &uiPrm, QVariantMap &prm);
bool addressToPrmQuery(const QString &address, QVariantMap &prm);

// Levels in hundredths of the UI parameter's unit <-> display text
// ("-inf dB" at the minimum). False without "unit", "min" and "max"; a
// text that is no finite number fails, writing 0.
bool textToValue(const QVariantMap &uiPrm, const QString &text, float &value);
bool valueToText(const QVariantMap &uiPrm, float value, QString &text);
// The same for plain values (no factor 100), as GPI switch thresholds are.
bool textToPlainValue(const QVariantMap &uiPrm, const QString &text, float &value);
bool plainValueToText(const QVariantMap &uiPrm, float value, QString &text);

bool textToBool(const QString &text, bool &value);
bool boolToText(quint8 value, QString &text);
bool playToText(quint32 play, QString &text);
bool textToPlay(const QString &text, quint32 &play);
bool textToStartMode(const QString &text, quint32 &startMode);
// "scnNo" as text; the empty text for 255 (no preset).
bool sceneNoToText(const QVariantMap &map, QString &text);

// The audio player's song selection <-> "path|play|start" page text.
bool mp3KeysToText(const QVariantMap &item, QString &text);
bool mp3ValuesToText(const QVariantMap &item, quint32 play, quint32 startMode, QString &text);
// The path keys are written before the modes are checked, so a bad mode
// leaves them written; the empty text clears the selection.
bool textToMp3Keys(const QString &text, QVariantMap &item);
bool setSdPlayPrm(const QVariantMap &attributes, QVariantMap &item);
bool setSdPausePrm(const QVariantMap &attributes, QVariantMap &item);

// GPI output codes, page "0,1,2" <-> model "2/1/0" (each code mirrored);
// the output is written only when every code is 0, 1 or 2.
bool gpiOutsToModel(const QString &codes, QString &model);
bool gpiOutsToUi(const QString &codes, QString &page);

// The longest leading part whose UTF-8 is shorter than `limit` bytes.
QString truncateLabel(const QString &label, int limit);
QString escapeQuot(const QString &text);
QString unescapeQuot(const QString &text);
QString escapeBackslash(const QString &text);
// Quotes, then backslashes. Replies take labels through jsonLabel instead,
// which escapes for JSON once.
QString escapeText(const QString &text);

// Equal under the type of `b`; types it does not know are never the same.
bool sameValue(const QVariant &a, const QVariant &b);
// Whether a key of `a` that `b` also holds has another value there.
bool differs(const QVariantMap &a, const QVariantMap &b);

} // namespace pageValues
