/*
 * Builds one new memory per call, parented to the given host.
 */
#include "memApiPlugin.h"

#include "memApi.h"

QObject *memApiPlugin::create(QObject *host)
{
    return new memApi(host);
}
