#pragma once

#include <QVariantMap>

// Six SD-player settings of a song, as the pages send them with its address.
inline QVariantMap songSettings(const QString &name)
{
    return {{"mem", "512"}, {"cpt", "1"}, {"mp3_folder", "music"}, {"mp3_name", name},
        {"mp3_oneShot", 1}, {"mp3_startStop", 0}, {"mp3_play", 1}, {"mp3_startMode", 0}};
}
