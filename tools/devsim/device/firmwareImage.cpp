/*
 * Builds and checks firmware images, each being a body followed by the MD5 digest of that body.
 */
#include "device/firmwareImage.h"

#include <QCryptographicHash>

namespace devsim::firmwareImage {

bool isImagePath(const QString &devicePath)
{
    // The folder prefix matches in any letter case.
    return devicePath.startsWith(QStringLiteral("h:\\FIRM\\"), Qt::CaseInsensitive);
}

QByteArray build(const QByteArray &body)
{
    return body + QCryptographicHash::hash(body, QCryptographicHash::Md5);
}

bool isValid(const QByteArray &image)
{
    // An image shorter than a digest is invalid; the digest covers every byte before the last 16.
    if (image.size() < kDigestBytes)
        return false;
    QCryptographicHash digest(QCryptographicHash::Md5);
    digest.addData(QByteArrayView(image.constData(), image.size() - kDigestBytes));
    return image.right(kDigestBytes) == digest.result();
}

} // namespace devsim::firmwareImage
