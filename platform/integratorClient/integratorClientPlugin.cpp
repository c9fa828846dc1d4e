/*
 * Hands out a new integratorClient, parented to the given host, per create call.
 */
#include "integratorClientPlugin.h"

#include "integratorClient.h"

QObject *integratorClientPlugin::create(QObject *host)
{
    return new integratorClient(host);
}
