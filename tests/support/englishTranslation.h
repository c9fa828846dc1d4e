#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

// Installs the English variant of a translation resource (":/Alert",
// ":/Message") for as long as it lives: the resource hands out the variant of
// the default locale, so the locale is fixed while loading. Needs the
// application library linked.
class englishTranslation
{
public:
    explicit englishTranslation(const QString &resource)
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_loaded = m_translator.load(resource);
        QLocale::setDefault(saved);
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~englishTranslation() { QCoreApplication::removeTranslator(&m_translator); }
    englishTranslation(const englishTranslation &) = delete;
    englishTranslation &operator=(const englishTranslation &) = delete;

    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};
