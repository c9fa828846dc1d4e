// The editor's commands: the dispatch of a received document and the project
// commands.

#include "hostWrapper.h"

#include "keyValueText.h"
#include "logging.h"

#include <QStringList>

// Looked up by a linear scan in table order with an exact match on the message's "command". Rows
// bound to refuseCommand return false, so those commands end in the same log line in dispatch as a
// command that has no row.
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
    {"set_prm", &hostWrapper::setParameter},
    {"set_prm_no_reply", &hostWrapper::setParameterNoReply},
    {"regist_prm", &hostWrapper::registParameter},
    {"unregist_prm", &hostWrapper::unregistParameter},
    {"set_meter_interval", &hostWrapper::setMeterInterval},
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
    // Dispatch is synchronous, so each handler's hub call and reply finish before the next message
    // starts.
    for (const hostMessage &message : receivedCommands(bytes))
        dispatch(message);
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
            // The handler's result only decides whether the error is logged. Most handlers return
            // sendReply, which is true once the reply is sent even if the hub refused, so a
            // refusal answered "ng" is not logged here.
            if ((this->*row.run)(message))
                return;
            // The scan stops at the first matching row, so a false from its handler goes straight
            // to the log.
            break;
        }
    }
    qCDebug(lcHost).noquote()
        << QStringLiteral("!!![ERROR] >> reserved error integrator command : %1").arg(command);
}

// The id is the device UID, not an item id. For example, sendReply("save_project_reply", false)
// sends command=save_project_reply, id=<devUID>, result=ng. The return value reports only whether
// the send worked.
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
    // An empty "extension" still sends cmd_LoadProject, with an empty "ioDevs" list.
    if (!extension.isEmpty()) {
        // split keeps empty parts, so "a;b;" yields three units. The last one, like any piece
        // without "id" or "extFileDir", carries a null QVariant under that key.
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
    // There is no reply, so a refused close returns false and is logged by dispatch.
    return set(QStringLiteral("cmd_CloseApp"), none);
}

bool hostWrapper::refuseCommand(hostMessage)
{
    // Sends no reply. The false result makes dispatch log the command as an error.
    return false;
}
