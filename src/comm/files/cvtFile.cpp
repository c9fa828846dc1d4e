/*
 * Default bodies for both conversions: each leaves the output untouched and reports success.
 */
#include "files/cvtFile.h"

cvtFile::cvtFile(const QVariantMap &options)
    : m_options(options)
{ }

cvtFile::~cvtFile() = default;

bool cvtFile::convert(const QByteArray &, QByteArray &)
{
    return true;
}

bool cvtFile::passThrough(const QByteArray &, QByteArray &)
{
    return true;
}
