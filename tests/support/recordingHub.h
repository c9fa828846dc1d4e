#pragma once

#include "device.h"
#include "marshaller.h"
#include "recordingChildren.h"
#include "recordingReceiver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The hub with recording fakes around it, in hub state 0, 1 or 2.

// Every call into the communication manager, as "com <op> <cmd>".
class recordingCom : public QObject, public IComManager
{
public:
    recordingCom(QObject *hub, QStringList *log)
        : QObject(hub)
        , log(log)
    { }
    deviceStatus getDevStatus() const override { return status; }
    bool canTakeOverScene(const QString &cmd) override { return !notTakenOver.contains(cmd); }
    bool add(const QString &cmd, QVariantMap &map) override { return record("add", cmd, map); }
    bool remove(const QString &cmd, QVariantMap &map) override
    {
        return record("remove", cmd, map);
    }
    bool get(const QString &cmd, QVariantMap &map) override { return record("get", cmd, map); }
    bool set(const QString &cmd, QVariantMap &map) override { return record("set", cmd, map); }
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &) override
    {
        return record("getList", cmd, keys);
    }
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &) override
    {
        return record("setList", cmd, keys);
    }

    QStringList *log;
    deviceStatus status = deviceStatus::none;
    bool refuses = false;
    // The scene requests whose change the project could not take over.
    QStringList notTakenOver;
    QList<QVariantMap> maps;

private:
    bool record(const char *op, const QString &cmd, const QVariantMap &map)
    {
        log->append(QStringLiteral("com %1 %2").arg(QLatin1String(op), cmd));
        maps.append(map);
        return !refuses;
    }
};

// Every call into the meter service, as "meter <operation>".
class recordingMeters : public IMeterService
{
public:
    recordingMeters(QObject *hub, QStringList *log)
        : IMeterService(hub)
        , log(log)
    { }
    bool registerMeter(const QVariantMap &) override { return record("meter register"); }
    bool unregisterMeter(const QVariantMap &) override { return record("meter unregister"); }
    bool setCycle(const QVariantMap &) override { return record("meter setCycle"); }
    bool start() override { return record("meter start"); }
    bool stop() override { return record("meter stop"); }
    bool storeMeters(const QList<QVariantMap> &) override { return record("meter store"); }
    QList<QVariantMap> cancellations() const override { return {}; }

    QStringList *log;

private:
    bool record(const char *call)
    {
        log->append(QLatin1String(call));
        return true;
    }
};

// The hub's modules as recording fakes that share one log; the device root
// is real, with recording children (log lines "<child> <op> <cmd>") unless
// `realChildren` asks for its own.
class recordingModules : public moduleFactory
{
public:
    mutable QStringList log;
    mutable recordingChildFactory children;
    mutable recordingCom *com = nullptr;
    mutable recordingMeters *meters = nullptr;
    bool comFails = false;
    bool hostFails = false;
    bool realChildren = false; // the device root makes its own children

    recordingModules() { children.log = &log; }

    device *createDevice(
        const QVariantMap &map, vCptMems &virtualMemory, QObject *hub) const override
    {
        if (realChildren)
            return moduleFactory::createDevice(map, virtualMemory, hub);
        return new device(map, children, hub);
    }
    IMeterService *createMeterManager(QObject *hub, const Timing &) const override
    {
        return meters = new recordingMeters(hub, &log);
    }
    IComManager *createComManager(QObject *hub, const Timing &) const override
    {
        return com = comFails ? nullptr : new recordingCom(hub, &log);
    }
    hostWrapper *createHostWrapper(const QString &, const QString &, quint32, const QString &,
        QObject *, const Timing &) const override
    {
        return nullptr; // only asked for when a test wants the host step to fail
    }
    recordingNode *node(const QString &name) const { return children.node(name); }
    recordingMemories *memories() const { return children.ownResult.memories; }
};

class hubTest : public testing::Test
{
protected:
    QTemporaryDir temp;
    recordingModules modules;
    recordingReceiver receiver;
    std::unique_ptr<marshaller> hub;

    // Hub state 1 and 2 are reached from a complete build; state 0 from a
    // build whose last step (the host link) fails, so every other module is
    // there. The editor's files come from `editorFolder`.
    void build(int state, const QString &editorFolder = QStringLiteral(QAD_EDITOR_DIR))
    {
        QMap<QString, QString> startup{{"devUID", "A"}, {"devModel", "QAD2470"},
            {"native", "extFileDir=" + editorFolder}, {"wkFolder", temp.filePath("work")}};
        if (state == 0)
            startup.insert("port", "7");
        bool success = true;
        hub = std::make_unique<marshaller>(startup, &success, nullptr, Timing(), modules);
        ASSERT_TRUE(hub->addModule("type_TCP", &receiver));
        if (state == 2) {
            QVariantMap none;
            ASSERT_TRUE(hub->set("cmd_DisconnectApp", none));
        }
        ASSERT_EQ(hub->state(), state);
        modules.log.clear();
    }
    QStringList &log() { return modules.log; }
};
