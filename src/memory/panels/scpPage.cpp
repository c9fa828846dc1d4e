/*
 * Keeps one smartphone-panel page as a record of its page key, name and template, plus an owned
 * set of controls that item commands are routed to. Page and init commands are answered here, and
 * the rest go to the base. Store writes the page element and then the controls inside it. Recall
 * merges the element's attributes into the record and then hands the same element to the controls.
 * A name or template change is reported to the owner as a modification.
 */
#include "scpPage.h"

#include "libSlots.h"
#include "pnlAttributes.h"
#include "scpKeys.h"
#include "scpPrms.h"
#include "xmlHelpers.h"

using namespace scpKeys;

namespace {

// Only the name of template 0 is kept; the switch and level counts that scpTemplateName also fills
// in are dropped.
QString defaultTemplate()
{
    QString name;
    quint16 switches = 0;
    quint16 levels = 0;
    scpTemplateName(0, name, switches, levels);
    return name;
}

} // namespace

scpPage::scpPage(const QVariantMap &map, libVMemAdapter *adapter, basedItem *owner)
    : basedItem(owner)
    , m_record{{keyPage, map.value(keyPage).toString()}, {keyName, QString()},
          {keyType, defaultTemplate()}}
    , m_controls(std::make_unique<scpPrms>(adapter, this))
{
    addRoute(cmdItem, m_controls.get());
}

scpPage::~scpPage() = default;

bool scpPage::isComplete() const
{
    return m_controls->isComplete();
}

bool scpPage::get(const QString &cmd, QVariantMap &map)
{
    if (cmd != cmdPage)
        return basedItem::get(cmd, map);
    map = m_record;
    return true;
}

bool scpPage::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdPage)
        return change(map);
    if (cmd == cmdInit)
        return reset();
    return basedItem::set(cmd, map);
}

bool scpPage::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd != cmdStore)
        return true;
    QDomElement element = appendPnlElement(parent, tagPage, m_record);
    const bool saved = m_controls->saveProject(cmd, element);
    // The page is reported as modified after every store, whether or not its controls saved.
    notifyModified();
    return saved;
}

// Merged, not replaced: what the element leaves out keeps its value.
bool scpPage::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != cmdRecall)
        return true;
    // A foreign element fails the recall before anything is merged into the record.
    if (element.tagName() != tagPage)
        return false;
    getElementAttributesAsVariants(element, m_record);
    return m_controls->loadProject(cmd, element);
}

// A template given again still starts the page over: the page handler sends
// it to clear the controls.
bool scpPage::change(const QVariantMap &map)
{
    if (map.contains(keyName))
        m_record.insert(keyName, map.value(keyName).toString());
    if (map.contains(keyType)) {
        resetControls();
        m_record.insert(keyType, map.value(keyType).toString());
    }
    notifyModified();
    return true;
}

bool scpPage::reset()
{
    m_record.insert(keyName, QString());
    // Unlike change, reset sends no modify notice, and its result is only the controls' init
    // result.
    const bool reset = resetControls();
    m_record.insert(keyType, defaultTemplate());
    return reset;
}

bool scpPage::resetControls()
{
    QVariantMap none;
    return m_controls->set(cmdInit, none);
}

void scpPage::notifyModified()
{
    QList<QVariantMap> none;
    if (owner())
        owner()->notifyUp(ntfModify, none, this);
}
