/*
 * Sets up the process: loads two embedded translation resources, names the application after its
 * program file, and parses key=value arguments into the start-up map. It then constructs the
 * marshaller hub from that map. The constructor reports failure through its success flag, which
 * the marshaller constructor may also clear. The destructor deletes the hub before the two
 * translators.
 */
#include "deviceApplication.h"

#include "logging.h"
#include "marshaller.h"

#include <QFileInfo>
#include <QTranslator>

deviceApplication::deviceApplication(int &argc, char **argv, bool &success)
    : QCoreApplication(argc, argv)
{
    // Installed before the hub is built, so both are in effect while it is constructed.
    m_messageTranslator = installedTranslator(QStringLiteral(":/Message"));
    m_alertTranslator = installedTranslator(QStringLiteral(":/Alert"));
    setApplicationName(QFileInfo(arguments().value(0)).baseName());
    setOrganizationName(QStringLiteral("Ostrel"));
    // createMarshaller returns false on a bad command line without touching success, so success is
    // cleared here. Otherwise it returns the flag that the marshaller set.
    if (!createMarshaller(success))
        success = false;
}

deviceApplication::~deviceApplication()
{
    delete m_hub;
    delete m_messageTranslator;
    delete m_alertTranslator;
}

// A translation that does not load is no error: its texts stay untranslated.
QTranslator *deviceApplication::installedTranslator(const QString &resource)
{
    // Each translator is kept and later deleted by the destructor, whether or not it loaded.
    auto *translator = new QTranslator;
    if (translator->load(resource))
        installTranslator(translator);
    return translator;
}

bool deviceApplication::createMarshaller(bool &success)
{
    QMap<QString, QString> startup;
    // On a bad command line no hub is built, and m_hub stays null, which the destructor's delete
    // accepts.
    if (!parseCommandLine(arguments(), startup))
        return false;
    m_hub = new marshaller(startup, &success);
    return success;
}

namespace {

// Decimal digits only: toUInt() would also take a sign or surrounding blanks.
bool isPortNumber(const QString &text)
{
    // Six or more characters are refused before conversion, so "065535" fails while "08080" passes
    // as 8080.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    const uint port = text.toUInt();
    return port >= 1 && port <= 65535;
}

} // namespace

bool deviceApplication::parseCommandLine(
    const QStringList &arguments, QMap<QString, QString> &startup)
{
    QMap<QString, QString> pairs;
    for (const QString &argument : arguments) {
        // A key with no "=" keeps an empty value, so a bare "port" counts as present but then
        // fails the port check. The program path also becomes a key of its own.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals < 0)
            pairs.insert(argument, QString());
        else
            pairs.insert(argument.left(equals), argument.mid(equals + 1));
    }
    // Every missing argument is named, so whoever starts the program by hand
    // mends the command line in one go.
    bool complete = true;
    static const char *const required[] = {"id", "label", "native", "work", "port"};
    for (const char *key : required) {
        if (!pairs.contains(QLatin1String(key))) {
            qCWarning(lcApp).noquote()
                << QStringLiteral("deviceApplication::parseCommandLine() missing argument : %1")
                       .arg(QLatin1String(key));
            complete = false;
        }
    }
    if (!complete)
        return false;
    const QString port = pairs.value(QStringLiteral("port"));
    if (!isPortNumber(port)) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("deviceApplication::parseCommandLine() bad port : %1").arg(port);
        return false;
    }
    // Only these five keys are passed on; every other argument is dropped.
    startup.insert(QStringLiteral("devUID"), pairs.value(QStringLiteral("id")));
    startup.insert(QStringLiteral("port"), port);
    startup.insert(QStringLiteral("devModel"), pairs.value(QStringLiteral("label")));
    startup.insert(QStringLiteral("wkFolder"), pairs.value(QStringLiteral("work")));
    startup.insert(QStringLiteral("native"), pairs.value(QStringLiteral("native")));
    return true;
}
