#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;

// What assistive technology is told about a menu item whose caption marks more than one
// access letter ("&Delete  Single .&TXT File"): its caption without the marks. Qt's own
// menu items take off only the first mark; every other item keeps Qt's own description.
class MenuItemAccessible final : public QAccessibleObject, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QWidget* owner, QAction* action);

    // The caption as it reads: each single "&" dropped, "&&" standing for one "&".
    static QString readCaption(const QString& caption);
    // Puts this description in place of Qt's for the items that need it. Idempotent.
    static void install();

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QAction* action() const;

    QPointer<QWidget> m_owner;
};
