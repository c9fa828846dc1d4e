#pragma once

#include "fileHelpers.h"
#include "logging.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// One loaded descriptor per model, owned here, and an index from a key (a
// device's UID or GUID) to the descriptor of that device's model. A model is
// cached only once its file has loaded, so a file that failed is read again on
// the next request. Descriptors handed out stay valid for the cache's life.
// Main thread only. `Descriptor` is default-constructible with load(path).
template <typename Descriptor> class descriptorCache
{
public:
    descriptorCache() = default;
    ~descriptorCache()
    {
        qDeleteAll(models);
        models.clear();
        keys.clear();
    }
    Q_DISABLE_COPY_MOVE(descriptorCache)

    // The model's descriptor, from the cache or loaded from `path`, indexed
    // under `key`. False, with nothing read or changed, for a missing output, an
    // empty model or key, or a model name that is no safe file name (`caller`
    // names the operation in the debug line); false, with nothing cached, when
    // the file does not load.
    bool obtain(Descriptor **descriptor, const QString &model, const QString &key,
        const QString &path, const char *caller)
    {
        if (!descriptor || model.isEmpty() || key.isEmpty())
            return false;
        // The model name comes from requests and becomes a file name.
        if (!isSafeFileName(model)) {
            qCDebug(lcFoundation).noquote()
                << QStringLiteral("%1 invalid model name").arg(QLatin1String(caller));
            return false;
        }
        Descriptor *found = models.value(model, nullptr);
        if (!found) {
            auto loaded = std::make_unique<Descriptor>();
            if (!loaded->load(path))
                return false;
            found = loaded.release();
            models.insert(model, found);
        }
        keys.insert(key, toVariant(found));
        *descriptor = found;
        return true;
    }

    // Whether obtain would succeed for the model, without caching anything.
    bool canLoad(const QString &model, const QString &path) const
    {
        if (!isSafeFileName(model))
            return false;
        if (models.contains(model))
            return true;
        Descriptor probe;
        return probe.load(path);
    }

    void removeKey(const QString &key) { keys.remove(key); }

    // The model whose descriptor the key is indexed to; false when it is not.
    bool modelForKey(const QString &key, QString &model) const
    {
        const auto indexed = keys.constFind(key);
        if (indexed == keys.cend())
            return false;
        const void *descriptor = indexed.value().template value<void *>();
        for (auto it = models.cbegin(); it != models.cend(); ++it) {
            if (it.value() == descriptor) {
                model = it.key();
                return true;
            }
        }
        return false;
    }

    // Key -> descriptor as a raw pointer in the variant.
    const QVariantMap &keyIndex() const { return keys; }
    const QMap<QString, Descriptor *> &modelIndex() const { return models; }

    static QVariant toVariant(Descriptor *descriptor)
    {
        return QVariant::fromValue(static_cast<void *>(descriptor));
    }

private:
    QVariantMap keys;
    QMap<QString, Descriptor *> models;
};
