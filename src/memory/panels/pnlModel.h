#pragma once

#include "basedItem.h"

#include <QVariantMap>

#include <memory>

class libVMemAdapter;
class pnlDescriptor;
class pnlItems;

// One wall-panel slot: the panel model it carries ("devModel", which names
// the descriptor "<model>.pnl" of the editor folder), its label, its dimmer
// and, once it has a model, the items of that model.
class pnlModel : public basedItem
{
public:
    // `map` holds "pnlNo" and may name the model and label.
    pnlModel(const QVariantMap &map, const QString &descriptorFolder, libVMemAdapter *adapter,
        basedItem *owner);
    ~pnlModel() override;

    bool isValid() const { return m_valid; }

    // A model name is empty (no panel) or a safe file name.
    static bool acceptsModel(const QString &model);
    // Where the editor folder `folder` keeps the descriptor of `model`.
    static QString descriptorPath(const QString &folder, const QString &model);

    QString model() const;
    // The model the library files hold this panel's settings for: the one
    // it had when the configuration last settled; empty when they hold none.
    QString libraryModel() const { return m_libraryModel; }

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool saveProject(const QString &cmd, QDomElement &parent) override;
    bool loadProject(const QString &cmd, const QDomElement &element) override;

private:
    bool setInfo(const QVariantMap &map);
    bool setDimmer(const QVariantMap &map);
    void resetDimmer();
    void dropModel();
    bool recall(const QDomElement &element, const QVariantMap &attributes);
    // The libraries have been written for the current model.
    void settle();

    QVariantMap m_attributes;
    QString m_libraryModel;
    bool m_valid = false;
    QString m_descriptorFolder;
    libVMemAdapter *m_adapter;
    // The items read the descriptor, so they go first.
    std::unique_ptr<pnlDescriptor> m_descriptor;
    std::unique_ptr<pnlItems> m_items;
};
