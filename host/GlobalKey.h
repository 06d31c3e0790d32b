#pragma once
// The global key: one key combination that reaches the bar from anywhere on
// the desktop. On X11 it is grabbed on the root window, for every state of
// Caps Lock and Num Lock, and its presses come through the event stream of
// Qt's own connection. Elsewhere (a Wayland display) no key is grabbed.
//
// A combination is written as modifier names and one key name joined by
// "+": "Super+space", "Ctrl+Alt+t", "F12". Modifiers are Super (or Meta),
// Ctrl (or Control), Alt and Shift, in any case; the key is an X keysym name
// ("space", "Return", "F1", "a"), one of Qt's names for it ("Space", "Esc",
// "PgUp") or one printable character ("/").

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum TKeyModifier : unsigned { kmShift = 1, kmCtrl = 2, kmAlt = 4, kmSuper = 8 };

struct TKeyCombination {
    unsigned Modifiers = 0; // kmShift | kmCtrl | ...
    uint32_t Keysym = 0;    // 0: no key
    bool Empty() const { return Keysym == 0; }
    // "Super+Ctrl+Alt+Shift+" as held, then the keysym's name; empty for no key.
    std::string Text() const;
    bool operator==(const TKeyCombination&) const = default;
};

// The setting's default, used when the key is absent.
inline constexpr const char* kDefaultGlobalKey = "Super+space";

// Parses Text strictly. An empty text (spaces only too) is no key. Result:
// nullopt when Text is not a key combination: an unknown name, a modifier
// twice, no key or two keys, a modifier key as the key, a control character
// (a line end) anywhere, or a key without Ctrl, Alt or Super other than F1
// to F35 and the multimedia keys, which would be taken from typing
// everywhere.
std::optional<TKeyCombination> ParseKeyCombination(const std::string& Text);

// The combination a key press makes: Keysym the key's X keysym (0: unknown,
// then QtName, Qt's portable name of the key, is looked up), with
// Modifiers held. A press of a modifier key alone is no combination.
std::optional<TKeyCombination> KeyPressCombination(unsigned Modifiers, uint32_t Keysym, const std::string& QtName);

// Holds the grab of one combination while it exists. OnPress gets the X
// server's time of each press, called from the event loop.
class TGlobalKey {
public:
    using TPressEvent = std::function<void(uint32_t Time)>;
    explicit TGlobalKey(TPressEvent OnPress);
    // Releases the grab.
    ~TGlobalKey();
    TGlobalKey(const TGlobalKey&) = delete;
    TGlobalKey& operator=(const TGlobalKey&) = delete;

    // Releases the key held and grabs Key (empty: none). A key that another
    // program holds is reported on standard error ("tovra: the key ... is
    // taken by another program") and not grabbed; setting the key held
    // again does nothing. Not on X11: nothing is grabbed, and a key set
    // explicitly (Explicit) on a Wayland display is reported once.
    void Set(const TKeyCombination& Key, bool Explicit = true);
    // The key held now (empty when none, or when its grab failed).
    TKeyCombination Held() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// The desktop's active window as the root window's _NET_ACTIVE_WINDOW
// names it; 0 when there is none or the display is no X11 display.
uint64_t DesktopActiveWindow();
// Asks the window manager to activate Window (raised, restored, given the
// focus) as a direct request of the user at Time, Current being the window
// active now. Nothing when the display is no X11 display.
void RequestActiveWindow(uint64_t Window, uint32_t Time, uint64_t Current);
