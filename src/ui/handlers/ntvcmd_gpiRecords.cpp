// One GPI channel's record between the model's value map and the page's
// texts, with the small code tables and the threshold texts.

#include "ntvcmd_gpi.h"

#include "jsonText.h"
#include "mapGetters.h"
#include "pageValues.h"
#include "stringHelpers.h"

#include <array>

namespace {

// Filled by recordObject, which puts field i of the list into placeholder i+1. Upper comes before
// lower, so callers pass upper as the sixth field and lower as the seventh, as inputToJson does.
const QString inputTemplate = QStringLiteral(
    R"({"f":"%1", "target":"%2", "type":"%3", "prm":"%4", "prm2":"%5", "upper":"%6", "lower":"%7", "terminal":"%8"})");
// Same order as the input template up to "prm2", then "threshold", "direction" and "terminal" as
// the sixth to eighth fields.
const QString outputTemplate = QStringLiteral(
    R"({"f":"%1", "target":"%2", "type":"%3", "prm":"%4", "prm2":"%5", "threshold":"%6", "direction":"%7", "terminal":"%8"})");

// The audio player's start/stop parameter, which the SD forms address.
constexpr quint32 playerMemory = 512;
constexpr quint32 playerComponent = 50003;
// Only insertPlayerAddress sets "prmNo". The song form of inputFromPage sets just "mem" and "cpt"
// and leaves the rest to textToMp3Keys.
constexpr quint16 playerStartStop = 5;

// Page text i stands for code table[i].
const std::array<quint16, 6> inputTerminals{0, 1, 4, 5, 2, 3};
const std::array<quint16, 4> outputTerminals{0, 1, 2, 3};
const std::array<quint16, 2> directions{0, 1};

// The texts come from the page and the codes come from the model. For inputTerminals, text "3"
// gives code 5 and text "2" gives code 4. For outputTerminals and directions, text and code are
// equal.
template <size_t N>
bool textToCode(const std::array<quint16, N> &table, const QString &text, quint16 &code)
{
    // Accepts only the exact decimal texts "0" to "N-1". A text such as "01", " 1" or "6" for a
    // six-entry table matches nothing, returns false and leaves `code` unchanged.
    for (size_t i = 0; i < N; ++i) {
        if (text == QString::number(i)) {
            code = table[i];
            return true;
        }
    }
    // On failure callers keep the code they started with, which is 0 in every caller here.
    return false;
}

// Reverse lookup of textToCode. With inputTerminals, a stored "gpiTerminal" of 2 is found at index
// 4 and becomes "4".
template <size_t N>
bool codeToText(
    const std::array<quint16, N> &table, const QVariantMap &record, const char *key, QString &text)
{
    quint16 code = 0;
    // A missing or unreadable key returns false before the table is searched, and `text` keeps its
    // previous value.
    if (!getMapUShort(code, record, key))
        return false;
    for (size_t i = 0; i < N; ++i) {
        if (table[i] == code) {
            text = QString::number(i);
            return true;
        }
    }
    // A code absent from the table also leaves `text` as it was. Callers that ignore the result
    // therefore print an empty terminal or direction.
    return false;
}

// Always fills all eight placeholders. fields.value(i) yields an empty string past the end of the
// list, so inputObject({"0"}) produces an object whose other seven fields are empty.
QString recordObject(const QString &templateText, const QStringList &fields)
{
    jsonReply reply(templateText);
    for (int i = 0; i < 8; ++i)
        reply.text(fields.value(i));
    return reply.toString();
}

// Returns an empty text when the key is absent. The getter's result is deliberately not checked.
QString textOf(const QVariantMap &record, const char *key)
{
    QString text;
    getMapString(text, record, key);
    return text;
}

// The form code of a page record; false when "f" is no number.
bool formOf(const gpiPageRecord &page, quint32 &form)
{
    return readDecimalNumber(page.value(QStringLiteral("f")), form);
}

// Inputs pass 1 and 7 and outputs pass 1 and 5: the plain level form and the send level form of
// each kind. A non-numeric "f" counts as not a level form.
bool isLevelForm(const gpiPageRecord &page, quint32 first, quint32 send)
{
    quint32 form = 0;
    return formOf(page, form) && (form == first || form == send);
}

// QMap insertion replaces keys already present, so these seven fields overwrite any earlier
// address in the record.
void insertPlayerAddress(QVariantMap &record)
{
    record.insert({{QStringLiteral("mem"), playerMemory}, {QStringLiteral("cpt"), playerComponent},
        {QStringLiteral("elm"), 0}, {QStringLiteral("xPos"), 0}, {QStringLiteral("yPos"), 0},
        {QStringLiteral("prmNo"), playerStartStop}, {QStringLiteral("index"), quint32(0)}});
}

} // namespace

QString ntvcmd_gpi::inputObject(const QStringList &fields)
{
    return recordObject(inputTemplate, fields);
}

QString ntvcmd_gpi::outputObject(const QStringList &fields)
{
    return recordObject(outputTemplate, fields);
}

// --- Codes and threshold texts ------------------------------------------------

bool ntvcmd_gpi::textToInputTerminal(const QString &text, quint16 &code)
{
    return textToCode(inputTerminals, text, code);
}

bool ntvcmd_gpi::inputTerminalToText(const QVariantMap &record, QString &text)
{
    return codeToText(inputTerminals, record, "gpiTerminal", text);
}

bool ntvcmd_gpi::textToOutputTerminal(const QString &text, quint16 &code)
{
    return textToCode(outputTerminals, text, code);
}

bool ntvcmd_gpi::outputTerminalToText(const QVariantMap &record, QString &text)
{
    return codeToText(outputTerminals, record, "gpiTerminal", text);
}

bool ntvcmd_gpi::textToDirection(const QString &text, quint16 &code)
{
    return textToCode(directions, text, code);
}

bool ntvcmd_gpi::directionToText(const QVariantMap &record, QString &text)
{
    return codeToText(directions, record, "gpiDirection", text);
}

bool ntvcmd_gpi::textToThreshold(const QVariantMap &description, const QString &text, float &value)
{
    return pageValues::textToPlainValue(description, text, value);
}

bool ntvcmd_gpi::thresholdToText(const QVariantMap &description, const float &value, QString &text)
{
    return pageValues::plainValueToText(description, value, text);
}

// --- Model to page -------------------------------------------------------------

bool ntvcmd_gpi::keyToPageFields(const QString &key, QString &f, QString &type, QString &prm)
{
    // "Level" is tested first, so a key containing both "Level" and "On" becomes form 1. A key
    // with neither leaves f, type and prm as they were, yet still returns true.
    if (key.contains(QLatin1String("Level"))) {
        f = QStringLiteral("1");
        pageValues::keyToLevelName(key, type, prm);
    } else if (key.contains(QLatin1String("On"))) {
        f = QStringLiteral("2");
        pageValues::keyToSwitchName(key, type, prm);
    }
    return true;
}

bool ntvcmd_gpi::sendKeyToPageFields(const QString &key, const QVariantMap &record, bool output,
    QString &f, QString &type, QString &prm, QString &prm2)
{
    // Send forms differ by kind: 5 and 6 for outputs, 7 and 8 for inputs. These are the same
    // numbers outputFromPage and inputFromPage send to parameterFromPage with `send` set.
    if (key.contains(QLatin1String("Level"))) {
        f = output ? QStringLiteral("5") : QStringLiteral("7");
        pageValues::keyToSendLevelName(key, record, type, prm, prm2);
    } else if (key.contains(QLatin1String("On"))) {
        f = output ? QStringLiteral("6") : QStringLiteral("8");
        pageValues::keyToSendSwitchName(key, record, type, prm, prm2);
    }
    return true;
}

bool ntvcmd_gpi::parameterFields(const QVariantMap &record, bool output, QString &id, QString &f,
    QString &type, QString &prm, QString &prm2)
{
    // "send" is checked before the level and switch names, so send keys always take the send
    // forms. An empty id leaves f, type, prm and prm2 untouched.
    if (!findUiPrmId(record, id))
        return false;
    if (id.contains(QLatin1String("send")))
        sendKeyToPageFields(id, record, output, f, type, prm, prm2);
    else if (!id.isEmpty())
        keyToPageFields(id, f, type, prm);
    return true;
}

bool ntvcmd_gpi::inputLimitsToText(const QVariantMap &record, const QString &f, const QString &id,
    QString &terminal, QString &lower, QString &upper)
{
    // The terminal is filled for every parameter form. Only the level forms 1 and 7 carry limits;
    // the switch forms return here with lower and upper left empty.
    inputTerminalToText(record, terminal);
    if (f != QLatin1String("1") && f != QLatin1String("7"))
        return true;
    QVariantMap description;
    const bool found = getUiPrm(devUID, devModel, id, description);
    float lowerLimit = 0;
    float upperLimit = 0;
    const bool hasLower = getMapFloat(lowerLimit, record, "lowerLimit");
    const bool hasUpper = getMapFloat(upperLimit, record, "upperLimit");
    // Fails only when both limits are missing. If just one is present, the other prints as 0
    // through valueToText.
    if (!hasLower && !hasUpper)
        return false;
    pageValues::valueToText(description, lowerLimit, lower);
    pageValues::valueToText(description, upperLimit, upper);
    // The texts are filled even when no descriptor was found, but the false result makes
    // inputToJson drop the whole object.
    return found;
}

bool ntvcmd_gpi::outputThresholdToText(const QVariantMap &record, const QString &id,
    QString &terminal, QString &direction, QString &threshold)
{
    // gpiAssign 2 means a switch threshold and 3 a level threshold, matching what
    // outputThresholdFromPage stores for forms 2/6 and 1/5. The descriptor lookup's result is not
    // checked here.
    quint32 code = 0;
    if (!getMapUInt(code, record, "gpiAssign"))
        return false;
    outputTerminalToText(record, terminal);
    directionToText(record, direction);
    QVariantMap description;
    getUiPrm(devUID, devModel, id, description);
    float value = 0;
    // The key is spelled "gpiThreashold", the same spelling outputThresholdFromPage writes. Both
    // must change together.
    if (!getMapFloat(value, record, "gpiThreashold"))
        return false;
    if (code == 2)
        return thresholdToText(description, value, threshold);
    if (code == 3)
        return pageValues::valueToText(description, value, threshold);
    return false;
}

// Converts the model's gpiAssign to the page form. 0 becomes 0, 1 and 2 become a parameter form, 3
// becomes 6, 4 becomes 3, 5 becomes 4 and 6 becomes 5. This reverses assignOf in inputFromPage.
bool ntvcmd_gpi::inputToJson(const QVariantMap &record, QString &text)
{
    quint32 code = 0;
    if (!getMapUInt(code, record, "gpiAssign"))
        return false;
    const QString target = textOf(record, "devUID");
    QString terminal;
    switch (code) {
    case 0:
        // The unassigned form shows only "f"; even the terminal is left empty.
        text += inputObject({QStringLiteral("0")});
        return true;
    case 1:
    case 2: {
        QString id, f, type, prm, prm2, lower, upper;
        if (!parameterFields(record, false, id, f, type, prm, prm2))
            return false;
        // No matching parameter: nothing is appended, yet the call counts as success.
        if (id.isEmpty())
            return true;
        if (!inputLimitsToText(record, f, id, terminal, lower, upper))
            return false;
        text += inputObject({f, target, type, prm, prm2, upper, lower, terminal});
        return true;
    }
    // Preset form: "prm" carries the scene number and there is no target. inputFromPage stores
    // scnNo back from that text.
    case 3: {
        quint32 preset = 0;
        if (!getMapUInt(preset, record, "scnNo"))
            return false;
        inputTerminalToText(record, terminal);
        text += inputObject(
            {QStringLiteral("6"), {}, {}, QString::number(preset), {}, {}, {}, terminal});
        return true;
    }
    case 4: {
        inputTerminalToText(record, terminal);
        QString song;
        if (!pageValues::mp3KeysToText(record, song))
            return false;
        text += inputObject({QStringLiteral("3"), target, {}, song, {}, {}, {}, terminal});
        return true;
    }
    case 5:
        inputTerminalToText(record, terminal);
        text += inputObject({QStringLiteral("4"), target, {}, {}, {}, {}, {}, terminal});
        return true;
    case 6:
        inputTerminalToText(record, terminal);
        text += inputObject({QStringLiteral("5"), {}, {}, {}, {}, {}, {}, terminal});
        return true;
    // An unknown gpiAssign appends nothing and succeeds. The same case fails in outputToJson.
    default:
        return true;
    }
}

// Maps gpiAssign to forms as 0 to 0, 1 to 4, 2 and 3 to a parameter form, and 4 to 3. The terminal
// is converted once for every case; if that fails, it stays empty.
bool ntvcmd_gpi::outputToJson(const QVariantMap &record, QString &text)
{
    quint32 code = 0;
    if (!getMapUInt(code, record, "gpiAssign"))
        return false;
    const QString target = textOf(record, "devUID");
    QString terminal;
    outputTerminalToText(record, terminal);
    switch (code) {
    case 0:
        // Only the unassigned form replaces an unreadable terminal with "0". outputFromPage reads
        // an empty terminal back as code 0 for that form.
        if (terminal.isEmpty())
            terminal = QStringLiteral("0");
        text += outputObject({QStringLiteral("0"), {}, {}, {}, {}, {}, {}, terminal});
        return true;
    case 1:
        text += outputObject(
            {QStringLiteral("4"), {}, {}, textOf(record, "alertType"), {}, {}, {}, terminal});
        return true;
    case 2:
    case 3: {
        QString id, f, type, prm, prm2, direction, threshold;
        if (!parameterFields(record, true, id, f, type, prm, prm2))
            return false;
        if (id.isEmpty())
            return true;
        if (!outputThresholdToText(record, id, terminal, direction, threshold))
            return false;
        text += outputObject({f, target, type, prm, prm2, threshold, direction, terminal});
        return true;
    }
    case 4:
        text += outputObject({QStringLiteral("3"), target, {}, {}, {}, {}, {}, terminal});
        return true;
    default:
        return false;
    }
}

// --- Page to model -------------------------------------------------------------

bool ntvcmd_gpi::pageKeyOf(const gpiPageRecord &page, QString &key)
{
    // The key is cleared first, so forms without a name (0, 3, 4, or anything above 8) come back
    // with an empty key and true. Only a non-numeric "f" returns false.
    quint32 form = 0;
    key.clear();
    if (!formOf(page, form))
        return false;
    const QString type = page.value(QStringLiteral("type"));
    const QString prm = page.value(QStringLiteral("prm"));
    const QString prm2 = page.value(QStringLiteral("prm2"));
    switch (form) {
    case 1:
        pageValues::levelNameToKey(type, prm, key);
        break;
    case 2:
        pageValues::switchNameToKey(type, prm, key);
        break;
    // Send forms take the parameter name from prm2. Their "prm" holds the send channel that
    // parameterFromPage passes to fillPrmAddress.
    case 5:
    case 7:
        pageValues::levelNameToKey(type, prm2, key);
        break;
    case 6:
    case 8:
        pageValues::switchNameToKey(type, prm2, key);
        break;
    default:
        break;
    }
    return true;
}

bool ntvcmd_gpi::targetFromPage(
    const gpiPageRecord &page, terminalStep terminal, QVariantMap &description, QVariantMap &record)
{
    // The order matters. A bad form or terminal returns before anything is written. The four
    // fields are inserted before the descriptor lookup, so a failed lookup still leaves them in
    // `record`.
    QString key;
    if (!pageKeyOf(page, key))
        return false;
    quint16 code = 0;
    if (!terminal(page.value(QStringLiteral("terminal")), code))
        return false;
    const QString model = page.value(QStringLiteral("model"));
    record.insert({{QStringLiteral("chNo"), page.value(QStringLiteral("chNo"))},
        {QStringLiteral("devUID"), page.value(QStringLiteral("target"))},
        {QStringLiteral("devModel"), model}, {QStringLiteral("gpiTerminal"), code}});
    // The lookup uses this handler's devUID with the page's model and the key built from the
    // page's names.
    return recordUiPrm(devUID, model, key, description);
}

bool ntvcmd_gpi::inputTargetFromPage(
    const gpiPageRecord &page, QVariantMap &description, QVariantMap &record)
{
    return targetFromPage(page, &ntvcmd_gpi::textToInputTerminal, description, record);
}

bool ntvcmd_gpi::outputTargetFromPage(
    const gpiPageRecord &page, QVariantMap &description, QVariantMap &record)
{
    return targetFromPage(page, &ntvcmd_gpi::textToOutputTerminal, description, record);
}

bool ntvcmd_gpi::inputLimitsFromPage(
    const gpiPageRecord &page, const QVariantMap &description, QVariantMap &record)
{
    // Writes the descriptor's address into the record first. Switch forms keep the defaults 0 and
    // 1 and get gpiAssign 1. Level forms get gpiAssign 2 and converted limits.
    pageValues::addressToPrm(description, record);
    float lower = 0.0f;
    float upper = 1.0f;
    bool result = true;
    if (isLevelForm(page, 1, 7)) {
        record.insert(QStringLiteral("gpiAssign"), quint32(2));
        // If lower fails, upper is not converted and stays 1. Both limits are still inserted
        // below, so the record is complete even when the result is false.
        result = pageValues::textToValue(description, page.value(QStringLiteral("lower")), lower)
            && pageValues::textToValue(description, page.value(QStringLiteral("upper")), upper);
    } else {
        record.insert(QStringLiteral("gpiAssign"), quint32(1));
    }
    record.insert(QStringLiteral("lowerLimit"), lower);
    record.insert(QStringLiteral("upperLimit"), upper);
    return result;
}

bool ntvcmd_gpi::outputThresholdFromPage(
    const gpiPageRecord &page, const QVariantMap &description, QVariantMap &record)
{
    // A failed threshold conversion returns before any direction is stored. After that,
    // "gpiDirection" is always inserted, as 0 when invalid, while "gpiThreashold" is stored only
    // with a valid direction.
    pageValues::addressToPrm(description, record);
    float threshold = 0.0f;
    const QString text = page.value(QStringLiteral("threshold"));
    bool converted = false;
    if (isLevelForm(page, 1, 5)) {
        record.insert(QStringLiteral("gpiAssign"), quint32(3));
        converted = pageValues::textToValue(description, text, threshold);
    } else {
        record.insert(QStringLiteral("gpiAssign"), quint32(2));
        converted = textToThreshold(description, text, threshold);
    }
    if (!converted)
        return false;
    quint16 direction = 0;
    const bool valid = textToDirection(page.value(QStringLiteral("direction")), direction);
    record.insert(QStringLiteral("gpiDirection"), direction);
    if (valid)
        record.insert(QStringLiteral("gpiThreashold"), threshold);
    return valid;
}

bool ntvcmd_gpi::parameterFromPage(
    const gpiPageRecord &page, bool send, targetStep target, valueStep values, QVariantMap &record)
{
    QVariantMap description;
    // The target step always runs and fills the record's chNo, devUID, devModel and terminal. For
    // a send, its result is not consulted; fillPrmAddress on the page's "prm" decides instead.
    const bool targeted = (this->*target)(page, description, record);
    if (!send) {
        if (!targeted)
            return false;
    } else {
        // A send names its channel by type and number; the descriptor's
        // address leaves the channel open.
        const QString type = page.value(QStringLiteral("type"));
        // Kind 1 is used only for these two exact type texts; every other send type gets 0.
        const int kind
            = type == QLatin1String("Fx RTN Send Level") || type == QLatin1String("Fx RTN Send ON")
            ? 1
            : 0;
        if (!pageValues::fillPrmAddress(kind, page.value(QStringLiteral("prm")), description))
            return false;
    }
    // The value step reads the address from the descriptor filled above, so it must run after the
    // target step.
    return values(page, description, record);
}

template <typename Form>
bool ntvcmd_gpi::recordFromPage(const gpiPageRecord &page, const QVariantMap &current,
    QList<QVariantMap> &newList, bool &changed, Form form)
{
    // A non-numeric "f" appends nothing and leaves the change flag alone.
    quint32 code = 0;
    if (!formOf(page, code))
        return false;
    QVariantMap record;
    const bool result = form(code, record);
    // Once set, the flag stays set for the rest of the request. Later records are appended without
    // being compared.
    if (!changed)
        changed = pageValues::differs(record, current);
    // Appended even when the form step failed, so `newList` has exactly one entry per numeric-form
    // page record.
    newList.append(record);
    return result;
}

bool ntvcmd_gpi::inputFromPage(
    const gpiPageRecord &page, const QVariantMap &current, QList<QVariantMap> &newList)
{
    return recordFromPage(
        page, current, newList, insChanged, [&](quint32 form, QVariantMap &record) {
            // Only non-parameter forms use this. Parameter forms get chNo from targetFromPage
            // instead.
            const auto head = [&](quint32 assign) {
                record.insert(QStringLiteral("chNo"), page.value(QStringLiteral("chNo")));
                record.insert(QStringLiteral("gpiAssign"), assign);
            };
            switch (form) {
            case 0:
                head(0);
                return true;
            case 1:
            case 2:
            case 7:
            case 8:
                // Forms 7 and 8 are the send variants; 1 and 2 address a parameter directly.
                return parameterFromPage(page, form >= 7, &ntvcmd_gpi::inputTargetFromPage,
                    &ntvcmd_gpi::inputLimitsFromPage, record);
            case 3:
            case 4:
            case 5:
            case 6:
                break;
            default:
                // An unknown form appends an empty record and returns true.
                return true;
            }
            quint16 terminal = 0;
            if (!textToInputTerminal(page.value(QStringLiteral("terminal")), terminal))
                return false;
            // Page form to gpiAssign, the reverse of inputToJson. For example, page form 6 becomes
            // gpiAssign 3 with the text in "prm" stored as scnNo. inputToJson later reads that
            // scnNo as a number and shows it as form 6 again.
            static const QMap<quint32, quint32> assignOf{{3, 4}, {4, 5}, {5, 6}, {6, 3}};
            head(assignOf.value(form));
            record.insert(QStringLiteral("gpiTerminal"), terminal);
            const QString prm = page.value(QStringLiteral("prm"));
            if (form == 6) {
                record.insert(QStringLiteral("scnNo"), prm);
                return true;
            }
            // Form 5 (gpiAssign 6) carries only chNo, assignment and terminal, with no target.
            if (form == 5)
                return true;
            record.insert(QStringLiteral("devUID"), page.value(QStringLiteral("target")));
            // The song form gets the player's memory and component, plus the song's keys from
            // "prm". Form 4 instead gets the full start/stop address with val 0.
            if (form == 3) {
                record.insert(QStringLiteral("mem"), playerMemory);
                record.insert(QStringLiteral("cpt"), playerComponent);
                return pageValues::textToMp3Keys(prm, record);
            }
            insertPlayerAddress(record);
            record.insert(QStringLiteral("val"), 0);
            return true;
        });
}

bool ntvcmd_gpi::outputFromPage(
    const gpiPageRecord &page, const QVariantMap &current, QList<QVariantMap> &newList)
{
    return recordFromPage(
        page, current, newList, outsChanged, [&](quint32 form, QVariantMap &record) {
            const auto head = [&](quint32 assign) {
                record.insert(QStringLiteral("chNo"), page.value(QStringLiteral("chNo")));
                record.insert(QStringLiteral("gpiAssign"), assign);
            };
            const QString terminalText = page.value(QStringLiteral("terminal"));
            quint16 terminal = 0;
            switch (form) {
            case 0:
                head(0);
                // For the unassigned form the terminal is optional: an empty text stores code 0,
                // while a non-empty text must be in the table.
                if (!terminalText.isEmpty() && !textToOutputTerminal(terminalText, terminal))
                    return false;
                record.insert(QStringLiteral("gpiTerminal"), terminal);
                return true;
            case 1:
            case 2:
            case 5:
            case 6:
                // Forms 5 and 6 are the send variants. Forms 1 and 2 address a parameter directly.
                return parameterFromPage(page, form >= 5, &ntvcmd_gpi::outputTargetFromPage,
                    &ntvcmd_gpi::outputThresholdFromPage, record);
            case 3:
            case 4:
                break;
            default:
                return true;
            }
            if (!textToOutputTerminal(terminalText, terminal))
                return false;
            // Page form 3 becomes gpiAssign 4 and form 4 becomes gpiAssign 1, the reverse of
            // outputToJson's cases 4 and 1.
            head(form == 3 ? 4 : 1);
            record.insert(QStringLiteral("gpiTerminal"), terminal);
            if (form == 4) {
                record.insert(QStringLiteral("alertType"), page.value(QStringLiteral("prm")));
                return true;
            }
            // Only form 3 reaches here. It stores the target's devUID and devModel together with
            // the player's start/stop address.
            record.insert(QStringLiteral("devUID"), page.value(QStringLiteral("target")));
            record.insert(QStringLiteral("devModel"), page.value(QStringLiteral("model")));
            insertPlayerAddress(record);
            return true;
        });
}
