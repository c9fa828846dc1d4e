#include "deviceApplication.h"

#include "marshaller.h"

#include <QFileInfo>
#include <QTranslator>

deviceApplication::deviceApplication(int &argc, char **argv, bool &success)
    : QCoreApplication(argc, argv)
{
    m_messageTranslator = installedTranslator(QStringLiteral(":/Message"));
    m_alertTranslator = installedTranslator(QStringLiteral(":/Alert"));
    setApplicationName(QFileInfo(arguments().value(0)).baseName());
    setOrganizationName(QStringLiteral("Ostrel"));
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
    auto *translator = new QTranslator;
    if (translator->load(resource))
        installTranslator(translator);
    return translator;
}

bool deviceApplication::createMarshaller(bool &success)
{
    QMap<QString, QString> startup;
    if (!parseCommandLine(arguments(), startup))
        return false;
    m_hub = new marshaller(startup, &success);
    return success;
}

bool deviceApplication::parseCommandLine(
    const QStringList &arguments, QMap<QString, QString> &startup)
{
    QMap<QString, QString> pairs;
    for (const QString &argument : arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals < 0)
            pairs.insert(argument, QString());
        else
            pairs.insert(argument.left(equals), argument.mid(equals + 1));
    }
    if (pairs.size() < 2)
        return false;
    static const char *const required[] = {"id", "label", "native", "work", "port"};
    for (const char *key : required) {
        if (!pairs.contains(QLatin1String(key)))
            return false;
    }
    startup.insert(QStringLiteral("devUID"), pairs.value(QStringLiteral("id")));
    startup.insert(QStringLiteral("port"), pairs.value(QStringLiteral("port")));
    startup.insert(QStringLiteral("devModel"), pairs.value(QStringLiteral("label")));
    startup.insert(QStringLiteral("wkFolder"), pairs.value(QStringLiteral("work")));
    startup.insert(QStringLiteral("native"), pairs.value(QStringLiteral("native")));
    return true;
}
