/*
 * Builds the five "key=value" arguments. extFileDir goes inside "native" as key=value text and is
 * wrapped in angle brackets when it contains ',' or '='.
 */
#include "process/startArguments.h"

#include "codec/keyValueText.h"

namespace editorsim {

QStringList StartArguments::toList() const
{
    const QString native = writeKeyValueText({{QStringLiteral("extFileDir"), extFileDir}});
    return {QStringLiteral("id=") + id, QStringLiteral("label=") + label,
        QStringLiteral("native=") + native, QStringLiteral("work=") + work,
        QStringLiteral("port=%1").arg(port)};
}

} // namespace editorsim
