#pragma once

// What the handler tests share: reports handed to a handler's notify, the
// command documents pages send, and the pending list read without changing it.

#include "ntvcmd.h"
#include "recordingHub.h"

#include <QDomDocument>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <vector>

struct report
{
    QString name;
    QVariantMap map;
    bool handled = true; // what notify returns
};

class handlerTest : public hubTest
{
protected:
    static QDomDocument command(const QString &xml)
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
        return document;
    }

    // The page whose entry of the name is the oldest, "" when none waits.
    static QString waiting(ntvcmd &handler, const QString &name)
    {
        QString page;
        return handler.takePending(name, page, false) ? page : QString();
    }

    static void deliver(ntvcmd &handler, const std::vector<report> &reports)
    {
        for (size_t i = 0; i < reports.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(handler.notify(reports[i].name, reports[i].map), reports[i].handled);
        }
    }
};
