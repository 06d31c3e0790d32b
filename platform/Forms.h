#pragma once
// Forms: the windows the program builds, each a control that holds its
// controls in its client area.
//
// A form's Left, Top, Width and Height are the outer window's as the design
// gives them; the client area is always the outer size less 8 x 28, whatever
// frame the window manager draws. A form bigger than the available area of
// its screen is shown in a window as big as that area, inside it, and its
// client area (of the form's own size, the controls where the design puts
// them) scrolls there.
//
// Left and Top are where the program put the window, or where the window
// system last moved it while it was shown (not what Qt reckons while it does
// not know the frame yet, which may mix the place asked for with the
// frame's size). A window is shown with its frame's top left corner at Left,
// Top. A minimised window keeps its place and size on the desktop: bounds
// set meanwhile are the form's at once, and the window's when it is back
// (a change to a minimised window makes the window manager bring it back).
//
// Activation: a form's OnActivate fires when it becomes the application's
// active form (its window activated, or brought to the front).
//
// The application object (Application.h) and the screens (Screens.h) come
// with this header.

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Screens.h"

#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QScrollArea;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : int { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = int;
enum TPosition { poDesigned, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsStayOnTop };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;

// Keys as OnKeyDown reports them: the digits are '0' to '9'.
using TShiftState = int;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr int VK_PRIOR = 0x21;   // Page Up
inline constexpr int VK_NEXT = 0x22;    // Page Down
inline constexpr int VK_NUMPAD0 = 0x60; // keypad digits: VK_NUMPAD0 + n
inline constexpr int VK_BACK = 0x08;    // Backspace
inline constexpr int VK_TAB = 0x09;     // Tab; Shift+Tab comes as VK_TAB with ssShift
inline constexpr int VK_RETURN = 0x0D;  // Enter, either key
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;
// A typed character as UTF-8; a handler that empties Key takes it.
using TKeyPressEvent = std::function<void(TObject* Sender, std::string& Key)>;

// The frame the design adds around a client area.
inline constexpr int FormFrameWidth = 8;
inline constexpr int FormFrameHeight = 28;

// Size limits of a window, outer sizes. The form fills in its current limits
// (none: 0 and a large maximum) before asking WMGetMinMaxInfo.
struct TMinMaxInfo {
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};

class TForm : public TControl {
public:
    TForm(TApplication& App, std::string Name);
    ~TForm() override;

    TApplication& App() const { return FApp; }
    QWidget* ClientWidget() const override;

    // Outer geometry in screen coordinates. A size is held within the
    // limits WMGetMinMaxInfo gives.
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetBounds(int Left, int Top, int Width, int Height) override;
    void SetClientWidth(int Width) { SetWidth(Width + FormFrameWidth); }
    void SetClientHeight(int Height) { SetHeight(Height + FormFrameHeight); }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Style);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Icons);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Position) { FPosition = Position; }
    // The window icon (a picture file, or ":/..." built in).
    void SetIcon(const std::string& FileName);

    bool Visible() const override;
    void SetVisible(bool Visible) override;
    void Show();
    void Hide();
    // Closes the window: the main form ends the program's message loop; a
    // modal form ends its ShowModal with mrCancel unless a result was set;
    // any other form is hidden. The form is never destroyed by closing.
    void Close();
    // Shows the form modally (through the dialog host, so tests answer it)
    // and returns its ModalResult; the form is hidden afterwards.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    // A result other than mrNone ends a running ShowModal.
    void SetModalResult(TModalResult Result);
    bool Modal() const { return FModal; }

    TWindowState WindowState() const;
    // Setting the state the window already has does nothing.
    void SetWindowState(TWindowState State);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Style);
    void BringToFront();
    // The form's window is the active window.
    bool Active() const;

    // The control that gets the focus when the form is shown.
    TControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TControl* Control) { FActiveControl = Control; }
    // The button Enter presses in an edit field of this form (a TButton
    // made the default sets itself).
    TControl* DefaultButton() const { return FDefaultButton; }
    void SetDefaultButton(TControl* Button) { FDefaultButton = Button; }
    // The button Esc presses anywhere on this form (a TButton made the
    // cancel button sets itself); without one, Esc closes a modal form.
    TControl* CancelButton() const { return FCancelButton; }
    void SetCancelButton(TControl* Button) { FCancelButton = Button; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
    // With KeyPreview, a digit, keypad digit, Page Up, Page Down, Backspace,
    // Tab, Enter, Esc or arrow key pressed on the form reaches OnKeyDown
    // before the focused control; a handler that sets Key to 0 takes it, and
    // the control never sees it. A key that types a character other than a
    // digit, with neither Ctrl nor Alt held, reaches OnKeyPress first, then
    // (not taken there) the control.
    bool KeyPreview = false;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

    // Size limits: the form's own limits, to be changed by a kind that
    // handles the request. Default: left as filled in.
    virtual void WMGetMinMaxInfo(TMinMaxInfo& Info);

    // For the layer: the events, each through the dispatch point.
    void DoCreate();
    void DoDestroy();
    void DoActivate();
    // Enter was pressed and no control took it: a focused push button is
    // pressed, otherwise (any other control) the default button.
    void PressEnter();
    // Esc was pressed and no control took it: see CancelButton.
    void PressEscape();
    // The window became the active one. OnActivate fires when the form
    // becomes the application's active form: not again while it stays so
    // (an error box coming and going, the window system reporting late),
    // again after another form was active or the application was inactive.
    void WindowActivated();
    // The window was closed from outside (its title bar, the window manager).
    void CloseQuery();
    // Runs the modal loop (the Qt dialog host calls it).
    TModalResult RunModalLoop();
    // A control of this form got the widget it waited for; the window is
    // about to be shown: every control gets its widget, and the widgets
    // are put in the order the controls were made, for Tab and stacking.
    void DeferredWidgetMade() override { FOrderStale = true; }
    // Stays on top while the main form does (set at each Show, and when the
    // main form's style changes while this form is shown).
    void FollowMainForm();
    void PrepareFirstShow();
    // The window changed its size (the user, the window manager).
    void WindowResized();
    // The window moved (the program, the user, the window manager).
    void WindowMoved();
    // The window was minimised, or is back.
    void WindowStateChanged();
    // The window shows less than the whole client area, which scrolls.
    bool Scrolled() const;
    // The frame that scrolls the client area.
    QScrollArea* ScrollArea() const { return FScroll; }

protected:
    // The caption is the window's title.
    void CaptionChanged() override;
    TForm* AsForm() const override { return const_cast<TForm*>(this); }

private:
    void ApplyWindowFlags();
    void ApplyLimits();
    TMinMaxInfo Limits();
    // The largest client area the window may show on the screen it is
    // about to be shown on; none where the whole form fits there.
    void FitToScreen();
    // The window's client size for a form's client area of that size.
    QSize ShownClientSize(const QSize& Client) const;

    TApplication& FApp;
    // Left and Top, as said above.
    TPoint FPlace;
    // Bounds were set while the window was minimised.
    bool FBoundsPending = false;
    QScrollArea* FScroll = nullptr;
    QWidget* FClient = nullptr;
    QSize FFit;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    TFormStyle FFormStyle = fsNormal;
    // Shown while the main form stays on top: this window does too.
    bool FOwnerOnTop = false;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    std::function<void()> FEndModal;
    TControl* FActiveControl = nullptr;
    TControl* FDefaultButton = nullptr;
    TControl* FCancelButton = nullptr;
    bool FOrderStale = false;
};
