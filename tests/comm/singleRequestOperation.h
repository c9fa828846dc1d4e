#pragma once

#include "comManager.h"
#include "comSequencer.h"

#include <QVariantMap>

// An inner operation for tests: one request to the device, reported on its
// reply. With "goOnline" in its request it leaves the device online, as the
// synchronisations do.
class singleRequestOperation : public comSequencer
{
public:
    using comSequencer::comSequencer;

    int start(const comContainer &request) override
    {
        m_commandName = request.name;
        m_request = request.map;
        QVariantMap map = deviceRequest();
        map.insert("comMngSeq_Key", key());
        if (!m_manager->sendToDevice(requestKind::set, deviceCommand(), map, {})) {
            report(resultCode::failed, m_request, 0, "Failed");
            return m_state = 0;
        }
        return m_state = 1;
    }
    int abort() override
    {
        report(resultCode::aborted, m_request, 0, "Aborted");
        return m_state = 0;
    }
    int receive(const QString &name, const QList<QVariantMap> &list) override
    {
        if (name != deviceCommand() || list.isEmpty() || !isMine(list.first()))
            return m_state;
        const bool ok = isOk(list.first());
        if (ok && m_request.contains("goOnline"))
            m_manager->setOnline(true);
        report(ok ? resultCode::ok : resultCode::failed, m_request, 100, "Complete");
        return m_state = 0;
    }

protected:
    virtual QString deviceCommand() const = 0;
    virtual QVariantMap deviceRequest() const = 0;

private:
    QVariantMap m_request;
};

// Sets the device's execution mode: harmless, answered by the simulator.
class modeOperation : public singleRequestOperation
{
public:
    using singleRequestOperation::singleRequestOperation;

protected:
    QString deviceCommand() const override { return "cmd_DevMode"; }
    QVariantMap deviceRequest() const override { return {{"devExecMode", 0}}; }
};

// Announces the PC's meter port to the device.
class udpPortOperation : public singleRequestOperation
{
public:
    using singleRequestOperation::singleRequestOperation;

protected:
    QString deviceCommand() const override { return "cmd_UdpPortNo"; }
    QVariantMap deviceRequest() const override { return {{"udpPortNo", m_manager->getUdpPort()}}; }
};
