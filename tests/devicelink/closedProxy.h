#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPair>
#include <QTcpServer>

#include <optional>

// The proxy setting of an installer's laptop in a corporate network, with the
// proxy itself out of reach: all_proxy and http_proxy name a local port where
// nothing listens, and this process takes its proxies from the environment or
// from an application proxy on that port. Everything is put back when it goes.
//
// Qt never sends a connection to a loopback address through a proxy, so on
// 127.0.0.1 it is the meter socket's bind that shows a socket without NoProxy:
// an application proxy takes even a loopback bind, and fails it. How the
// environment alone acts depends on how Qt was built (libproxy or its own
// reader), so that setting may pass either way.
class ClosedProxy
{
public:
    enum Setting { SystemConfiguration, HttpApplicationProxy, Socks5ApplicationProxy };

    static const char *name(Setting setting)
    {
        switch (setting) {
        case SystemConfiguration:
            return "environment through the system configuration";
        case HttpApplicationProxy:
            return "HTTP application proxy";
        case Socks5ApplicationProxy:
            return "SOCKS5 application proxy";
        }
        return "";
    }

    // Asking for the application proxy while the system configuration is on
    // runs a system lookup, on a thread of Qt's own; and then there is none to
    // put back, as turning the system configuration on again drops it.
    explicit ClosedProxy(Setting setting)
        : m_savedSystemConfiguration(QNetworkProxyFactory::usesSystemConfiguration())
        , m_savedProxy(m_savedSystemConfiguration ? QNetworkProxy(QNetworkProxy::NoProxy)
                                                  : QNetworkProxy::applicationProxy())
    {
        {
            QTcpServer probe;
            // Finding a free port is no reason to ask for the system's proxies.
            probe.setProxy(QNetworkProxy::NoProxy);
            if (probe.listen(QHostAddress::LocalHost))
                m_port = probe.serverPort();
        }
        const QByteArray url = "http://127.0.0.1:" + QByteArray::number(m_port);
        setVariable("all_proxy", url);
        setVariable("http_proxy", url);
        setVariable("no_proxy", std::nullopt);
        setVariable("NO_PROXY", std::nullopt);
        const QString host = QStringLiteral("127.0.0.1");
        switch (setting) {
        case SystemConfiguration:
            QNetworkProxyFactory::setUseSystemConfiguration(true);
            break;
        case HttpApplicationProxy:
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, host, m_port));
            break;
        case Socks5ApplicationProxy:
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::Socks5Proxy, host, m_port));
            break;
        }
    }

    ~ClosedProxy()
    {
        // Setting the application proxy turns the system lookup off; the
        // lookup, when it was on (some builds of Qt start with it), goes last.
        QNetworkProxy::setApplicationProxy(m_savedProxy);
        QNetworkProxyFactory::setUseSystemConfiguration(m_savedSystemConfiguration);
        for (const auto &[variable, value] : std::as_const(m_saved)) {
            if (value)
                qputenv(variable.constData(), *value);
            else
                qunsetenv(variable.constData());
        }
    }

    ClosedProxy(const ClosedProxy &) = delete;
    ClosedProxy &operator=(const ClosedProxy &) = delete;

    bool isValid() const { return m_port != 0; }

private:
    void setVariable(const char *variable, const std::optional<QByteArray> &value)
    {
        m_saved.append({variable,
            qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt});
        if (value)
            qputenv(variable, *value);
        else
            qunsetenv(variable);
    }

    const bool m_savedSystemConfiguration;
    const QNetworkProxy m_savedProxy;
    quint16 m_port = 0;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};
