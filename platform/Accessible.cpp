/*
 * Gives chosen widgets an accessible interface driven by data kept on the widget itself. The role
 * is stored as a property and the callbacks as child objects; when Qt asks for an interface,
 * ControlFactory finds the property and builds a TAccessibleControl. The role is read once, at
 * that moment, while the callbacks are looked up at each request, so one set or replaced later
 * still takes effect.
 */
#include "platform/Accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace {

// The widget's property that holds its role.
constexpr const char* RoleProperty = "tovraAccessibleRole";

// A function the widget's interface calls, kept as a child object of the
// widget named Name, so that it goes with the widget.
template <class TFunction, const char* Name>
class THook : public QObject {
public:
    THook(QWidget* Widget, std::function<TFunction> Call) : QObject(Widget), Call(std::move(Call)) { setObjectName(Name); }
    std::function<TFunction> Call;

    static THook* Of(const QWidget* Widget)
    {
        // Found by object name among direct children only, so a nested widget's hook is not taken
        // for this one's. The class has no Q_OBJECT, hence dynamic_cast; a child of another type
        // under the same name gives null.
        return dynamic_cast<THook*>(Widget->findChild<QObject*>(Name, Qt::FindDirectChildrenOnly));
    }
    // Widget's hook becomes Call (none when empty).
    static void Set(QWidget* Widget, std::function<TFunction> Call)
    {
        // The old hook goes first: with two children of one name, Of could return the stale one.
        delete Of(Widget);
        if (Call)
            new THook(Widget, std::move(Call));
    }
};

// A widget's press action other than a button's click.
constexpr char PressName[] = "tovraAccessiblePress";
using TPressAction = THook<void(), PressName>;
// A widget's name while its accessible name is empty.
constexpr char NameSourceName[] = "tovraAccessibleNameSource";
using TNameSource = THook<QString(), NameSourceName>;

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
        // A source that is set decides the name even when it returns an empty string; the button
        // and label texts below are then not tried.
        if (const TNameSource* source = TNameSource::Of(widget()))
            return source->Call();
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
        if (button() || TPressAction::Of(widget()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& Action) override
    {
        if (Action != pressAction()) {
            QAccessibleWidget::doAction(Action);
            return;
        }
        // Needed for the hook: click() ignores a disabled button by itself, but Call would run
        // regardless.
        if (!widget()->isEnabled())
            return;
        // The hook wins over the click, so a button given a Press runs that instead of click().
        if (TPressAction* p = TPressAction::Of(widget()))
            p->Call();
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
    // An unset property reads as an invalid QVariant, which tells "no role given" from a stored
    // role of 0. Null leaves the widget to Qt's other interfaces.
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
    // An empty Press removes the hook of an earlier call.
    TPressAction::Set(Widget, std::move(Press));
}

void SetAccessibleNameSource(QWidget* Widget, std::function<QString()> Name)
{
    TNameSource::Set(Widget, std::move(Name));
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
