#pragma once
// The base of every visible control: one Qt widget, placed in its parent's
// client area with the design's pixel numbers, with the font, colour, hint
// and enabled state the windows set.

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <string>

class QWidget;
class TForm;

// Shows or hides a child widget; one that already is as asked is left
// alone. For the layer.
void SetWidgetVisible(QWidget* Widget, bool Visible);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
public:
    // Takes ownership of Widget, puts it into Parent's client area (none: a
    // window of its own) and names it Name. Parent owns the new control.
    TControl(TControl* Parent, std::string Name, QWidget* Widget);
    ~TControl() override;

    // The control's Qt widget; a control whose widget waits for its window
    // (see DeferWidget) gets it now.
    QWidget* Widget() const
    {
        if (FDeferred)
            const_cast<TControl*>(this)->CreateDeferredWidget();
        return FWidget;
    }
    // The widget that holds the children (the widget itself for most).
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

    // The hint shows by itself when the pointer rests on the control, if
    // ShowHint is on.
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Hint);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool ShowHint);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Caption);

    void SetFocus();
    bool Focused() const;
    void Repaint();

    // Lays out the aligned children again (after the client area changed).
    void Realign();

    // For the layer: gives this control, and every control on it, the widget
    // that waits for the window (the window is about to be shown).
    void CreateDeferredWidgets();

protected:
    // Hooks for the kinds: the caption, colour or font changed.
    virtual void CaptionChanged() {}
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

    // For a kind whose Qt widget is costly to create (it lays out text, so
    // it loads fonts): the control starts with a bare placeholder widget,
    // which holds its place, size, font, colour, hint and enabled state, and
    // gets its own widget from NewWidget when its window is first shown or
    // its widget is asked for, keeping its place in the tab order. On a
    // window that has been shown already it gets it at once. WidgetCreated
    // then hands the kind's own state to the new widget.
    void DeferWidget();
    bool WidgetDeferred() const { return FDeferred; }
    virtual QWidget* NewWidget() { return nullptr; }
    virtual void WidgetCreated() {}

private:
    void CreateDeferredWidget();
    void ApplyFont();
    void ParentFontChanged(const TFont& ParentFont);

    TControl* FParent;
    QWidget* FWidget;
    bool FDeferred = false;
    TAlign FAlign = alNone;
    TColor FColor = clBtnFace;
    TFont FFont;
    bool FParentFont = true;
    bool FApplyingParentFont = false;
    std::string FHint;
    bool FShowHint = false;
    std::string FCaption;
};
