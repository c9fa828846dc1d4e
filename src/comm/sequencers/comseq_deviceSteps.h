#pragma once

#include "comContainer.h"
#include "comSequencer.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// An operation of a few device requests in turn, each sent once the previous
// one is answered. It serves one request kind; its state is the number of the
// step whose reply it awaits, 0 once it has reported its end. Three ways of
// reporting:
// - plain: no running reports, the end as a result with progress 0 and an
//   empty text; an abort is ignored and the operation runs to its end;
// - stepped: a running report as each step's request goes out, then
//   "Complete", "Failed" (progress 0) or "Aborted";
// - phased: the operation moves between named phases itself and reports
//   each as it enters it; a failure reports the operation's own text and the
//   progress it reached (0 while starting).
// Running reports carry the step's share of the way, step × 100 / (steps +
// 1). The reports carry the request map without any "password" it held: a
// password leaves only in the final report of the operation that reads it.
class comseq_deviceSteps : public comSequencer
{
public:
    int start(const comContainer &request) final;
    int abort() final;
    int receive(const QString &name, const QList<QVariantMap> &list) final;
    int linkLost() final;

protected:
    enum class reporting { plain, stepped, phased };

    comseq_deviceSteps(comManager *manager, requestKind accepted, int steps, reporting style);

    // Sends the first request (or fails) once the request map is in params.
    virtual void begin() = 0;
    // The awaited reply of the current step (the state).
    virtual void onReply(const QVariantMap &reply) = 0;
    // Whether a stepped operation may still be cut short in its current step.
    virtual bool acceptsAbort() const { return true; }
    // The text of a failure report.
    virtual QString failureText() const;

    // Send the next step's request; a refused send ends the operation with
    // its failure report and answers false.
    bool sendStep(requestKind kind, const QString &command, QVariantMap map,
        const char *runningText = nullptr);
    bool readStep(const QString &devicePath, const char *runningText = nullptr);
    // Enters the step and reports it running with its text.
    void enterStep(int step, const char *runningText);
    // The request of the current step; its reply is the only one that counts
    // from now on. A refused request fails the operation.
    bool send(requestKind kind, const QString &command, const QVariantMap &map);

    void complete();
    void complete(const QVariantMap &map);
    void fail();
    // Logs what failed, in the form "class::method() what failed", first.
    void fail(const char *what);

    // The request's "scnNo" into sceneNo; a number beyond 16 bits is refused
    // rather than cut, as cut it would name another scene.
    bool takeSceneNumber();

    // A successful file reply that names its file; its bytes go to data.
    bool fileReply(const QVariantMap &reply, QByteArray &data);
    // A failed reply because the device has no such file.
    bool isNoSuchFile(const QVariantMap &reply);

    QVariantMap reportMap() const;
    // One of the fixed device paths.
    static QString devicePath(bool (*where)(QString &path));

    QVariantMap m_params;
    quint16 m_scnNo = 0;

private:
    int progress() const;

    const requestKind m_accepted;
    const int m_steps;
    const reporting m_style;
    bool m_starting = false;
    QString m_awaited;
};
