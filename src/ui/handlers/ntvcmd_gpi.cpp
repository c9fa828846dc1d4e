// "get_gpi" and "set_gpi": the model's GPI lists as the page's records, and
// the page's records checked whole before either list is written.

#include "ntvcmd_gpi.h"

#include "interfaces.h"
#include "jsonText.h"
#include "mapGetters.h"
#include "stringHelpers.h"
#include "viewServer.h"

#include <QDomElement>
#include <QDomNode>

namespace {

// The two templates differ only in their cmd; %3 and %4 take raw JSON array items.
const QString getTemplate
    = QStringLiteral(R"({"cmd":"get_gpi_reply","guid":"%1","result":"%2","ins":[%3],"outs":[%4]})");
const QString setTemplate
    = QStringLiteral(R"({"cmd":"set_gpi_reply","guid":"%1","result":"%2","ins":[%3],"outs":[%4]})");
// "set_gpi" is answered to the GPI page, whichever page sent it.
const QString gpiPage = QStringLiteral("gpi");

// The model lists its channels in key-text order ("10" before "2"); the
// page counts them by position.
QMap<quint32, QVariantMap> byChannel(const QList<QVariantMap> &list)
{
    // Records without a readable "chNo" are dropped, and for a duplicate number the later record
    // replaces the earlier. The map's numeric order puts 2 before 10.
    QMap<quint32, QVariantMap> channels;
    for (const QVariantMap &record : list) {
        quint32 number = 0;
        if (getMapUInt(number, record, "chNo"))
            channels.insert(number, record);
    }
    return channels;
}

} // namespace

// Describes one GPI direction so that a single code path can read, convert, check and write either
// list. changed points at the flag that decides whether writeList sends the list.
struct ntvcmd_gpi::kind
{
    const char *infoCmd;
    bool output;
    bool (ntvcmd_gpi::*toJson)(const QVariantMap &, QString &);
    bool (ntvcmd_gpi::*fromPage)(const gpiPageRecord &, const QVariantMap &, QList<QVariantMap> &);
    QString (*object)(const QStringList &);
    bool ntvcmd_gpi::*changed;
    QStringList echoFields; // in the order of the record template
    quint32 formCount; // form codes 0 .. formCount - 1 exist
    // Forms whose converted record must carry a whole parameter address, as checked in acceptable.
    QList<quint32> parameterForms;
    quint32 numberForm; // its "prm" the model keeps as a number
};

const ntvcmd_gpi::kind &ntvcmd_gpi::inputKind()
{
    // Inputs: forms 0 to 8; forms 1, 2, 7 and 8 need a parameter address; form 6 keeps a numeric
    // "prm". Built once.
    static const kind inputs{"cmd_GpiInInfo", false, &ntvcmd_gpi::inputToJson,
        &ntvcmd_gpi::inputFromPage, &ntvcmd_gpi::inputObject, &ntvcmd_gpi::insChanged,
        {"f", "target", "type", "prm", "prm2", "upper", "lower", "terminal"}, 9, {1, 2, 7, 8}, 6};
    return inputs;
}

const ntvcmd_gpi::kind &ntvcmd_gpi::outputKind()
{
    // Outputs: forms 0 to 6; forms 1, 2, 5 and 6 need a parameter address; form 4 keeps a numeric
    // "prm".
    static const kind outputs{"cmd_GpiOutInfo", true, &ntvcmd_gpi::outputToJson,
        &ntvcmd_gpi::outputFromPage, &ntvcmd_gpi::outputObject, &ntvcmd_gpi::outsChanged,
        {"f", "target", "type", "prm", "prm2", "threshold", "direction", "terminal"}, 7,
        {1, 2, 5, 6}, 4};
    return outputs;
}

bool ntvcmd_gpi::exec(const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    if (cmd == QLatin1String("get_gpi"))
        return getGpi(request, htmlType);
    // htmlType is not passed, since the reply always goes to gpiPage.
    if (cmd == QLatin1String("set_gpi"))
        return setGpi(request);
    return true;
}

bool ntvcmd_gpi::getGpi(const QDomDocument &request, const QString &htmlType)
{
    // Its result is ignored.
    loadUiDescs(request);
    QString ins;
    QString outs;
    // Both lists are read even when the first fails, so the reply always carries both.
    const bool insRead = insToJson(ins);
    const bool outsRead = outsToJson(outs);
    const bool success = insRead && outsRead;
    emit signalNotify(
        jsonReply(getTemplate).text(devUID).text(resultText(success)).raw(ins).raw(outs).toString(),
        htmlType);
    return success;
}

bool ntvcmd_gpi::insToJson(QString &text)
{
    return listToJson(inputKind(), text);
}

bool ntvcmd_gpi::outsToJson(QString &text)
{
    return listToJson(outputKind(), text);
}

bool ntvcmd_gpi::listToJson(const kind &which, QString &text)
{
    QVariantMap keys;
    QList<QVariantMap> list;
    unsigned inputs = 0;
    unsigned outputs = 0;
    // The list and the descriptor counts are both needed; without either, text is left as it was.
    if (!iData || !iData->getList(QLatin1String(which.infoCmd), keys, list)
        || !gpiCount(devUID, devModel, extFileDir, inputs, outputs))
        return false;
    const QMap<quint32, QVariantMap> channels = byChannel(list);
    // The descriptor's count, not the model's list, sets the length. Model channels at or past it
    // are left out, and missing ones get an empty object. For example, count 4 with channels 0, 1
    // and 3 listed gives a placeholder for 2 and returns false.
    const unsigned count = which.output ? outputs : inputs;
    QStringList objects;
    bool whole = true;
    for (quint32 number = 0; number < count; ++number) {
        QString object;
        const auto found = channels.constFind(number);
        // A channel the page cannot show keeps its place, so the ones after
        // it are not written back one channel early.
        if (found == channels.cend() || !(this->*which.toJson)(found.value(), object)
            || object.isEmpty()) {
            object = which.object({});
            whole = false;
        }
        objects.append(object);
    }
    text = jsonArrayItems(objects);
    return whole;
}

bool ntvcmd_gpi::readSetRequest(
    const QDomDocument &request, QList<gpiPageRecord> &ins, QList<gpiPageRecord> &outs)
{
    unsigned inputs = 0;
    unsigned outputs = 0;
    if (!gpiCount(devUID, devModel, extFileDir, inputs, outputs))
        return false;
    // Channel numbers come from each element's place among its own kind, replacing any "chNo"
    // attribute, so the third "in" is channel 2.
    const auto take = [](const QDomNode &node, QList<gpiPageRecord> &records) {
        gpiPageRecord record = viewServer::attributesToMap(node.attributes());
        record.insert(QStringLiteral("chNo"), QString::number(records.size()));
        records.append(record);
    };
    const QDomElement command = request.documentElement();
    for (QDomNode node = command.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QString name = node.nodeName();
        // Elements past the descriptor's count are dropped without notice.
        if (name == QLatin1String("in") && unsigned(ins.size()) < inputs)
            take(node, ins);
        else if (name == QLatin1String("out") && unsigned(outs.size()) < outputs)
            take(node, outs);
    }
    // False when neither list got a record, including when both counts are 0.
    return !ins.isEmpty() || !outs.isEmpty();
}

bool ntvcmd_gpi::setGpi(const QDomDocument &request)
{
    QList<gpiPageRecord> ins;
    QList<gpiPageRecord> outs;
    if (!readSetRequest(request, ins, outs)) {
        sendSetReply(false, {}, {});
        return false;
    }
    // Reset before converting; convertRecords sets a flag when a channel is missing from the
    // model's list.
    insChanged = false;
    outsChanged = false;
    QList<QVariantMap> newIns;
    QList<QVariantMap> newOuts;
    QString insText;
    QString outsText;
    // Both lists are converted even when the first fails, so the reply echoes both.
    const bool insTaken = convertRecords(inputKind(), ins, newIns, insText);
    const bool outsTaken = convertRecords(outputKind(), outs, newOuts, outsText);
    // Written only when every record converts: a list the model refuses
    // half-way would keep the channels before the refusal.
    bool success = insTaken && outsTaken;
    if (success) {
        // Both are written; one can succeed while the other fails, and then the reply reports
        // "ng".
        const bool insWritten = writeList(inputKind(), newIns);
        const bool outsWritten = writeList(outputKind(), newOuts);
        success = insWritten && outsWritten;
    }
    sendSetReply(success, insText, outsText);
    return true;
}

bool ntvcmd_gpi::convertRecords(const kind &which, const QList<gpiPageRecord> &records,
    QList<QVariantMap> &newList, QString &text)
{
    QVariantMap keys;
    QList<QVariantMap> list;
    if (!iData || !iData->getList(QLatin1String(which.infoCmd), keys, list))
        return false;
    const QMap<quint32, QVariantMap> current = byChannel(list);
    QStringList echoes;
    bool all = true;
    for (const gpiPageRecord &page : records) {
        const auto found = current.constFind(page.value(QStringLiteral("chNo")).toUInt());
        // A channel the model did not list cannot be compared: write it.
        if (found == current.cend())
            this->*which.changed = true;
        // Marks where this record's converted entry starts. If fromPage appended nothing,
        // value(before) is an empty map, which fails the address check for parameter forms.
        const int before = int(newList.size());
        const bool converted = (this->*which.fromPage)(
            page, found == current.cend() ? QVariantMap() : found.value(), newList);
        if (converted) {
            // Echoed fields follow the template order; a missing attribute echoes as an empty
            // text.
            QStringList fields;
            for (const QString &field : which.echoFields)
                fields.append(page.value(field));
            echoes.append(which.object(fields));
        }
        // A record that converted is echoed even when it is not acceptable; it still makes the
        // whole set fail.
        if (!converted || !acceptable(which, page, newList.value(before)))
            all = false;
    }
    text = jsonArrayItems(echoes);
    return all;
}

bool ntvcmd_gpi::acceptable(const kind &which, const gpiPageRecord &page, const QVariantMap &record)
{
    quint32 form = 0;
    // For example, an input "f" of "9" or an output "f" of "7" is refused, as is any non-decimal
    // text.
    if (!readDecimalNumber(page.value(QStringLiteral("f")), form) || form >= which.formCount)
        return false;
    quint32 number = 0;
    // For the number form, "prm" must be a decimal of at most 65535, so "65536" is refused.
    if (form == which.numberForm
        && (!readDecimalNumber(page.value(QStringLiteral("prm")), number) || number > 0xffff))
        return false;
    if (!which.parameterForms.contains(form))
        return true;
    // The parameter was found when its whole address is in the record.
    for (const char *key : {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"}) {
        if (!isDecimalNumber(record.value(QLatin1String(key)).toString()))
            return false;
    }
    return true;
}

bool ntvcmd_gpi::writeList(const kind &which, QList<QVariantMap> &newList)
{
    // A list not marked changed is not sent and counts as written.
    if (!(this->*which.changed))
        return true;
    QVariantMap keys;
    return iData && iData->setList(QLatin1String(which.infoCmd), keys, newList);
}

void ntvcmd_gpi::sendSetReply(bool success, const QString &ins, const QString &outs)
{
    // Always sent to gpiPage, with whatever echoes convertRecords produced.
    emit signalNotify(
        jsonReply(setTemplate).text(devUID).text(resultText(success)).raw(ins).raw(outs).toString(),
        gpiPage);
}
