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
// Every request is routed by one table: by the way it came in and its name,
// the hub states and device statuses it is served in and where it goes (the
// device model, the communication manager, the meter service, or the hub's
// own handling). The model's notifications reach the registered receivers,
// and the project-modified and edit flags are kept on the way. It saves and
// loads the project file "marshaller.xml" of the device folder.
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

    // How a request reached the hub: the six IData operations, and the
    // communication manager writing what the device holds into the model (rx).
    enum class entry { add, remove, get, set, getList, setList, writeBack };
    // Where a routed request goes.
    enum class destination {
        model, // the device model
        device, // the communication manager
        deviceFirst, // the device while online; the model when offline or refused there
        modelThenDevice, // the model, and after it the device while online
        meters, // the meter service
        hub, // the hub's own handling
        refused, // nowhere: the request fails
    };
    using handler = bool (marshaller::*)(
        const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    struct route
    {
        entry from;
        const char *name;
        QList<deviceStatus> statuses;
        destination to;
        handler run = nullptr; // only for destination::hub
        bool inEveryState = false; // served in every hub state, not only when created
    };
    // One row per routed request; a request without a row goes to the model,
    // or is refused when it comes in as a write-back.
    static const QList<route> &routes();
    static const route &routeOf(entry from, const QString &cmd);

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
    bool routed(entry from, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool toModel(entry from, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool toDevice(entry from, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool toMeters(entry from, QVariantMap &map);
    bool deviceFirst(const QString &cmd, QVariantMap &map);
    bool modelThenDevice(const QString &cmd, QVariantMap &map);
    bool sceneFollows(const QString &cmd);

    // The hub's own handling of single requests.
    bool closeApp(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool disconnectApp(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool projectModified(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool status(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool editFlag(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool writeParameter(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool recallScene(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool pasteRecallFilter(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool componentLibrary(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool saveProject(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool loadProject(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool partialScene(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);
    bool writeBackEditFlag(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool writeBackParameter(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);
    bool writeBackRecall(const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);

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
