#pragma once

#include "exchanges/singleStepSequencer.h"

#include <QByteArray>

// What the five device file exchanges share: one request block that starts
// with the device path ("fileDevPath", not empty) as a blob of its UTF-8
// bytes without terminator. A file travels whole in one message; the session
// cuts it into chunks and reassembles the reply.
class fileExchange : public singleStepSequencer
{
protected:
    fileExchange(IModuleNotify *notify, deviceInterface *device, const QString &name,
        receivedId replyId, int replyParams, int addressIndex);

    bool buildBlock(requestBlock &block) const override;
    // The blob payload of a checked reply's parameter.
    static QByteArray blobAt(const rcvMessageContainer &reply, int index);
};

// "cmd_DevFileRead": one file, reported as "filedata".
class seq_fileRead : public fileExchange
{
public:
    seq_fileRead(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    void takeReply(const rcvMessageContainer &reply) override;
};

// "cmd_DevFileWrite": one file from "filedata", at least one byte.
class seq_fileWrite : public fileExchange
{
public:
    seq_fileWrite(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
};

// "cmd_DevFileDel": one file; a file that is not there counts as deleted.
class seq_fileDelete : public fileExchange
{
public:
    seq_fileDelete(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool judge(const rcvMessageContainer &reply, quint32 &error) override;
};

// "cmd_DevFileHash": the device's digest of one file as "fileHash", two
// upper-case hexadecimal digits a byte; empty in every failure report.
class seq_getFileHash : public fileExchange
{
public:
    seq_getFileHash(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    void presetReport(QVariantMap &map) const override;
    void takeReply(const rcvMessageContainer &reply) override;
};

// "cmd_DevFileList": the names in a device folder as "fileList"; empty in
// every failure report, a list that its bytes do not hold included.
class seq_getFileList : public fileExchange
{
public:
    seq_getFileList(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    void presetReport(QVariantMap &map) const override;
    bool judge(const rcvMessageContainer &reply, quint32 &error) override;
};
