#pragma once

#include "quitSignals.h"

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QStringList>

class QTranslator;
class marshaller;

// The process's application object: installs the embedded translations, names
// the application after its program file, turns the command line into the
// start-up map and builds the hub from it.
class deviceApplication : public QCoreApplication
{
public:
    // `success` is set to false when any step fails; the event loop must then
    // not run.
    deviceApplication(int &argc, char **argv, bool &success);
    ~deviceApplication() override;

    // Every argument, the program path included, is split at its first "="
    // into key and value; a later key replaces an earlier one. Fails, with a
    // warning line for each missing one, unless "id", "label", "native",
    // "work" and "port" are all present (empty values are accepted, but for
    // "port", which must be a decimal number from 1 to 65535); fills "devUID",
    // "devModel", "native", "wkFolder", "port".
    static bool parseCommandLine(const QStringList &arguments, QMap<QString, QString> &startup);

private:
    QTranslator *installedTranslator(const QString &resource);
    bool createMarshaller(bool &success);

    quitSignals m_quitSignals;
    marshaller *m_hub = nullptr;
    QTranslator *m_messageTranslator = nullptr;
    QTranslator *m_alertTranslator = nullptr;
};
