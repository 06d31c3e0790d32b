#include "platform/Accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace {

// The widget's property that holds its role.
constexpr const char* RoleProperty = "tovraAccessibleRole";

// A widget's press action other than a button's click: a child object of
// this name.
constexpr const char* PressName = "tovraAccessiblePress";
class TPressAction : public QObject {
public:
    TPressAction(QWidget* Widget, std::function<void()> Press) : QObject(Widget), Press(std::move(Press))
    {
        setObjectName(PressName);
    }
    std::function<void()> Press;
};

TPressAction* pressOf(const QWidget* Widget)
{
    return dynamic_cast<TPressAction*>(Widget->findChild<QObject*>(PressName, Qt::FindDirectChildrenOnly));
}

// A widget's name source: a child object of this name.
constexpr const char* NameSourceName = "tovraAccessibleNameSource";
class TNameSource : public QObject {
public:
    TNameSource(QWidget* Widget, std::function<QString()> Name) : QObject(Widget), Name(std::move(Name))
    {
        setObjectName(NameSourceName);
    }
    std::function<QString()> Name;
};

TNameSource* nameSourceOf(const QWidget* Widget)
{
    return dynamic_cast<TNameSource*>(Widget->findChild<QObject*>(NameSourceName, Qt::FindDirectChildrenOnly));
}

class TAccessibleControl : public QAccessibleWidget {
public:
    TAccessibleControl(QWidget* Widget, QAccessible::Role Role) : QAccessibleWidget(Widget, Role) {}

    QString text(QAccessible::Text Text) const override
    {
        if (Text != QAccessible::Name)
            return QAccessibleWidget::text(Text);
        QString name = widget()->accessibleName();
        if (!name.isEmpty())
            return name;
        if (const TNameSource* source = nameSourceOf(widget()))
            return source->Name();
        if (const auto* b = qobject_cast<const QAbstractButton*>(widget()))
            return b->text();
        if (const auto* l = qobject_cast<const QLabel*>(widget()))
            return l->text();
        return name;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto* b = button()) {
            s.pressed = b->isDown();
            if (role() == QAccessible::PageTab) {
                s.selectable = true;
                s.selected = b->isChecked();
            }
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button() || pressOf(widget()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& Action) override
    {
        if (Action != pressAction()) {
            QAccessibleWidget::doAction(Action);
            return;
        }
        if (!widget()->isEnabled())
            return;
        if (TPressAction* p = pressOf(widget()))
            p->Press();
        else if (button())
            button()->click();
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* ControlFactory(const QString&, QObject* Object)
{
    if (!Object || !Object->isWidgetType())
        return nullptr;
    const QVariant role = Object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new TAccessibleControl(static_cast<QWidget*>(Object), static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void SetAccessibleRole(QWidget* Widget, QAccessible::Role Role, std::function<void()> Press)
{
    static const bool installed = [] {
        QAccessible::installFactory(ControlFactory);
        return true;
    }();
    (void)installed;
    Widget->setProperty(RoleProperty, static_cast<int>(Role));
    delete pressOf(Widget);
    if (Press)
        new TPressAction(Widget, std::move(Press));
}

void SetAccessibleNameSource(QWidget* Widget, std::function<QString()> Name)
{
    delete nameSourceOf(Widget);
    if (Name)
        new TNameSource(Widget, std::move(Name));
}

void TellNameChanged(QWidget* Widget)
{
    // Qt builds the widget's interface for an event even when no reader
    // listens: ask first.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(Widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
