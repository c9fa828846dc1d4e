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

    // Tells whether a descriptor found for `model` may serve it; one it refuses
    // is neither cached nor handed out.
    using acceptance = bool (*)(const Descriptor &descriptor, const QString &model);

    // The model's descriptor, from the cache or loaded from `path`, indexed
    // under `key`. False, with nothing read or changed, for a missing output, an
    // empty model or key, or a model name that is no safe file name (`caller`
    // names the operation in the debug line); false, with nothing cached, when
    // the file does not load or `accept` refuses the descriptor.
    bool obtain(Descriptor **descriptor, const QString &model, const QString &key,
        const QString &path, const char *caller, acceptance accept = nullptr)
    {
        if (key.isEmpty() || !obtainModel(descriptor, model, path, caller, accept))
            return false;
        keys.insert(key, toVariant(*descriptor));
        return true;
    }

    // As obtain, indexed under no key.
    bool obtainModel(Descriptor **descriptor, const QString &model, const QString &path,
        const char *caller, acceptance accept = nullptr)
    {
        if (!descriptor || model.isEmpty())
            return false;
        // The model name comes from requests and becomes a file name.
        if (!isSafeFileName(model)) {
            qCDebug(lcFoundation).noquote()
                << QStringLiteral("%1 invalid model name").arg(QLatin1String(caller));
            return false;
        }
        std::unique_ptr<Descriptor> loaded;
        Descriptor *found = models.value(model, nullptr);
        if (!found) {
            loaded = std::make_unique<Descriptor>();
            if (!loaded->load(path))
                return false;
            found = loaded.get();
        }
        if (accept && !accept(*found, model))
            return false;
        if (loaded)
            models.insert(model, loaded.release());
        *descriptor = found;
        return true;
    }

    // The descriptor obtain would hand out for the model, from the cache or
    // read from `path` into `probe`, without caching anything; null when
    // obtain would fail for want of it.
    const Descriptor *find(const QString &model, const QString &path,
        std::unique_ptr<Descriptor> &probe, acceptance accept = nullptr) const
    {
        if (!isSafeFileName(model))
            return nullptr;
        const Descriptor *found = models.value(model, nullptr);
        if (!found) {
            probe = std::make_unique<Descriptor>();
            if (!probe->load(path))
                return nullptr;
            found = probe.get();
        }
        return !accept || accept(*found, model) ? found : nullptr;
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
