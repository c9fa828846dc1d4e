#pragma once

#include "device.h"
#include "observerHub.h"
#include "recordingChildren.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The recording children, but the GPI inputs and outputs and the scheduler
// are the model's own.
class modelChildFactory : public recordingChildFactory
{
public:
    basedItem *createChild(deviceChild which, const deviceChildContext &context) const override
    {
        if (which == deviceChild::gpiIns || which == deviceChild::gpiOuts
            || which == deviceChild::scheduler)
            return deviceChildFactory::createChild(which, context);
        return recordingChildFactory::createChild(which, context);
    }
};

// A device root on a temporary base folder, described by a descriptor of
// its own whose "GPI" element the test chooses; the device folder exists and
// the player library keeps its items as the real one does.
class ModelChildren : public testing::Test
{
protected:
    static constexpr const char *devUID = "DEV";

    void build(const QString &gpiElement)
    {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(QDir(base.path()).mkpath("editor"));
        ASSERT_TRUE(QDir(base.path()).mkpath(devUID));
        QFile file(base.filePath("editor/TESTDEV.dev"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<DeviceDescriptor><Dev _model=\"TESTDEV\">" + gpiElement.toUtf8()
            + "</Dev></DeviceDescriptor>");
        file.close();
        root = std::make_unique<device>(
            QVariantMap{{"devUID", devUID}, {"devModel", "TESTDEV"}, {"wkFolder", base.path()},
                {"extFileFolder", base.filePath("editor")}},
            factory, &hub);
        ASSERT_TRUE(root->isBuilt());
        player()->keepsItems = true;
    }

    recordingPlayer *player() { return factory.ownResult.player; }
    QString deviceFile(const QString &name) const
    {
        return base.filePath(QString(devUID) + "/" + name);
    }

    QTemporaryDir base;
    observerHub hub;
    modelChildFactory factory;
    std::unique_ptr<device> root;
};
