#pragma once

#include "englishTranslation.h"

// The English ":/Alert" texts while it lives.
class englishAlertTranslation : public englishTranslation
{
public:
    englishAlertTranslation()
        : englishTranslation(QStringLiteral(":/Alert"))
    { }
};
