#pragma once
// Labels, edit fields, check boxes, combo boxes, push buttons, group boxes.
// A value the program sets (SetText, SetChecked, SetItemIndex, Items) fires
// no event; events come from the user only.

#include "platform/Controls.h"

#include <memory>
#include <string>

class TForm;

// A text label; sizes itself to its caption unless AutoSize is off. A label
// on a hidden window is measured when it is first shown or its size is
// asked for, so that no text is measured (and no font loaded) before then.
// A size set by SetBounds holds until the caption or font change again.
class TLabel : public TControl {
public:
    TLabel(TControl* Parent, std::string Name);
    int Width() const override;
    int Height() const override;
    void SetBounds(int Left, int Top, int Width, int Height) override;
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AutoSize);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool WordWrap);
    // No background of its own: the parent shows through.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Transparent);
    // The control the label labels, for a screen reader (its buddy). Tied
    // when the label is shown, so that neither widget is made for it.
    TControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TControl* Control);

protected:
    // For kinds that draw the label themselves.
    TLabel(TControl* Parent, std::string Name, class QLabel* Widget);
    void CaptionChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void Showing() override;
    QWidget* NewWidget(QWidget* Parent) override;
    void WidgetCreated() override;

private:
    void AdjustSize();
    void FitSize() const;
    void TieFocusControl();
    TControl* FFocusControl = nullptr;
    mutable bool FSizeStale = false;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = true;
};

// A one-line edit field. Color is its background. Enter presses the form's
// default button. On a window not yet shown its Qt field waits for the
// window (see CanDefer); text, read-only state and colour are kept.
class TEdit : public TControl {
public:
    TEdit(TControl* Parent, std::string Name);
    // The text as bytes; what the program set comes back unchanged until the
    // user edits it.
    std::string Text() const;
    void SetText(const std::string& Text);
    bool ReadOnly() const;
    void SetReadOnly(bool ReadOnly);

    // The user changed the text.
    TNotifyEvent OnChange;

protected:
    void ColorChanged() override;
    QWidget* NewWidget(QWidget* Parent) override;
    void WidgetCreated() override;

private:
    class QLineEdit* FEdit = nullptr; // none while the widget waits for the window
    std::string FText;
    bool FReadOnly = false;
};

// On a window not yet shown its Qt box waits for the window (see CanDefer);
// the state and caption are kept.
class TCheckBox : public TControl {
public:
    TCheckBox(TControl* Parent, std::string Name);
    bool Checked() const;
    void SetChecked(bool Checked);
    // The box is never narrower than its caption needs, so a face wider
    // than the design's does not cut the caption; it never gets narrower
    // than the design's width either. Measured as a label is.
    void SetBounds(int Left, int Top, int Width, int Height) override;
    int Width() const override;

    // The user toggled the box (the new state is already set).
    TNotifyEvent OnClick;

protected:
    void CaptionChanged() override;
    void FontChanged() override;
    void Showing() override;
    QWidget* NewWidget(QWidget* Parent) override;
    void WidgetCreated() override;

private:
    void FitCaption();
    void FitWidth() const;
    mutable bool FWidthStale = false;
    int FDesignWidth = 0;
    bool FChecked = false; // while the widget waits for the window
};

// A combo box; the windows use the drop-down list style only (pick, no typing).
// On a window not yet shown its Qt box waits for the window (see CanDefer);
// the entries, the selection, the drop-down count and item height are kept.
class TComboBox : public TControl {
public:
    TComboBox(TControl* Parent, std::string Name);
    ~TComboBox() override;

    // The entries (the bytes as loaded; shown as UTF-8).
    TStrings& Items();
    // The selected entry, -1 for none. Setting an index outside the list
    // selects none.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    std::string Text() const;
    // The dropped-down list shows this many rows below the box, and a
    // scroll bar for the other entries, whatever the style (some would show
    // every entry, as a menu over the box).
    int DropDownCount() const;
    void SetDropDownCount(int Count);
    void SetItemHeight(int Height);

    // A selection the user makes (mouse or keyboard) fires OnClick, then
    // OnChange.
    TNotifyEvent OnClick;
    TNotifyEvent OnChange;

protected:
    QWidget* NewWidget(QWidget* Parent) override;
    void WidgetCreated() override;

private:
    class TComboItems;
    std::unique_ptr<TComboItems> FItems;
    int FDropDownCount = 8;
    int FItemHeight = 0; // 0: the style's
};

class TButton : public TControl {
public:
    TButton(TControl* Parent, std::string Name);
    // The default button of its form: Enter in any edit field presses it.
    bool Default() const;
    void SetDefault(bool Default);
    // The cancel button of its form: Esc anywhere on the form presses it.
    bool Cancel() const;
    void SetCancel(bool Cancel);
    // A result other than mrNone is set on the form when clicked.
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Result) { FModalResult = Result; }
    // Presses the button: OnClick through the dispatch point, then the modal
    // result.
    void Click();
    // As the default button: Click.
    void PressAsDefault() override { Click(); }

    TNotifyEvent OnClick;

protected:
    void CaptionChanged() override;
    QWidget* NewWidget(QWidget* Parent) override;
    void WidgetCreated() override;

private:
    int FModalResult = 0;
};

// A framed group with a caption; the parent of its controls. A screen
// reader hears it as a group named by its caption.
class TGroupBox : public TControl {
public:
    TGroupBox(TControl* Parent, std::string Name);

protected:
    void CaptionChanged() override;
    std::string KindAccessibleName() const override { return Caption(); }
    QWidget* NewWidget(QWidget* Parent) override;
    void WidgetCreated() override;
};
