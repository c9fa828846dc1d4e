#pragma once

#include "comContainer.h"
#include "comSequencer.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// An operation of a few device requests in turn, each sent once the previous
// one is answered. It serves one request kind; its state is the number of the
// step whose reply it awaits, 0 once it has reported its end. Two ways of
// reporting:
// - plain: no running reports, the end as a result with progress 0 and an
//   empty text; an abort is ignored and the operation runs to its end;
// - stepped: a running report as each step's request goes out, with the
//   step's share of the way (step × 100 / (steps + 1)), then "Complete",
//   "Failed" or "Aborted".
// The reports carry the request map without any "password" it held: a
// password leaves only in the final report of the operation that reads it.
class comseq_deviceSteps : public comSequencer
{
public:
    int start(const comContainer &request) final;
    int abort() final;
    int receive(const QString &name, const QList<QVariantMap> &list) final;

protected:
    enum class reporting { plain, stepped };

    comseq_deviceSteps(comManager *manager, requestKind accepted, int steps, reporting style);

    // Sends the first request (or fails) once the request map is in params.
    virtual void begin() = 0;
    // The awaited reply of the current step (the state).
    virtual void onReply(const QVariantMap &reply) = 0;
    // Whether a stepped operation may still be cut short in its current step.
    virtual bool acceptsAbort() const { return true; }

    // Send the next step's request; a refused send ends the operation with
    // its failure report and answers false.
    bool sendStep(requestKind kind, const QString &command, QVariantMap map,
        const char *runningText = nullptr);
    bool readStep(const QString &devicePath, const char *runningText = nullptr);

    void complete();
    void complete(const QVariantMap &map);
    void fail();

    // A successful file reply that names its file; its bytes go to data.
    bool fileReply(const QVariantMap &reply, QByteArray &data);
    // A failed reply because the device has no such file.
    bool isNoSuchFile(const QVariantMap &reply);

    QVariantMap reportMap() const;
    // One of the fixed device paths.
    static QString devicePath(bool (*where)(QString &path));

    QVariantMap m_params;

private:
    const requestKind m_accepted;
    const int m_steps;
    const reporting m_style;
    QString m_awaited;
};
