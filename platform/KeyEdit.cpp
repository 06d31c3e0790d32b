/*
 * Turns key presses in a read-only line edit into a key combination. An event filter on the Qt
 * widget passes a press to KeyPressed, whose result decides what follows: true ends the event
 * there, false lets it go on to the widget. The filter goes on as soon as the widget exists, in
 * the constructor or in WidgetCreated. SetKey changes FKey and the shown text together, and
 * KeyPressed fires OnChange after it when the key is a new one.
 */
#include "platform/KeyEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include "platform/QtText.h"

namespace {

// Passes the field's key presses to it before the line edit sees them.
class TKeyWatch : public QObject {
public:
    TKeyWatch(QObject* Parent, TKeyEdit* Edit) : QObject(Parent), FEdit(Edit) {}

    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::ShortcutOverride) {
            // A combination of the field's own is no shortcut of the form.
            auto* k = static_cast<QKeyEvent*>(E);
            // Accepting the override makes Qt send the combination as an ordinary key press, which
            // then reaches KeyPressed.
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                E->accept();
            return false;
        }
        if (E->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(E);
        return FEdit->KeyPressed(k->key(), static_cast<unsigned>(k->modifiers().toInt()), k->nativeVirtualKey());
    }

private:
    TKeyEdit* FEdit;
};

} // namespace

TKeyEdit::TKeyEdit(TControl* Parent, std::string Name) : TEdit(Parent, std::move(Name))
{
    SetReadOnly(true);
    // A widget made at once had its WidgetCreated call inside the TEdit constructor, where this
    // class's override is not reached yet.
    if (!WidgetDeferred())
        watchKeys();
}

void TKeyEdit::WidgetCreated()
{
    TEdit::WidgetCreated();
    watchKeys();
}

void TKeyEdit::watchKeys()
{
    QWidget* w = Widget();
    // The filter is a child of the widget and is deleted with it.
    w->installEventFilter(new TKeyWatch(w, this));
    w->setProperty(TakesEveryKeyProperty, true);
}

void TKeyEdit::SetKey(const TKeyCombination& Key)
{
    FKey = Key;
    SetText(Key.Text());
}

bool TKeyEdit::KeyPressed(int QtKey, unsigned QtModifiers, uint32_t Keysym)
{
    switch (QtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true; // the combination is not complete yet
    default:
        break;
    }
    unsigned mods = 0;
    if (QtModifiers & Qt::ShiftModifier)
        mods |= kmShift;
    if (QtModifiers & Qt::ControlModifier)
        mods |= kmCtrl;
    if (QtModifiers & Qt::AltModifier)
        mods |= kmAlt;
    if (QtModifiers & Qt::MetaModifier)
        mods |= kmSuper;
    // Shift does not count: Shift+Delete clears the field too, while Ctrl+Delete goes on as a
    // combination.
    const bool alone = (mods & ~kmShift) == 0;
    if (alone && (QtKey == Qt::Key_Backspace || QtKey == Qt::Key_Delete)) {
        const bool changed = !FKey.Empty();
        SetKey({});
        if (changed)
            Dispatch(OnChange, this);
        return true;
    }
    // Qt reports Shift+Tab as Backtab, so both directions of Tab are let through.
    if (alone && (QtKey == Qt::Key_Tab || QtKey == Qt::Key_Backtab || QtKey == Qt::Key_Return ||
                  QtKey == Qt::Key_Enter || QtKey == Qt::Key_Escape))
        return false;
    // Named by the key's X keysym; without one (no X11 display), by Qt's name.
    const std::string qtName = StdStr(QKeySequence(QtKey).toString(QKeySequence::PortableText));
    const std::optional<TKeyCombination> key = KeyPressCombination(mods, Keysym, qtName);
    // Pressing the present combination again, or one that makes no key, fires nothing, yet the
    // press is still taken.
    if (key && *key != FKey) {
        SetKey(*key);
        Dispatch(OnChange, this);
    }
    return true;
}
