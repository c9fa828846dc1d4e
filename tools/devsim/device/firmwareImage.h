#pragma once

#include <QByteArray>
#include <QString>

namespace devsim {

// The device's program and component images: files under "h:\FIRM\". Our
// test format is the image's bytes followed by the 16-byte MD5 of those
// bytes, so a transfer that lost or changed a byte is refused.
namespace firmwareImage {

constexpr int kDigestBytes = 16;

bool isImagePath(const QString &devicePath);
// The whole image for `body`: the bytes and their digest.
QByteArray build(const QByteArray &body);
// Whether the image ends with the digest of the bytes before it.
bool isValid(const QByteArray &image);

} // namespace firmwareImage

} // namespace devsim
