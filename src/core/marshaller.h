#pragma once

#include "cptLibPreset.h"
#include "interfaces.h"
#include "moduleFactory.h"
#include "moduleRegistry.h"
#include "requestCodes.h"
#include "timing.h"
#include "vCptMems.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>

class device;
class hostWrapper;
class workingFolder;

// The hub: builds every module from the start-up map in a fixed order, owns
// them, hands requests and notifications between them, and tears them down
// in a fixed order. Modules find its interfaces by Qt's interface cast on the
// hub, their parent object.
//
// Requests are gated by the hub state and the device status and go to the
// device model, the communication manager or the meter service; the model's
// notifications reach the registered receivers, and the project-modified and
// edit flags are kept on the way. It saves and loads the project file
// "marshaller.xml" of the device folder.
class marshaller : public QObject,
                   public IData,
                   public IObserver,
                   public IModuleContainer,
                   public IComManagerRx,
                   public IComManagerHub
{
    Q_OBJECT
    Q_INTERFACES(IData IObserver IModuleContainer IComManagerRx IComManagerHub)
public:
    enum { stateNotCreated = 0, stateCreated = 1, stateDisconnected = 2 };

    // `startup` holds "devUID", "devModel", "native", "wkFolder" and "port".
    // `success` is only cleared by a failed building step, or set to the host
    // link's start result.
    marshaller(const QMap<QString, QString> &startup, bool *success, QObject *parent = nullptr,
        const Timing &timing = Timing(), const moduleFactory &factory = moduleFactory());
    ~marshaller() override;

    int state() const;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    void notify(const QString &name, const QList<QVariantMap> &list) override;

    bool addModule(const QString &type, QObject *module) override;
    bool removeModule(const QString &type, QObject *module) override;

    bool rx(const QString &cmd, const QVariantMap &map) override;

    // Results and device notifications from the communication manager.
    bool rxList(const QString &name, const QList<QVariantMap> &list) override;

    // The meter path of the communication manager; runs in a worker thread.
    bool rxMeter(const QString &name, const QList<QVariantMap> &list) override;
    QList<QVariantMap> meterCancellations() const override;
    bool notifyUdpModules(const QString &name, const QList<QVariantMap> &list);

public slots:
    void slotRxMeters(const QList<QVariantMap> &list);
    void slotSetMeter(const QVariantMap &map);

private:
    bool buildModules(
        const QMap<QString, QString> &startup, const Timing &timing, const moduleFactory &factory);
    bool notifyReceivers(const QString &name, const QList<QVariantMap> &list);
    void setFlag(bool &flag, bool value, const QString &name);
    deviceStatus devStatus() const;
    bool isOnline() const;
    bool setNetInfo(QVariantMap &map);
    bool writeParameter(QVariantMap &map);
    bool recallScene(QVariantMap &map);
    bool deviceFirst(const QString &cmd, QVariantMap &map);
    bool modelThenDevice(const QString &cmd, QVariantMap &map);
    bool pasteRecallFilter(QVariantMap &map);
    bool componentLibrary(const QString &cmd, QVariantMap &map);
    bool saveProject();
    bool loadProject(const QVariantMap &map);
    bool partialScene(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);

    // Read by the meter path in a worker thread.
    std::atomic<int> m_state{stateNotCreated};
    bool m_projectModified = false;
    bool m_editFlag = false;
    workingFolder *m_workingFolder = nullptr;
    vCptMems m_virtualMemory;
    cptLibPreset m_cptLibPreset;
    device *m_device = nullptr;
    hostWrapper *m_hostWrapper = nullptr;
    IComManager *m_comManager = nullptr;
    IMeterService *m_meterManager = nullptr;
    moduleRegistry m_modules;
};
