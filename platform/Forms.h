#pragma once
// Forms and the application object.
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
// Idle: the application's idle handler runs once each time the event queue
// has been emptied, then the program sleeps until the next event. It never
// spins: a handler that leaves Done false is not called again at once.
//
// Activation: a form's OnActivate fires when it becomes the application's
// active form (its window activated, or brought to the front); the
// application's OnActivate / OnDeactivate when Qt's application
// state turns active / inactive (inactive for at least a quarter second:
// focus moving between the program's own windows is no deactivation).
//
// Help: HelpCommand(HELP_INDEX, 0) opens a small viewer window, owned by
// the main form, that shows the help file's text as written (fixed pitch,
// lines never re-wrapped, scrollable; Esc closes it), or says that the file
// cannot be read; HELP_QUIT closes it.
//
// Ending: Terminate ends every running loop, the modal ones inside the main
// loop too, whatever windows are open; Run then returns, and the program's
// shut-down (DestroyForms) runs. From Terminate on, an error goes to
// standard error only, never into a box that waits. Qt's own quit request
// (the session manager ending the session) and, once HandleEndSignals was
// called, SIGTERM, SIGINT and SIGHUP all terminate this way. Further end
// signals in the shut-down's first 5 s are ignored, so its save goes on
// (a logout sends HUP and TERM together); one after that ends the process
// at once.

#include "platform/Controls.h"

#include <QSize>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QScrollArea;
class QTimer;
class QWidget;
class TApplication;
class TButton;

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

// Help commands.
inline constexpr int HELP_QUIT = 2;
inline constexpr int HELP_INDEX = 3;

// Keys as OnKeyDown reports them: the digits are '0' to '9'.
using TShiftState = int;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr int VK_PRIOR = 0x21;   // Page Up
inline constexpr int VK_NEXT = 0x22;    // Page Down
inline constexpr int VK_NUMPAD0 = 0x60; // keypad digits: VK_NUMPAD0 + n
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;

// The frame the design adds around a client area.
inline constexpr int FormFrameWidth = 8;
inline constexpr int FormFrameHeight = 28;

struct TPoint {
    int X = 0;
    int Y = 0;
};

// A rectangle on the desktop: its top left corner and its size.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// A screen of the desktop: the whole of it, and its work area (less the
// panels and docks).
struct TMonitor {
    TRect BoundsRect;
    TRect WorkareaRect;
};

// The desktop's screens, the primary one first (one 1024 x 768 screen when
// there is none).
std::vector<TMonitor> Monitors();
// The screen a window at Rect is on: the one it overlaps most, else the
// nearest one; 0 (the primary) when there is none to choose.
int MonitorOf(const TRect& Rect, const std::vector<TMonitor>& Screens);
// Where a window at Rect goes to lie whole inside the work area of its
// screen: its own place where it fits, otherwise moved just enough; a
// window bigger than the area keeps its top left corner (title bar) in it.
TPoint KeepInside(const TRect& Rect, const std::vector<TMonitor>& Screens);
// The same within one area.
TPoint KeepInside(const TRect& Rect, const TRect& Area);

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
    // The button Enter presses in an edit field of this form.
    TButton* DefaultButton() const { return FDefaultButton; }
    void SetDefaultButton(TButton* Button) { FDefaultButton = Button; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDestroy;
    // With KeyPreview, a digit, keypad digit, Page Up or Page Down pressed
    // on the form reaches OnKeyDown before the focused control; a handler
    // that sets Key to 0 takes it, and the control never sees it.
    bool KeyPreview = false;
    TKeyEvent OnKeyDown;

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
    void DeferredWidgetMade() { FOrderStale = true; }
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
    TButton* FDefaultButton = nullptr;
    bool FOrderStale = false;
};

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class THelpViewer;

class TApplication : public TComponent {
public:
    // Needs the QApplication to exist; becomes the global Application.
    TApplication();
    ~TApplication() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Title) { FTitle = Title; }
    // The icon of the windows that have none of their own (a picture file,
    // or ":/..." built in).
    void SetIcon(const std::string& FileName);
    const std::string& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& HelpFile) { FHelpFile = HelpFile; }
    // HELP_INDEX: shows the help file in the viewer; HELP_QUIT: closes the
    // viewer. Other commands do nothing. Always true.
    bool HelpCommand(int Command, long Data);
    // The help viewer's window, while open (for tests).
    QWidget* HelpWindow() const;

    // Creates a form of type T into Ref: constructs it, sets Ref, then runs
    // its OnCreate through the dispatch point. The first form is the main
    // form. Forms are destroyed in reverse order (DestroyForms). Ref is not
    // remembered: it may be a variable that is gone before the forms are,
    // so clearing it after DestroyForms is the caller's.
    template <class T>
    void CreateForm(T*& Ref)
    {
        T* form = new T(*this);
        Ref = form;
        AddForm(form);
        form->DoCreate();
    }
    TForm* MainForm() const { return FMainForm; }
    int FormCount() const { return static_cast<int>(FForms.size()); }

    // Shows the main form and processes events until the main form closes
    // or Terminate is called.
    void Run();
    // Ends the message loop and every modal loop running inside it (or,
    // before Run, those of the start-up); Run then returns at once.
    void Terminate();
    // SIGTERM, SIGINT and SIGHUP call Terminate from the event loop; more
    // of them in the first 5 s after the first one (or after Terminate) are
    // ignored, a later one ends the process at once.
    void HandleEndSignals();
    // Catches those signals from now on, before any application exists:
    // one that comes early waits until HandleEndSignals is called.
    static void CatchEndSignals();
    bool Terminated() const { return FTerminated; }
    // Fires OnDestroy of every form and frees it, the last created first.
    void DestroyForms();
    // The window system is gone and the process is ending under Qt's exit:
    // OnDestroy of every form fires as DestroyForms fires it, but no window
    // is freed, since Qt has already let go of parts of itself.
    void AbandonForms();

    // One idle pass through the dispatch point (the event loop calls it when
    // its queue has been emptied).
    void Idle();
    // Qt's application state changed: an activation is reported at once, a
    // deactivation once it has lasted a quarter second.
    void StateChanged(bool Active);
    // The application became active / inactive.
    void Activate();
    void Deactivate();
    bool IsActive() const { return FActive; }

    void ShowException(const std::exception& E);

    // The form last activated while the application was active (none after
    // a deactivation); see TForm::WindowActivated.
    TForm* ActiveForm() const { return FActiveForm; }
    void FormActivated(TForm* Form);
    void FormGone(TForm* Form);
    // The main form's style changed: the forms shown follow it.
    void MainFormStyleChanged();

    TIdleEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // A screen was added or removed, or one changed its size or work area
    // (once for each burst of such changes, after them).
    TNotifyEvent OnScreensChanged;
    // Fires OnScreensChanged once, after the changes now queued.
    void ScreensChanged();

private:
    void AddForm(TForm* Form);

    std::vector<TForm*> FForms;
    TForm* FMainForm = nullptr;
    TForm* FActiveForm = nullptr;
    std::string FTitle = "Tovra";
    std::string FHelpFile;
    std::unique_ptr<THelpViewer> FHelp;
    std::unique_ptr<QTimer> FDeactivateTimer;
    std::unique_ptr<QObject> FQuitFilter;
    std::unique_ptr<QObject> FEndSignals;
    bool FTerminated = false;
    bool FActive = false;
    bool FInIdle = false;
    bool FScreensChangePending = false;
    bool FInRun = false;
    bool FExitedLoops = false;
    std::vector<std::function<void()>> FDisconnect;
};

extern TApplication* Application;

// The screen the forms are placed on.
int ScreenWidth();
int ScreenHeight();
