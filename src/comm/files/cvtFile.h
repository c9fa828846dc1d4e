#pragma once

#include <QByteArray>
#include <QVariantMap>

// The base of the device-file converters that share one shape: a conversion
// and a pass-through, both doing nothing unless a converter needs them.
class cvtFile
{
public:
    explicit cvtFile(const QVariantMap &options);
    virtual ~cvtFile();

    virtual bool convert(const QByteArray &in, QByteArray &out);
    virtual bool passThrough(const QByteArray &in, QByteArray &out);

private:
    QVariantMap m_options;
};
