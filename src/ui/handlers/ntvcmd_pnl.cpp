/*
 * Dispatches the wall-panel page commands by name to member functions, and handles the panel
 * configuration: every panel's model and label, read out and written back. A set request is parsed
 * and compared whole against the model before anything is written, and the write happens only when
 * some panel differs. The library list commands run in the base class, which is fed by names(),
 * libGuid() and libIndex(). Every reply is a JSON text emitted through signalNotify to the
 * requesting page.
 */
#include "ntvcmd_pnl.h"

#include "fileHelpers.h"
#include "interfaces.h"
#include "jsonText.h"
#include "libSlots.h"
#include "pageValues.h"
#include "stringHelpers.h"

#include <QStringList>

#include <utility>

namespace {

const QString cmdInfo = QStringLiteral("cmd_PnlInfo");
const QString area = QStringLiteral("area");
const QString wizard = QStringLiteral("wizard");

const QString getConfigReply
    = QStringLiteral(R"({"cmd":"get_pnl_config_reply", "guid":"%1", "pnls":[%2], "result":"%3"})");
const QString setConfigReply
    = QStringLiteral(R"({"cmd":"set_pnl_config_reply", "guid":"%1", "pnls":[%2], "result":"%3"})");

} // namespace

bool ntvcmd_pnl::exec(const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    // Each row pairs a page command with the member that runs it on the request's first element; a
    // command not listed returns true without acting.
    static const std::pair<const char *, command> commands[] = {
        {"get_pnl_config", &ntvcmd_pnl::getConfig},
        {"set_pnl_config", &ntvcmd_pnl::setConfig},
        {"enum_pnl_libs", &ntvcmd_pnl::enumLibs},
        {"del_pnl_lib", &ntvcmd_pnl::delLib},
        {"dup_pnl_lib", &ntvcmd_pnl::dupLib},
        {"add_pnl_lib", &ntvcmd_pnl::addLib},
        {"rename_pnl_lib", &ntvcmd_pnl::renameLib},
        {"set_pnl_lib", &ntvcmd_pnl::setLib},
        {"get_pnl_lib", &ntvcmd_pnl::getLib},
    };
    for (const auto &[name, run] : commands) {
        if (cmd == QLatin1String(name))
            return (this->*run)(request.firstChild().toElement(), htmlType);
    }
    return true;
}

const libraryHandler::family &ntvcmd_pnl::names() const
{
    // The base class's panel command names and reply templates, built once and shared by every
    // instance.
    static const family pnl{QStringLiteral("cmd_PnlLib"), QStringLiteral("cmd_PnlCopy"),
        QStringLiteral("cmd_PnlPaste"), QStringLiteral("cmd_PnlRecall"),
        QStringLiteral("ntf_AddPnl"), QStringLiteral("ntf_DelPnl"),
        QStringLiteral(R"({"cmd":"enum_pnl_libs_reply", "guid":"%1", "libs":[%2], "result":"%3"})"),
        QStringLiteral(
            R"({"cmd":"add_pnl_lib_reply", "guid":"%1", "no":"%2", "label":"%3", "result":"%4"})"),
        QStringLiteral(R"({"cmd":"del_pnl_lib_reply","guid":"%1", "no":"%2", "result":"%3"})"),
        QStringLiteral(
            R"({"cmd":"rename_pnl_lib_reply", "guid":"%1", "no":"%2", "label":"%3", "result":"%4"})"),
        QStringLiteral(
            R"({"cmd":"dup_pnl_lib_reply", "guid":"%1", "src":"%2", "dst":"%3","label":"%4", "result":"%5"})")};
    return pnl;
}

QString ntvcmd_pnl::libGuid(int slot) const
{
    return pnlLibGuid(slot);
}

int ntvcmd_pnl::libIndex(const QString &guid) const
{
    return pnlLibIndex(guid);
}

bool ntvcmd_pnl::getConfig(const QDomElement &, const QString &htmlType)
{
    QVariantMap keys;
    QList<QVariantMap> panels;
    // No keys are given, so the list holds every panel the model reports; on failure the reply's
    // pnls array is empty and the result says so.
    const bool success = iData && iData->getList(cmdInfo, keys, panels);
    emit signalNotify(jsonReply(getConfigReply)
                          .text(devUID)
                          .raw(success ? panelsToJson(panels) : QString())
                          .text(resultText(success))
                          .toString(),
        htmlType);
    return success;
}

bool ntvcmd_pnl::setConfig(const QDomElement &args, const QString &htmlType)
{
    QList<QVariantMap> panels;
    bool changed = false;
    bool success = iData && panelsFromRequest(args, panels, changed);
    // An unchanged request succeeds without writing anything.
    if (success && changed) {
        QVariantMap keys;
        // setList takes the list by non-const reference, so a copy is written and the reply still
        // echoes the panels as parsed from the request.
        QList<QVariantMap> written = panels;
        success = iData->setList(cmdInfo, keys, written);
    }
    const QString json = jsonReply(setConfigReply)
                             .text(devUID)
                             .raw(success ? panelsToJson(panels) : QString())
                             .text(resultText(success))
                             .toString();
    emit signalNotify(json, htmlType);
    // The configuration page and the set-up wizard show the same panels.
    if (htmlType == area)
        emit signalNotify(json, wizard);
    else if (htmlType == wizard)
        emit signalNotify(json, area);
    return success;
}

bool ntvcmd_pnl::panelsFromRequest(
    const QDomElement &args, QList<QVariantMap> &panels, bool &changed)
{
    for (QDomElement element = args.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        QVariantMap panel;
        // One refused panel rejects the whole request, and setConfig then echoes no panels.
        if (!panelFromElement(element, panel, changed))
            return false;
        panels.append(panel);
    }
    return true;
}

// The model name becomes a file name ("<model>.pnl"), so one that could leave
// the descriptor folder is refused here, before anything is asked.
bool ntvcmd_pnl::panelFromElement(const QDomElement &element, QVariantMap &panel, bool &changed)
{
    quint32 number = 0;
    const QString model = attribute(element, "model");
    // The id must be a decimal number; an empty model is allowed, and only a non-empty one is
    // checked as a file name.
    if (!readDecimalNumber(attribute(element, "id"), number)
        || (!model.isEmpty() && !isSafeFileName(model)))
        return false;
    // The label is cut to labelLimit before its escaped quotes are undone.
    const QString label = pageValues::truncateLabel(attribute(element, "label"), labelLimit);
    panel = {{QStringLiteral("pnlNo"), number}, {QStringLiteral("devModel"), model},
        {QStringLiteral("name"), pageValues::unescapeQuot(label)}};
    QVariantMap current{{QStringLiteral("pnlNo"), number}};
    // iData is not null here, since setConfig tests it before calling; a panel the model cannot
    // report refuses the request.
    if (!iData->get(cmdInfo, current))
        return false;
    // changed is only ever set, never cleared, so the caller starts it false and one differing
    // panel is enough.
    if (pageValues::differs(panel, current))
        changed = true;
    return true;
}

QString ntvcmd_pnl::panelsToJson(const QList<QVariantMap> &panels)
{
    // One object per panel, in list order; the label goes through label() rather than text().
    static const QString form = QStringLiteral(R"({"id":"%1","model":"%2","label":"%3"})");
    QStringList objects;
    for (const QVariantMap &panel : panels)
        objects << jsonReply(form)
                       .text(panel.value(QStringLiteral("pnlNo")).toString())
                       .text(panel.value(QStringLiteral("devModel")).toString())
                       .label(panel.value(QStringLiteral("name")).toString())
                       .toString();
    return jsonArrayItems(objects);
}
