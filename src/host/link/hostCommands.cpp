// The editor's commands: the dispatch of a received document and the project
// commands.

#include "hostWrapper.h"

#include "Abstractor.h"
#include "keyValueText.h"
#include "logging.h"

#include <QStringList>

const hostWrapper::dispatchRow hostWrapper::dispatchTable[] = {
    {"chat", &hostWrapper::refuseCommand},
    {"disconnect", &hostWrapper::disconnectApp},
    {"get_project_modified", &hostWrapper::getProjectModified},
    {"load_project", &hostWrapper::loadProject},
    {"save_project", &hostWrapper::saveProject},
    {"recall_snapshot", &hostWrapper::refuseCommand},
    {"store_snapshot", &hostWrapper::refuseCommand},
    {"get_snapshots", &hostWrapper::refuseCommand},
    {"get_prm", &hostWrapper::getParameter},
    {"set_prm", &hostWrapper::notHandledYet},
    {"set_prm_no_reply", &hostWrapper::notHandledYet},
    {"regist_prm", &hostWrapper::notHandledYet},
    {"unregist_prm", &hostWrapper::notHandledYet},
    {"set_meter_interval", &hostWrapper::notHandledYet},
    {"show", &hostWrapper::refuseCommand},
    {"hide", &hostWrapper::refuseCommand},
    {"set_label", &hostWrapper::refuseCommand},
    {"set_sync", &hostWrapper::refuseCommand},
    {"get_controller", &hostWrapper::refuseCommand},
    {"set_native", &hostWrapper::execNative},
    {"close", &hostWrapper::closeApp},
};

bool hostWrapper::receive(const QByteArray &bytes)
{
    const controlCommands document(bytes);
    const int count = document.count();
    for (int index = 0; index < count; ++index) {
        hostMessage message;
        document.at(index, message);
        dispatch(message);
    }
    return true;
}

bool hostWrapper::receiveOther(const QByteArray &bytes)
{
    Q_UNUSED(bytes)
    return true;
}

void hostWrapper::dispatch(const hostMessage &message)
{
    const QString command = message.value(QStringLiteral("command"));
    for (const dispatchRow &row : dispatchTable) {
        if (command == QLatin1String(row.command)) {
            if ((this->*row.run)(message))
                return;
            break;
        }
    }
    qCDebug(lcHost).noquote()
        << QStringLiteral("!!![ERROR] >> reserved error integrator command : %1").arg(command);
}

bool hostWrapper::sendReply(const QString &command, bool ok)
{
    return sendHostMessage({{QStringLiteral("command"), command}, {QStringLiteral("id"), m_devUID},
        {QStringLiteral("result"), ok ? QStringLiteral("ok") : QStringLiteral("ng")}});
}

bool hostWrapper::disconnectApp(hostMessage)
{
    QVariantMap none;
    const bool accepted = set(QStringLiteral("cmd_DisconnectApp"), none);
    return sendReply(QStringLiteral("disconnect_reply"), accepted);
}

// "ok" only for a project with unsaved changes: "ng" stands for an unchanged
// project and for a refused request alike.
bool hostWrapper::getProjectModified(hostMessage)
{
    QVariantMap answer;
    const bool modified
        = get(QStringLiteral("cmd_ModifyProject"), answer) && answer.value("modify").toBool();
    return sendReply(QStringLiteral("get_project_modified_reply"), modified);
}

// Each ";" piece of "extension" describes one unit as key=value text, its
// "native" entry being key=value text of its own. The units' ids and folders
// go to the device root unchanged; it judges them.
bool hostWrapper::loadProject(hostMessage message)
{
    const QString extension = message.value(QStringLiteral("extension"));
    QVariantList units;
    if (!extension.isEmpty()) {
        const QStringList pieces = extension.split(QLatin1Char(';'));
        for (const QString &piece : pieces) {
            const QVariantMap parsed = keyValueTextToVariantMap(piece);
            const QVariantMap native
                = keyValueTextToVariantMap(parsed.value(QStringLiteral("native")).toString());
            units.append(
                QVariantMap{{QStringLiteral("ioDevDevice"), parsed.value(QStringLiteral("id"))},
                    {QStringLiteral("extFileFolder"), native.value(QStringLiteral("extFileDir"))}});
        }
    }
    QVariantMap request{{QStringLiteral("ioDevs"), units}};
    const bool accepted = set(QStringLiteral("cmd_LoadProject"), request);
    return sendReply(QStringLiteral("load_project_reply"), accepted);
}

bool hostWrapper::saveProject(hostMessage)
{
    QVariantMap none;
    const bool accepted = set(QStringLiteral("cmd_SaveProject"), none);
    return sendReply(QStringLiteral("save_project_reply"), accepted);
}

// No reply: the hub ends the event loop.
bool hostWrapper::closeApp(hostMessage)
{
    QVariantMap none;
    return set(QStringLiteral("cmd_CloseApp"), none);
}

// The editor's device identifier in front of the item is not compared: the
// replies carry ours.
bool hostWrapper::getParameter(hostMessage message)
{
    const auto id = message.constFind(QStringLiteral("id"));
    if (id == message.cend())
        return false;
    const int slash = id.value().indexOf(QLatin1Char('/'));
    const QString itemId = slash < 0 ? QString() : id.value().mid(slash + 1);
    QStringList ids;
    QStringList values;
    if (m_abstractor && m_abstractor->getPrm(ids, values, itemId)) {
        for (int i = 0; i < ids.size(); ++i) {
            hostMessage reply = keyValueTextToStringMap(values.at(i));
            reply.insert(QStringLiteral("command"), QStringLiteral("get_prm_reply"));
            reply.insert(QStringLiteral("id"), m_devUID + QLatin1Char('/') + ids.at(i));
            reply.insert(QStringLiteral("result"), QStringLiteral("ok"));
            if (!sendHostMessage(reply))
                return false;
        }
        return true;
    }
    message.insert(QStringLiteral("command"), QStringLiteral("get_prm_reply"));
    message.insert(QStringLiteral("value"), QString());
    message.insert(QStringLiteral("result"), QStringLiteral("ng"));
    return sendHostMessage(message);
}

bool hostWrapper::refuseCommand(hostMessage)
{
    return false;
}

bool hostWrapper::notHandledYet(hostMessage)
{
    return false;
}
