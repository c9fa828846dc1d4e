/*
 * Handles scene requests of the matrix scene system (0, 10) and of the amplifiers (0, 6) against
 * scene maps in DeviceState. Both refuse operations above Edit, store the scene on Store or Edit,
 * require an existing scene for Recall or Clear, and remove it on Clear. When device.sceneEcho is
 * set, each queues a scene notification through notifyAfterReply to follow the reply. The
 * notification carries item data for a stored scene, the emergency-off text for a recall and
 * nothing extra for a clear.
 */
#include "device/sceneHandlers.h"

#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/notifications.h"
#include "device/resultCodes.h"

#include <algorithm>

namespace devsim {

namespace {

enum SceneOperation : quint16 { Recall = 0, Store = 1, Clear = 2, Edit = 3 };

constexpr int kInfoRecordSize = 152;
constexpr int kItemSize = 1384;
constexpr int kLabelSize = 40;

// Sent as the only extra or text of a recall's notification.
const QString kEmergencyOff = QStringLiteral("EMERGENCY=OFF");

// (0, 10): operation, scene number and, for a store or edit, the 152-byte
// scene information record; the reply echoes operation and number.
class MatrixSceneHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        // hasTypes checks only the leading parameters, so a Recall or Clear with extra parameters
        // is still accepted.
        if (!hasTypes(request, {TypeU16, TypeU16}) || request[0].toU16() > Edit)
            return refuse(request, kResultBadRequest);
        const quint16 operation = request[0].toU16();
        const quint16 scene = request[1].toU16();
        DeviceState &device = link.device();
        QList<QByteArray> extras;
        if (operation == Store || operation == Edit) {
            // A Store or Edit needs exactly three parameters with a 152-byte record; otherwise it
            // is refused before anything is stored.
            if (request.size() != 3 || request[2].type() != TypeBytes
                || request[2].payload().size() != kInfoRecordSize)
                return refuse(request, kResultBadRequest);
            // A Store or Edit overwrites any earlier record of the same scene number.
            device.matrixScenes[scene] = request[2].payload();
            // Item data set in matrixSceneItems for this scene is used as given; otherwise an item
            // is built from the record just stored.
            extras << device.matrixSceneItems.value(
                scene, defaultItem(scene, request[2].payload()));
        } else {
            if (!device.matrixScenes.contains(scene))
                return refuse(request, kResultNoSuchScene);
            // A Clear leaves the extras empty, while a Recall adds the emergency-off text.
            if (operation == Clear)
                device.matrixScenes.remove(scene);
            else
                extras << kEmergencyOff.toUtf8();
        }
        if (device.sceneEcho)
            link.notifyAfterReply(
                0x00, 10, notifications::matrixScene(operation, scene, 0, extras));
        return {Param::s32(0), Param::u16(operation), Param::u16(scene)};
    }

protected:
    int replySize() const override { return 3; }

private:
    // Zeros but the number, the option and the label of the stored record,
    // all little-endian as the record is.
    static QByteArray defaultItem(quint16 scene, const QByteArray &record)
    {
        // The scene number takes the first two bytes low byte first, e.g. scene 258 gives 0x02
        // then 0x01.
        QByteArray item(kItemSize, '\0');
        item[0] = char(scene & 0xFF);
        item[1] = char(scene >> 8);
        // The 42 bytes from offset 2 are replaced by the record's first 42 bytes, so the item
        // keeps its 1384-byte size.
        item.replace(2, 2 + kLabelSize, record.left(2 + kLabelSize));
        return item;
    }
};

// (0, 6): operation, amplifier, scene number and, for a store or copy, the
// "NAME=" and "PROTECT=" texts, which the reply echoes after operation,
// amplifier and number.
class AmpSceneHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        // The amplifier and scene number together form the key, so the same scene number on two
        // amplifiers is stored separately.
        if (!hasTypes(request, {TypeU16, TypeU8, TypeU16}) || request[0].toU16() > Edit)
            return refuse(request, kResultBadRequest);
        const quint16 operation = request[0].toU16();
        const quint8 amp = request[1].toU8();
        const quint16 scene = request[2].toU16();
        const QPair<quint8, quint16> key{amp, scene};
        DeviceState &device = link.device();
        // The reply echoes the three request parameters after result 0. For a Store or Edit, the
        // kept texts are appended.
        ParamList reply{Param::s32(0), request[0], request[1], request[2]};
        QStringList echoTexts;
        if (operation == Store || operation == Edit) {
            QStringList texts;
            for (int i = 3; i < request.size(); ++i) {
                // Every extra parameter must be a byte string. Texts other than "NAME=" and
                // "PROTECT=" are dropped, and a Store with none of them stores an empty list,
                // which still counts as an existing scene.
                if (request[i].type() != TypeBytes)
                    return refuse(request, kResultBadRequest);
                const QString text = QString::fromUtf8(request[i].payload());
                if (text.startsWith(QLatin1String("NAME="))
                    || text.startsWith(QLatin1String("PROTECT=")))
                    texts << text;
            }
            device.ampScenes[key] = texts;
            for (const QString &text : texts)
                reply << Param::text(text);
            // The notification texts are built after storing, so they reflect the texts just
            // given.
            echoTexts = itemTexts(device, key);
        } else {
            if (!device.ampScenes.contains(key))
                return refuse(request, kResultNoSuchScene);
            if (operation == Clear)
                device.ampScenes.remove(key);
            else
                echoTexts << kEmergencyOff;
        }
        if (device.sceneEcho)
            link.notifyAfterReply(
                0x00, 6, notifications::ampScene(operation, amp, scene, 0, echoTexts));
        return reply;
    }

protected:
    int replySize() const override { return 4; }

private:
    // The texts of a stored scene's notification: its name and protection,
    // then the four file and digest texts, as the test gave them or without
    // values.
    static QStringList itemTexts(const DeviceState &device, const QPair<quint8, quint16> &key)
    {
        QString name = QStringLiteral("NAME=");
        QString protect = QStringLiteral("PROTECT=OFF");
        for (const QString &text : device.ampScenes.value(key))
            (text.startsWith(QLatin1String("NAME=")) ? name : protect) = text;
        QStringList texts{name, protect};
        const QStringList given = device.ampSceneItemTexts.value(key);
        for (const char *itemKey : {"SGPRPST=", "SGPRSIG=", "CTRLPST=", "CTRLSIG="}) {
            // For each of the four keys, the first given text starting with that key is used; if
            // none matches, the bare key is used without a value.
            const auto it = std::find_if(given.begin(), given.end(),
                [itemKey](const QString &text) { return text.startsWith(QLatin1String(itemKey)); });
            texts << (it == given.end() ? QLatin1String(itemKey) : *it);
        }
        return texts;
    }
};

} // namespace

void addSceneHandlers(HandlerTable &table)
{
    table.add(0x00, 6, std::make_unique<AmpSceneHandler>());
    table.add(0x00, 10, std::make_unique<MatrixSceneHandler>());
}

} // namespace devsim
