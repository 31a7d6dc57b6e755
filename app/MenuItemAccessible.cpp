#include "app/MenuItemAccessible.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// How many access-letter marks a caption carries ("&&" is a plain "&", not a mark).
int marks(const QString& caption) {
    int count = 0;
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            ++count;
        ++i;
    }
    return count;
}

QAccessibleInterface* menuItemFactory(const QString& /*className*/, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (!action || marks(action->text()) < 2)
        return nullptr;
    for (QObject* owner : action->associatedObjects())
        if (qobject_cast<QMenu*>(owner) || qobject_cast<QMenuBar*>(owner))
            return new MenuItemAccessible(static_cast<QWidget*>(owner), action);
    return nullptr;
}

} // namespace

MenuItemAccessible::MenuItemAccessible(QWidget* owner, QAction* action)
    : QAccessibleObject(action), m_owner(owner) {}

QString MenuItemAccessible::readCaption(const QString& caption) {
    QString read;
    read.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        else if (caption.at(i) == QLatin1Char('&'))
            continue;
        read.append(caption.at(i));
    }
    return read;
}

void MenuItemAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(menuItemFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QAction* MenuItemAccessible::action() const {
    return static_cast<QAction*>(object());
}

bool MenuItemAccessible::isValid() const {
    return QAccessibleObject::isValid() && m_owner;
}

QWindow* MenuItemAccessible::window() const {
    return m_owner ? m_owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface* MenuItemAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(m_owner.data());
}

QAccessibleInterface* MenuItemAccessible::child(int index) const {
    QMenu* menu = action()->menu();
    return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
}

int MenuItemAccessible::childCount() const {
    return action()->menu() ? 1 : 0;
}

int MenuItemAccessible::indexOfChild(const QAccessibleInterface* child) const {
    QMenu* menu = action()->menu();
    return child && menu && child->object() == menu ? 0 : -1;
}

QString MenuItemAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return readCaption(action()->text());
    case QAccessible::Accelerator:
        return QKeySequence::mnemonic(action()->text()).toString(QKeySequence::NativeText);
    default:
        return {};
    }
}

QRect MenuItemAccessible::rect() const {
    QRect area;
    if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
        area = menu->actionGeometry(action());
    else if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
        area = bar->actionGeometry(action());
    if (area.isNull() || !m_owner)
        return area;
    return QRect(m_owner->mapToGlobal(area.topLeft()), area.size());
}

QAccessible::Role MenuItemAccessible::role() const {
    return action()->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
}

QAccessible::State MenuItemAccessible::state() const {
    QAccessible::State s;
    QAction* a = action();
    s.disabled = !a->isEnabled();
    s.invisible = !a->isVisible() || !m_owner || !m_owner->isVisible();
    s.focusable = true;
    s.checkable = a->isCheckable();
    s.checked = a->isChecked();
    s.hasPopup = a->menu() != nullptr;
    if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
        s.focused = s.hotTracked = menu->activeAction() == a;
    else if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
        s.focused = s.hotTracked = bar->activeAction() == a;
    return s;
}

void* MenuItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList MenuItemAccessible::actionNames() const {
    if (!action()->isEnabled() || action()->isSeparator())
        return {};
    return {action()->menu() ? showMenuAction() : pressAction()};
}

void MenuItemAccessible::doAction(const QString& actionName) {
    QAction* a = action();
    if (!a->isEnabled() || !actionNames().contains(actionName))
        return;
    if (a->menu()) {
        if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
            bar->setActiveAction(a);
        else if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            menu->setActiveAction(a);
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
        menu->hide();
    a->trigger();
}

QStringList MenuItemAccessible::keyBindingsForAction(const QString&) const {
    return {};
}
