#pragma once

#include "vCptMems.h"
#include "vMemMP3Player.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

// A player library on the process's one virtual component memory, with the
// reads the tests of the library and of its users share.
class playerFixture : public ::testing::Test
{
protected:
    QString storeBytes(const QString &owner, const QByteArray &bytes)
    {
        QString number;
        EXPECT_TRUE(player.storeBytes(number, owner, bytes));
        return number;
    }
    QByteArray bytesOf(const QString &number)
    {
        QByteArray bytes;
        return player.itemData(bytes, number) ? bytes : QByteArray();
    }
    QByteArray libData()
    {
        QVariantMap map;
        EXPECT_TRUE(player.getLibData(map));
        return map.value("data").toByteArray();
    }

    static vCptMems &virtualMemory()
    {
        static vCptMems memory;
        return memory;
    }
    vMemMP3Player player{virtualMemory()};
};

// A full library document: every number a store gives out but the last is
// taken.
inline QByteArray fullLibrary()
{
    QByteArray items;
    for (int number = 1; number < 65534; ++number)
        items += "<item id=\"" + QByteArray::number(number)
            + "\" deleteKey=\"scnMp3Key\" data=\"QQ==\"/>";
    return "<vMemMp3Player>" + items + "</vMemMp3Player>";
}
