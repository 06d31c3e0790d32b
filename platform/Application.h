#pragma once
// The application object: the forms it creates and frees, its message loop
// and its end, idle, activation, help and the screens' changes.
//
// Idle: the application's idle handler runs once each time the event queue
// has been emptied, then the program sleeps until the next event. It never
// spins: a handler that leaves Done false is not called again at once.
//
// Activation: the application's OnActivate / OnDeactivate fire when Qt's
// application state turns active / inactive (inactive for at least a
// quarter second: focus moving between the program's own windows is no
// deactivation). The form activated last while the application is active is
// its ActiveForm (see TForm::WindowActivated).
//
// Help: HelpCommand(HELP_INDEX, 0) opens the help viewer (HelpViewer.h),
// owned by the main form, on the help file; HELP_QUIT closes it.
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
//
// Look: one style (Fusion, which draws with the palette it is given) and the
// fixed palette (Graphics.h) for the whole application, so a desktop theme's
// style or palette never reaches a control; each window holds the fixed
// palette too (Controls.h), should the theme set the application's again.

#include "platform/Classes.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QTimer;
class QWidget;
class TForm;
class THelpViewer;

// Help commands.
inline constexpr int HELP_QUIT = 2;
inline constexpr int HELP_INDEX = 3;

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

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
