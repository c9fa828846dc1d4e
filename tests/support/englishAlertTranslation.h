#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

// Installs the English variant of the ":/Alert" translation for as long as
// it lives: the resource hands out the variant of the default locale, so the
// locale is fixed while loading. Needs the application library linked.
class englishAlertTranslation
{
public:
    englishAlertTranslation()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_loaded = m_translator.load(QStringLiteral(":/Alert"));
        QLocale::setDefault(saved);
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~englishAlertTranslation() { QCoreApplication::removeTranslator(&m_translator); }
    englishAlertTranslation(const englishAlertTranslation &) = delete;
    englishAlertTranslation &operator=(const englishAlertTranslation &) = delete;

    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};
