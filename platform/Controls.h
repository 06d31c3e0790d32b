#pragma once
// The base of every visible control: one Qt widget, placed in its parent's
// client area with the design's pixel numbers, with the font, colour, hint
// and enabled state the windows set.

#include "platform/Classes.h"
#include "platform/DragDrop.h"
#include "platform/Graphics.h"

#include <QRect>
#include <string>
#include <vector>

class QWidget;
class TForm;

// Shows or hides a child widget; one that already is as asked is left
// alone. For the layer.
void SetWidgetVisible(QWidget* Widget, bool Visible);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A widget property: true on a widget that takes every key pressed in it as
// its own (a field that records key combinations), which the window's own
// keys (the notebook's page keys) then leave to it.
inline constexpr char TakesEveryKeyProperty[] = "tovraTakesEveryKey";

class TControl : public TComponent {
public:
    // Takes ownership of Widget, puts it into Parent's client area (none: a
    // window of its own) and names it Name. Parent owns the new control.
    // No widget: a kind that defers it (see CanDefer).
    TControl(TControl* Parent, std::string Name, QWidget* Widget);
    ~TControl() override;

    // The control's Qt widget; a control whose widget waits for its window
    // (see CanDefer) gets it now.
    QWidget* Widget() const
    {
        if (FDeferred)
            const_cast<TControl*>(this)->CreateDeferredWidget();
        return FWidget;
    }
    // The widget that holds the children (the widget itself for most; a
    // control whose widget waits gets it now).
    virtual QWidget* ClientWidget() const;
    TControl* Parent() const { return FParent; }
    // The form this control sits on (itself for a form).
    TForm* ParentForm() const;

    // Position and size in the parent's client area.
    virtual int Left() const;
    virtual int Top() const;
    virtual int Width() const;
    virtual int Height() const;
    virtual void SetBounds(int Left, int Top, int Width, int Height);
    void SetLeft(int Left) { SetBounds(Left, Top(), Width(), Height()); }
    void SetTop(int Top) { SetBounds(Left(), Top, Width(), Height()); }
    void SetWidth(int Width) { SetBounds(Left(), Top(), Width, Height()); }
    void SetHeight(int Height) { SetBounds(Left(), Top(), Width(), Height); }
    // Moves the control in its parent and leaves its size alone, so that a
    // control sizing itself to its caption is not measured for the move.
    void MoveTo(int Left, int Top);
    int ClientWidth() const;
    int ClientHeight() const;

    // Alignment in the parent: alTop takes the parent's width at its top,
    // alClient fills what the aligned controls before it leave.
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Align);

    virtual bool Visible() const;
    virtual void SetVisible(bool Visible);
    bool Enabled() const;
    virtual void SetEnabled(bool Enabled);

    // Background colour (each kind draws it where it has one).
    TColor Color() const { return FColor; }
    void SetColor(TColor Color);

    // The control's font. A control follows its parent's font until its own
    // font is changed (ParentFont).
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool ParentFont);

    // The hint shows by itself, as plain text, when the pointer rests on the
    // control, if ShowHint is on.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Hint);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool ShowHint);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Caption);

    // What a screen reader says of the control: its name and description.
    // An empty name leaves the kind's own (a button's caption, a tool
    // button's hint, a group's caption); an empty description leaves the
    // hint shown. A change reaches the reader at once.
    const std::string& AccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const std::string& Name);
    const std::string& AccessibleDescription() const { return FAccessibleDescription; }
    void SetAccessibleDescription(const std::string& Description);

    void SetFocus();
    bool Focused() const;
    void Repaint();

    // Drag and drop (DragDrop.h): dmAutomatic lets the user drag the
    // control; with OnDragDrop set it takes drops that OnDragOver accepts.
    TDragMode DragMode = dmManual;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    // A drag over the control may drop here (the layer sets it; the kind
    // shows it when it paints).
    bool DropHighlight() const { return FDropHighlight; }
    void SetDropHighlight(bool Highlight);
    // The control whose widget is Widget, if any (for the layer).
    static TControl* ControlOf(const QWidget* Widget);

    // Enter, pressed on the form whose default button this control is (see
    // TForm::PressEnter): the kind that can be one (TButton) presses itself.
    virtual void PressAsDefault() {}

    // Lays out the aligned children again (after the client area changed).
    void Realign();

    // For the layer: gives this control, and every control on it, the widget
    // that waits for the window (the window is about to be shown).
    void CreateDeferredWidgets();
    // For the layer: the order in which the controls were made.
    unsigned long Serial() const { return FSerial; }
    // For the layer: where Tab stops in this control, in order, before its
    // child controls: its widget, if it takes the focus by Tab; a kind
    // made of parts of its own lists those.
    virtual std::vector<QWidget*> TabStops() const;

protected:
    // What a control asks of the window it sits on, answered by the form
    // (Forms.h): the window's control is the form itself, none for any other
    // control; a control on the window got the widget it waited for.
    virtual TForm* AsForm() const { return nullptr; }
    virtual void DeferredWidgetMade() {}
    // Hooks for the kinds: the caption, colour or font changed.
    virtual void CaptionChanged() {}
    virtual void HintChanged() {}
    virtual void ColorChanged();
    virtual void FontChanged();
    // The widget a new control's widget is made in: made with its parent,
    // it takes the parent's font and colours as it is made, before its own
    // kind would handle the change.
    static QWidget* ParentWidgetOf(TControl* Parent) { return Parent ? Parent->ClientWidget() : nullptr; }
    // The colour a control starts with (clBtnFace unless the kind says).
    void InitColor(TColor Color);
    // From now on Showing runs each time the control's widget is about to
    // be shown (its window shown, or the control itself); a kind that sizes
    // itself to its text measures there, not while its window is hidden.
    void WatchShow();
    virtual void Showing() {}

    // Whether a new control on Parent may wait for its widget: its window
    // has not been shown yet. Building the hundreds of widgets of a window
    // that stays hidden would delay the program's start for nothing (and a
    // text field lays out its text, which loads fonts). A kind that defers
    // passes no widget to the constructor; the control keeps its place,
    // size, font, colour, hint, enabled and hidden state, and the kind its
    // own, until it gets its widget from NewWidget, when its window is first
    // shown or its widget is asked for. The window then puts its controls'
    // widgets back in the order they were made, for Tab and for stacking.
    // WidgetCreated hands the kind's own state to the widget (also called
    // by a kind whose widget came with the constructor).
    static bool CanDefer(TControl* Parent);
    // The name a screen reader gets while AccessibleName is empty (none:
    // Qt's own, such as a push button's text); a kind whose name follows
    // something of its own calls UpdateAccessibleName when that changes.
    virtual std::string KindAccessibleName() const { return {}; }
    void UpdateAccessibleName();
    bool WidgetDeferred() const { return FDeferred; }
    virtual QWidget* NewWidget(QWidget* Parent);
    virtual void WidgetCreated() {}

private:
    // The control at the top of this one's parents: its window (itself
    // when it has no parent).
    TControl* TopControl() const;
    void CreateDeferredWidget();
    void ApplyWidgetFont();
    void ApplyFont();
    void ParentFontChanged(const TFont& ParentFont);

    TControl* FParent;
    QWidget* FWidget;
    bool FDeferred = false;
    // While the widget waits: its geometry (to start with, the size Qt
    // gives a new child widget) and states.
    QRect FBounds{0, 0, 100, 30};
    bool FHidden = false;
    bool FDisabled = false;
    bool FWatchShow = false;
    bool FColorSet = false;
    unsigned long FSerial;
    TAlign FAlign = alNone;
    TColor FColor = clBtnFace;
    TFont FFont;
    bool FParentFont = true;
    bool FApplyingParentFont = false;
    std::string FHint;
    bool FShowHint = false;
    std::string FCaption;
    std::string FAccessibleName;
    std::string FAccessibleDescription;
    bool FDropHighlight = false;
};
