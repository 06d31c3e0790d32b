/*
 * Implements the label, edit field, check box, combo box, push button and group box over Qt
 * widgets. Where CanDefer allows it, a constructor passes no widget and leaves its making to
 * NewWidget. Until then setters keep their values in fields, and WidgetCreated later copies these
 * into the widget and connects its signals; code that touches the widget therefore first asks
 * whether it exists. Sizes that follow from a caption or font are marked stale and measured when
 * the control is shown or its size is asked for.
 */
#include "platform/StdCtrls.h"

#include "platform/Accessible.h"
#include "platform/Forms.h"
#include "platform/QtText.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QApplication>
#include <QPushButton>

// ---- TLabel

TLabel::TLabel(TControl* Parent, std::string Name)
    : TLabel(Parent, std::move(Name), CanDefer(Parent) ? nullptr : new QLabel(ParentWidgetOf(Parent)))
{
}

// Also taken by a derived label that brings its own QLabel. WidgetCreated called from here is this
// class's version, even if a derived class overrides it, so such a class does its own setup in its
// constructor.
TLabel::TLabel(TControl* Parent, std::string Name, QLabel* Label) : TControl(Parent, std::move(Name), Label)
{
    if (!WidgetDeferred())
        WidgetCreated();
    WatchShow();
    AdjustSize();
}

QWidget* TLabel::NewWidget(QWidget* Parent) { return new QLabel(Parent); }

void TLabel::WidgetCreated()
{
    auto* l = static_cast<QLabel*>(Widget());
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Qt would otherwise guess from the text whether it is rich text, and a caption that looks
    // like markup would not show as written.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(FWordWrap);
    l->setText(QStr(Caption()));
    l->setAutoFillBackground(!FTransparent);
}

void TLabel::SetAutoSize(bool AutoSize)
{
    FAutoSize = AutoSize;
    AdjustSize();
}

void TLabel::SetWordWrap(bool WordWrap)
{
    FWordWrap = WordWrap;
    if (!WidgetDeferred())
        static_cast<QLabel*>(Widget())->setWordWrap(WordWrap);
    AdjustSize();
}

void TLabel::SetTransparent(bool Transparent)
{
    FTransparent = Transparent;
    // Drawn with its own colour from now on.
    SetColor(Color());
}

void TLabel::CaptionChanged()
{
    if (!WidgetDeferred())
        static_cast<QLabel*>(Widget())->setText(QStr(Caption()));
    AdjustSize();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    AdjustSize();
}

void TLabel::ColorChanged()
{
    TControl::ColorChanged();
    // Set after the base class has handled the colour, so that a transparent label stays unfilled
    // whatever was done there.
    if (!WidgetDeferred())
        Widget()->setAutoFillBackground(!FTransparent);
}

// Marks the size stale instead of measuring it, so that many changes before the label is shown
// cost one measurement. A label that wraps, or has auto-size off, keeps the size it was given. A
// visible label is fitted at once.
void TLabel::AdjustSize()
{
    FSizeStale = FAutoSize && !FWordWrap;
    if (FSizeStale && !WidgetDeferred() && Widget()->isVisible())
        FitSize();
}

// Const because Width and Height call it. The mark is cleared first, so a size query made during
// the resize does not come back in here.
void TLabel::FitSize() const
{
    FSizeStale = false;
    Widget()->resize(Widget()->sizeHint());
}

void TLabel::Showing()
{
    if (FSizeStale)
        FitSize();
    TieFocusControl();
}

// While the label is not visible the control is just remembered, and its widget is not asked for;
// Showing ties the two later.
void TLabel::SetFocusControl(TControl* Control)
{
    FFocusControl = Control;
    if (!WidgetDeferred() && Widget()->isVisible())
        TieFocusControl();
}

void TLabel::TieFocusControl()
{
    auto* l = static_cast<QLabel*>(Widget());
    QWidget* buddy = FFocusControl ? FFocusControl->Widget() : nullptr;
    if (l->buddy() != buddy)
        l->setBuddy(buddy);
}

// Settles a stale size first, so that a layout computed before the label is shown already uses the
// fitted width.
int TLabel::Width() const
{
    if (FSizeStale)
        FitSize();
    return TControl::Width();
}

int TLabel::Height() const
{
    if (FSizeStale)
        FitSize();
    return TControl::Height();
}

void TLabel::SetBounds(int Left, int Top, int Width, int Height)
{
    TControl::SetBounds(Left, Top, Width, Height);
    // The given size stands, even with auto-size on, until a change of caption, font or wrapping
    // marks it stale again.
    FSizeStale = false;
}

// ---- TEdit

TEdit::TEdit(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), CanDefer(Parent) ? nullptr : new QLineEdit(ParentWidgetOf(Parent)))
{
    if (!WidgetDeferred())
        WidgetCreated();
    InitColor(clWindow);
}

QWidget* TEdit::NewWidget(QWidget* Parent) { return new QLineEdit(Parent); }

void TEdit::WidgetCreated()
{
    FEdit = static_cast<QLineEdit*>(Widget());
    FEdit->setFrame(true);
    FEdit->setReadOnly(FReadOnly);
    FEdit->setText(QStr(FText));
    // Setting the text leaves the cursor at its end, which would scroll a long text so that its
    // beginning is out of sight.
    FEdit->setCursorPosition(0);
    // Qt sends textEdited for the user's edits but not for setText, so SetText fires no OnChange.
    QObject::connect(FEdit, &QLineEdit::textEdited, [this](const QString&) { Dispatch(OnChange, this); });
    // The colour came before the field.
    ColorChanged();
}

// Going through Qt's text can lose bytes: one that is not valid UTF-8 is shown as a replacement
// character, which would come back as three other bytes. As long as the field shows what FText
// decodes to, FText itself is returned.
std::string TEdit::Text() const
{
    if (!FEdit)
        return FText;
    const QString shown = FEdit->text();
    // The bytes the program set, unless the user changed them since.
    if (shown == QStr(FText))
        return FText;
    return StdStr(shown);
}

void TEdit::SetText(const std::string& Text)
{
    // Kept even when the field exists, because Text compares the shown text with it.
    FText = Text;
    if (FEdit) {
        FEdit->setText(QStr(Text));
        FEdit->setCursorPosition(0);
    }
}

bool TEdit::ReadOnly() const { return FReadOnly; }

void TEdit::SetReadOnly(bool ReadOnly)
{
    FReadOnly = ReadOnly;
    if (FEdit)
        FEdit->setReadOnly(ReadOnly);
}

// Does nothing before the field exists; WidgetCreated calls it again to catch up.
void TEdit::ColorChanged()
{
    if (!FEdit)
        return;
    // The colour is the field's background, disabled or not.
    QPalette pal = FEdit->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::Base, ToQColor(Color()));
    FEdit->setPalette(pal);
    FEdit->update();
}

// ---- TCheckBox

TCheckBox::TCheckBox(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), CanDefer(Parent) ? nullptr : new QCheckBox(ParentWidgetOf(Parent)))
{
    if (!WidgetDeferred())
        WidgetCreated();
    WatchShow();
}

QWidget* TCheckBox::NewWidget(QWidget* Parent) { return new QCheckBox(Parent); }

void TCheckBox::WidgetCreated()
{
    auto* b = static_cast<QCheckBox*>(Widget());
    b->setText(QStr(Caption()));
    b->setChecked(FChecked);
    // Qt sends clicked for the user's action and not for setChecked, so SetChecked fires no
    // OnClick.
    QObject::connect(b, &QCheckBox::clicked, [this](bool) { Dispatch(OnClick, this); });
}

bool TCheckBox::Checked() const
{
    // FChecked holds what the program set last. Once the widget exists the user may have changed
    // the mark, so the widget has the answer.
    return WidgetDeferred() ? FChecked : static_cast<QCheckBox*>(Widget())->isChecked();
}

void TCheckBox::SetChecked(bool Checked)
{
    FChecked = Checked;
    if (!WidgetDeferred())
        static_cast<QCheckBox*>(Widget())->setChecked(Checked);
}

void TCheckBox::SetBounds(int Left, int Top, int Width, int Height)
{
    // Remembered as the least width, since fitting may make the widget wider than this.
    FDesignWidth = Width;
    TControl::SetBounds(Left, Top, Width, Height);
    FitCaption();
}

int TCheckBox::Width() const
{
    if (FWidthStale)
        FitWidth();
    return TControl::Width();
}

// Without a design width there is nothing to fit, so a box that was never given bounds keeps the
// widget's own size. Otherwise the width is fitted now if the box is visible, or left stale for
// Showing or Width.
void TCheckBox::FitCaption()
{
    FWidthStale = FDesignWidth > 0;
    if (FWidthStale && !WidgetDeferred() && Widget()->isVisible())
        FitWidth();
}

void TCheckBox::FitWidth() const
{
    FWidthStale = false;
    QWidget* w = Widget();
    // With a design width of 100, a caption needing 130 widens the box to 130, and a later one
    // needing 80 brings it back to 100. The height stays as it is.
    w->resize(std::max(FDesignWidth, w->sizeHint().width()), w->height());
}

void TCheckBox::Showing()
{
    if (FWidthStale)
        FitWidth();
}

void TCheckBox::CaptionChanged()
{
    if (!WidgetDeferred())
        static_cast<QCheckBox*>(Widget())->setText(QStr(Caption()));
    FitCaption();
}

void TCheckBox::FontChanged()
{
    TControl::FontChanged();
    FitCaption();
}

// ---- TComboBox

namespace {

// Copies the bytes with their count, so a zero byte inside the string does not cut it short.
QByteArray Bytes(const std::string& S) { return QByteArray(S.data(), static_cast<qsizetype>(S.size())); }

// Draws the drop-down list's entries in rows of a fixed height. A style
// sheet on the list is not enough: the combo box's own menu delegate sizes
// the rows from the style and ignores it.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    TItemHeightDelegate(int Height, QObject* Parent) : QStyledItemDelegate(Parent), FHeight(Height) {}
    void SetHeight(int Height) { FHeight = Height; }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The width still comes from the entry's text; the height alone is fixed.
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), FHeight};
    }

private:
    int FHeight;
};

// The application's style, except that a combo box drops its list down
// below itself: a style that shows the list as a menu ignores the box's
// count of visible entries. One for all the boxes, freed with the
// application.
class TDropDownStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        if (Hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

QStyle* DropDownStyle()
{
    // Turns null when the application object deletes the style, so a later call makes a new one
    // instead of returning a dead pointer.
    static QPointer<TDropDownStyle> style;
    if (!style) {
        // Based on a copy of the application's style (a proxy without one
        // would take the desktop's).
        style = new TDropDownStyle(QStyleFactory::create(QApplication::style()->name()));
        // A widget does not take ownership of a style it is given, so the application object is
        // made its owner.
        style->setParent(qApp);
    }
    return style;
}

void ApplyItemHeight(QComboBox* Box, int Height)
{
    // One delegate per box, changed in place (the box does not free a
    // delegate it is given).
    if (auto* d = dynamic_cast<TItemHeightDelegate*>(Box->itemDelegate())) {
        d->SetHeight(Height);
        // The view keeps the row positions it has worked out, so a new height shows after a fresh
        // layout.
        Box->view()->doItemsLayout();
    } else
        Box->setItemDelegate(new TItemHeightDelegate(Height, Box));
    if (auto* list = qobject_cast<QListView*>(Box->view())) {
        // All rows have the same height, so the view need not measure them one by one.
        list->setUniformItemSizes(true);
        list->setSpacing(0);
    }
}

} // namespace

// The entries. Once the Qt combo box exists they are kept in it: each item
// shows its text as UTF-8 and keeps its exact bytes as item data. Until
// then a list and the selected index stand in, changed as the Qt box would
// change its own. Changes fire nothing.
class TComboBox::TComboItems : public TStrings {
public:
    // FBox decides which store counts: null means FLines and FIndex, otherwise the Qt box alone.
    // FIndex is either -1 or the place of an entry in FLines, and the methods below keep it so.
    int Count() const override { return FBox ? FBox->count() : static_cast<int>(FLines.size()); }
    std::string Strings(int Index) const override
    {
        CheckIndex(Index, Count());
        if (!FBox)
            return FLines[static_cast<size_t>(Index)];
        const QByteArray b = FBox->itemData(Index).toByteArray();
        return std::string(b.constData(), static_cast<size_t>(b.size()));
    }
    void Put(int Index, const std::string& S) override
    {
        CheckIndex(Index, Count());
        if (!FBox) {
            FLines[static_cast<size_t>(Index)] = S;
            return;
        }
        const QSignalBlocker block(FBox);
        FBox->setItemText(Index, QStr(S));
        // Text and data must change together, since Strings reads the data while the user sees the
        // text.
        FBox->setItemData(Index, Bytes(S));
    }
    void Insert(int Index, const std::string& S) override
    {
        // The place after the last entry is allowed here, so the limit is one higher: with 3
        // entries, index 3 appends.
        CheckIndex(Index, Count() + 1);
        if (!FBox) {
            // With entry 1 selected, an insert at 0 or 1 makes it entry 2, while an insert at 2
            // leaves it at 1.
            FLines.insert(FLines.begin() + Index, S);
            // The selected entry moves down with it.
            if (FIndex >= Index)
                ++FIndex;
            return;
        }
        const QSignalBlocker block(FBox);
        const int selected = FBox->currentIndex();
        FBox->insertItem(Index, QStr(S), Bytes(S));
        // Inserting into an empty list selects nothing.
        if (selected < 0)
            FBox->setCurrentIndex(-1);
    }
    void Delete(int Index) override
    {
        CheckIndex(Index, Count());
        if (!FBox) {
            // With entry 2 selected, deleting entry 0 makes it entry 1, and deleting entry 2
            // itself leaves -1.
            FLines.erase(FLines.begin() + Index);
            if (FIndex == Index)
                FIndex = -1;
            else if (FIndex > Index)
                --FIndex;
            return;
        }
        const QSignalBlocker block(FBox);
        // Read before the removal, because Qt then moves the selection to a neighbour and its
        // index no longer tells which entry was selected.
        const int selected = FBox->currentIndex();
        FBox->removeItem(Index);
        // Deleting the selected entry leaves none selected.
        if (selected == Index)
            FBox->setCurrentIndex(-1);
    }
    void Clear() override
    {
        if (!FBox) {
            FLines.clear();
            FIndex = -1;
            return;
        }
        const QSignalBlocker block(FBox);
        FBox->clear();
    }
    void SetStrings(const std::vector<std::string>& Lines) override
    {
        if (!FBox) {
            FLines = Lines;
            FIndex = -1;
            return;
        }
        const QSignalBlocker block(FBox);
        FBox->clear();
        for (const std::string& l : Lines)
            FBox->addItem(QStr(l), Bytes(l));
        // Qt selects the first entry added to an empty box; this takes that back, so a new list
        // starts with none selected, as FIndex does above.
        FBox->setCurrentIndex(-1);
    }

    int Index() const { return FBox ? FBox->currentIndex() : FIndex; }
    void SetIndex(int Index)
    {
        // An index outside the list means no selection: with 3 entries, both 3 and -5 become -1.
        const int i = Index >= 0 && Index < Count() ? Index : -1;
        if (!FBox) {
            FIndex = i;
            return;
        }
        const QSignalBlocker block(FBox);
        FBox->setCurrentIndex(i);
    }

    // The Qt box is made: it takes the entries and the selection.
    void Attach(QComboBox* Box)
    {
        const QSignalBlocker block(Box);
        for (const std::string& l : FLines)
            Box->addItem(QStr(l), Bytes(l));
        // Done even for -1, because adding the first entry has made Qt select it.
        Box->setCurrentIndex(FIndex);
        // From here on the box holds the entries alone, so no second copy can fall out of step.
        FLines.clear();
        FBox = Box;
    }

private:
    QComboBox* FBox = nullptr;
    std::vector<std::string> FLines;
    int FIndex = -1;
};

TComboBox::TComboBox(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), CanDefer(Parent) ? nullptr : new QComboBox(ParentWidgetOf(Parent))),
      FItems(std::make_unique<TComboItems>())
{
    // FItems is already made at this point, which WidgetCreated needs to hand it the box.
    if (!WidgetDeferred())
        WidgetCreated();
}

// Defined here, where TComboItems is a complete type, as the unique pointer needs that to delete
// it.
TComboBox::~TComboBox() = default;

QWidget* TComboBox::NewWidget(QWidget* Parent) { return new QComboBox(Parent); }

void TComboBox::WidgetCreated()
{
    auto* c = static_cast<QComboBox*>(Widget());
    c->setEditable(false);
    c->setStyle(DropDownStyle());
    // The list's frame took its scroll bar policy from the application's
    // style, which scrolls a menu by arrows instead.
    c->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    c->setMaxVisibleItems(FDropDownCount);
    // A height of zero or less leaves the rows to Qt's own delegate.
    if (FItemHeight > 0)
        ApplyItemHeight(c, FItemHeight);
    FItems->Attach(c);
    // activated comes from the user's choice only, never from the program.
    QObject::connect(c, &QComboBox::activated, [this](int) {
        // The box already has the new index when this signal comes. Qt sends it for the entry that
        // was selected before too, so choosing that again also fires both events.
        Dispatch(OnClick, this);
        Dispatch(OnChange, this);
    });
}

TStrings& TComboBox::Items() { return *FItems; }
int TComboBox::ItemIndex() const { return FItems->Index(); }
void TComboBox::SetItemIndex(int Index) { FItems->SetIndex(Index); }

// Gives the exact bytes of the selected entry, or an empty string when none is selected.
std::string TComboBox::Text() const
{
    const int i = ItemIndex();
    return i >= 0 ? FItems->Strings(i) : std::string();
}

int TComboBox::DropDownCount() const
{
    return WidgetDeferred() ? FDropDownCount : static_cast<QComboBox*>(Widget())->maxVisibleItems();
}

void TComboBox::SetDropDownCount(int Count)
{
    if (WidgetDeferred()) {
        // Qt ignores a negative count.
        if (Count >= 0)
            FDropDownCount = Count;
    } else
        static_cast<QComboBox*>(Widget())->setMaxVisibleItems(Count);
}

void TComboBox::SetItemHeight(int Height)
{
    FItemHeight = Height;
    if (!WidgetDeferred())
        ApplyItemHeight(static_cast<QComboBox*>(Widget()), Height);
}

// ---- TButton

TButton::TButton(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), CanDefer(Parent) ? nullptr : new QPushButton(ParentWidgetOf(Parent)))
{
    if (!WidgetDeferred())
        WidgetCreated();
}

QWidget* TButton::NewWidget(QWidget* Parent) { return new QPushButton(Parent); }

void TButton::WidgetCreated()
{
    auto* b = static_cast<QPushButton*>(Widget());
    // In a dialog Qt would let a button become the default one by taking the focus; with this off,
    // the form's choice stands.
    b->setAutoDefault(false);
    // SetDefault may have been called before the widget existed, so the state is taken from the
    // form.
    b->setDefault(Default());
    CaptionChanged();
    QObject::connect(b, &QPushButton::clicked, [this](bool) { Click(); });
}

// The form holds the default button, not the button itself, so naming another one there ends this
// one's role. Without a form the answer is false.
bool TButton::Default() const
{
    const TForm* f = ParentForm();
    return f && f->DefaultButton() == this;
}

bool TButton::Cancel() const
{
    const TForm* f = ParentForm();
    return f && f->CancelButton() == this;
}

// Switching off clears the form's cancel button only if it is this one, so turning it off on one
// button does not undo another's. Without a form the call has no effect.
void TButton::SetCancel(bool Cancel)
{
    TForm* f = ParentForm();
    if (!f)
        return;
    if (Cancel)
        f->SetCancelButton(this);
    else if (f->CancelButton() == this)
        f->SetCancelButton(nullptr);
}

// Works with the form as SetCancel does, and also tells the Qt button, which draws the default
// mark.
void TButton::SetDefault(bool Default)
{
    TForm* f = ParentForm();
    if (!f)
        return;
    if (Default)
        f->SetDefaultButton(this);
    else if (f->DefaultButton() == this)
        f->SetDefaultButton(nullptr);
    if (!WidgetDeferred())
        static_cast<QPushButton*>(Widget())->setDefault(Default);
}

// OnClick is dispatched before the form gets the modal result. A result of zero means that the
// button sets none.
void TButton::Click()
{
    Dispatch(OnClick, this);
    if (FModalResult != 0)
        if (TForm* f = ParentForm())
            f->SetModalResult(FModalResult);
}

void TButton::CaptionChanged()
{
    if (WidgetDeferred())
        return;
    // "&" marks no shortcut here; show it as written.
    QString t = QStr(Caption());
    // Qt reads a single ampersand as a shortcut mark and a double one as the character: "Save &
    // Exit" becomes "Save && Exit" and shows as the former.
    t.replace("&", "&&");
    static_cast<QPushButton*>(Widget())->setText(t);
}

// ---- TGroupBox

namespace {

// An etched frame whose top line runs through the middle of the caption.
class TGroupWidget : public QWidget {
public:
    using QWidget::QWidget;
    // A plain field: whoever changes it must also call update, or the old caption stays on screen.
    QString Caption;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetrics fm(font());
        const int top = fm.height() / 2;
        // The two pixels taken off leave room for the pen and for the light copy shifted by one.
        // At 200 x 100 with a font height of 16, the dark frame spans 0 to 198 and 8 to 98, and
        // the light one ends on the last column and row, 199 and 99.
        const QRect r(0, top, width() - 2, height() - top - 2);
        p.setPen(ToQColor(clBtnShadow));
        p.drawRect(r);
        p.setPen(ToQColor(clBtnHighlight));
        p.drawRect(r.translated(1, 1));
        if (Caption.isEmpty())
            return;
        const QRect text(8, 0, fm.horizontalAdvance(Caption) + 4, fm.height());
        // Wipes out the frame's top line behind the caption, so it must come after both frames and
        // before the text.
        p.fillRect(text, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(text, Qt::AlignCenter, Caption);
    }
};

} // namespace

TGroupBox::TGroupBox(TControl* Parent, std::string Name)
    : TControl(Parent, std::move(Name), CanDefer(Parent) ? nullptr : new TGroupWidget(ParentWidgetOf(Parent)))
{
    if (!WidgetDeferred())
        WidgetCreated();
}

QWidget* TGroupBox::NewWidget(QWidget* Parent) { return new TGroupWidget(Parent); }

void TGroupBox::WidgetCreated()
{
    // The widget is a plain QWidget, which does not tell a screen reader by itself that it groups
    // others.
    SetAccessibleRole(Widget(), QAccessible::Grouping);
    CaptionChanged();
}

// Before the widget exists there is nothing to change; WidgetCreated calls this again once it
// does.
void TGroupBox::CaptionChanged()
{
    if (WidgetDeferred())
        return;
    static_cast<TGroupWidget*>(Widget())->Caption = QStr(Caption());
    Widget()->update();
    // The caption is merely painted, so the accessible name has to be brought up to date
    // separately.
    UpdateAccessibleName();
}
