/*
 * Turns typed text or a key press into a key combination, and holds one such combination for the
 * whole desktop by grabbing it on the X root window. A grab translates the keysym into key codes
 * and the modifiers into an X mask, using tables read from the server each time, and stores the
 * results for the event filter and for the release. The filter compares key events with these
 * stored values and passes a matching press on through the event loop. When the keyboard mapping
 * changes, the old grab is released before a new one is made, because releasing needs the old
 * codes and masks. The functions at the end read the desktop's active window and ask for another
 * one to be activated.
 */
#include "host/GlobalKey.h"

#include "host/X11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---- names

std::string lower(std::string S)
{
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which bytes above 0x7f can be in a plain char.
    for (char& c : S)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// Only spaces are cut, and a blank string gives an empty one. For " Ctrl " the first letter is at
// 1 and the last at 4, so 4 characters are taken.
std::string trimmed(const std::string& S)
{
    const size_t b = S.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return S.substr(b, S.find_last_not_of(' ') - b + 1);
}

struct TModifierName {
    const char* Name;
    unsigned Modifier;
};
// The names are lower case because the parser compares them with a lowered word. Two names may
// share one modifier, so "super+meta+a" is refused as a repetition.
constexpr std::array<TModifierName, 6> kModifierNames{{
    {"super", kmSuper}, {"meta", kmSuper}, {"ctrl", kmCtrl}, {"control", kmCtrl}, {"alt", kmAlt}, {"shift", kmShift},
}};

// Qt's names of keys whose X keysym is named otherwise (lower case).
struct TAlias {
    const char* QtName;
    xkb_keysym_t Keysym;
};
// These are looked up before the xkbcommon names. Qt calls the main key "Return" and the keypad's
// "Enter", hence the keypad keysym for "enter".
constexpr std::array<TAlias, 7> kQtAliases{{
    {"esc", XKB_KEY_Escape},
    {"del", XKB_KEY_Delete},
    {"ins", XKB_KEY_Insert},
    {"pgup", XKB_KEY_Prior},
    {"pgdown", XKB_KEY_Next},
    {"enter", XKB_KEY_KP_Enter},
    {"sysreq", XKB_KEY_Sys_Req},
}};

xkb_keysym_t keyNamed(const std::string& Name)
{
    // For printable ASCII the keysym equals the character code, so "A" (0x41) becomes 0x61, the
    // keysym of "a". A space, a control character or a byte from 0x7f up gives no key.
    if (Name.size() == 1) {
        const auto c = static_cast<unsigned char>(Name[0]);
        return c > 0x20 && c < 0x7f ? xkb_keysym_to_lower(c) : XKB_KEY_NoSymbol;
    }
    const std::string l = lower(Name);
    for (const TAlias& a : kQtAliases)
        if (l == a.QtName)
            return a.Keysym;
    // The exact spelling is tried first, because some keysym names differ only in case and a
    // search that ignores case could pick the wrong one.
    xkb_keysym_t k = xkb_keysym_from_name(Name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (k == XKB_KEY_NoSymbol)
        k = xkb_keysym_from_name(Name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    return xkb_keysym_to_lower(k);
}

// Shift, Control, Caps Lock, Meta, Alt, Super, Hyper and their locks, Num
// Lock and the level shifts only change other keys.
bool isModifierKey(xkb_keysym_t K)
{
    return (K >= XKB_KEY_Shift_L && K <= XKB_KEY_Hyper_R) || K == XKB_KEY_Num_Lock ||
           (K >= XKB_KEY_ISO_Lock && K <= XKB_KEY_ISO_Level5_Lock) || K == XKB_KEY_Mode_switch;
}

// A grabbed key no longer reaches other programs, so a key used for typing needs Ctrl, Alt or
// Super. Ctrl+A, F5 and Shift+F5 pass; A, Shift+A and Ctrl+Shift_L do not.
bool valid(const TKeyCombination& C)
{
    if (C.Keysym == XKB_KEY_NoSymbol || isModifierKey(C.Keysym))
        return false;
    if (C.Modifiers & (kmCtrl | kmAlt | kmSuper))
        return true;
    // Alone or with Shift, only a key that types nothing.
    return (C.Keysym >= XKB_KEY_F1 && C.Keysym <= XKB_KEY_F35) || (C.Keysym >= 0x1008ff00 && C.Keysym <= 0x1008ffff);
}

// ---- the X side

xcb_window_t rootOf(xcb_connection_t* C) { return xcb_setup_roots_iterator(xcb_get_setup(C)).data->root; }

// The keyboard's keysyms, each keycode's in a row.
struct TKeyboard {
    // PerCode stays 0 and Syms empty when the server gives no mapping. Has() and CodesOf() then
    // find nothing.
    xcb_keycode_t First = 0;
    int PerCode = 0;
    std::vector<xcb_keysym_t> Syms;

    explicit TKeyboard(xcb_connection_t* C)
    {
        const xcb_setup_t* setup = xcb_get_setup(C);
        First = setup->min_keycode;
        // Key codes lie between 8 and 255, so the count is at most 248 and fits the request's
        // 8-bit field.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            C, xcb_get_keyboard_mapping(C, First, static_cast<uint8_t>(count)), nullptr);
        if (!r)
            return;
        PerCode = r->keysyms_per_keycode;
        const xcb_keysym_t* s = xcb_get_keyboard_mapping_keysyms(r);
        // The symbols are copied because they lie inside the reply, which is freed right after.
        Syms.assign(s, s + xcb_get_keyboard_mapping_keysyms_length(r));
        free(r);
    }

    bool Has(xcb_keycode_t Code, xcb_keysym_t Sym) const
    {
        if (Code < First || PerCode == 0)
            return false;
        // With First 8 and 7 symbols per code, code 38 has its row at 30 * 7 = 210, up to 216. The
        // loop also stops at the end of Syms, in case the table is shorter.
        const size_t row = static_cast<size_t>(Code - First) * static_cast<size_t>(PerCode);
        for (size_t i = row; i < row + static_cast<size_t>(PerCode) && i < Syms.size(); ++i)
            if (Syms[i] == Sym)
                return true;
        return false;
    }

    // A key counts if the symbol is in any column of its row, not just the unshifted one. Several
    // keys may carry the same symbol, and all of them are returned.
    std::vector<xcb_keycode_t> CodesOf(xcb_keysym_t Sym) const
    {
        std::vector<xcb_keycode_t> out;
        if (PerCode == 0)
            return out;
        const size_t codes = Syms.size() / static_cast<size_t>(PerCode);
        for (size_t k = 0; k < codes; ++k) {
            const auto code = static_cast<xcb_keycode_t>(First + k);
            if (Has(code, Sym) && std::find(out.begin(), out.end(), code) == out.end())
                out.push_back(code);
        }
        return out;
    }
};

// The X modifier masks of Alt, Super and Num Lock, found from the
// modifier mapping: the modifier that holds one of their keys.
struct TModifierMasks {
    // These usual values stay in force when the mapping cannot be read or no modifier holds the
    // keys looked for.
    uint16_t Alt = XCB_MOD_MASK_1;
    uint16_t Super = XCB_MOD_MASK_4;
    uint16_t NumLock = XCB_MOD_MASK_2;

    TModifierMasks(xcb_connection_t* C, const TKeyboard& Keys)
    {
        xcb_get_modifier_mapping_reply_t* r = xcb_get_modifier_mapping_reply(C, xcb_get_modifier_mapping(C), nullptr);
        if (!r)
            return;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
        const int per = r->keycodes_per_modifier;
        // The mapping is eight rows of "per" key codes, one row for each modifier. A code of 0 is
        // an unused place and must be skipped.
        const auto holds = [&](int Mod, std::initializer_list<xcb_keysym_t> Syms) {
            for (int i = 0; i < per; ++i)
                for (xcb_keysym_t s : Syms)
                    if (codes[Mod * per + i] && Keys.Has(codes[Mod * per + i], s))
                        return true;
            return false;
        };
        // Shift, Lock and Control are fixed; Mod1 to Mod5 are found.
        bool alt = false, super = false, num = false;
        // Row 3 is Mod1 with mask 1 << 3 = 8, and row 7 is Mod5 with mask 128. The first modifier
        // that holds a matching key wins, so later ones do not replace it.
        for (int mod = 3; mod < 8; ++mod) {
            const auto mask = static_cast<uint16_t>(1u << mod);
            if (!alt && holds(mod, {XKB_KEY_Alt_L, XKB_KEY_Alt_R, XKB_KEY_Meta_L, XKB_KEY_Meta_R}))
                Alt = mask, alt = true;
            if (!super && holds(mod, {XKB_KEY_Super_L, XKB_KEY_Super_R}))
                Super = mask, super = true;
            if (!num && holds(mod, {XKB_KEY_Num_Lock}))
                NumLock = mask, num = true;
        }
        free(r);
    }

    // Lock bits are left out on purpose; Grab() adds them as variants. Ctrl+Alt with Alt on Mod1
    // gives 4 | 8 = 12.
    uint16_t Of(unsigned Modifiers) const
    {
        uint16_t m = 0;
        if (Modifiers & kmShift)
            m |= XCB_MOD_MASK_SHIFT;
        if (Modifiers & kmCtrl)
            m |= XCB_MOD_MASK_CONTROL;
        if (Modifiers & kmAlt)
            m |= Alt;
        if (Modifiers & kmSuper)
            m |= Super;
        return m;
    }
};

} // namespace

std::string TKeyCombination::Text() const
{
    if (Empty())
        return {};
    std::string out;
    // The order is fixed, whatever order the user typed. The parser accepts these names, so the
    // text can be read back.
    for (auto [m, name] : {std::pair{kmSuper, "Super+"}, {kmCtrl, "Ctrl+"}, {kmAlt, "Alt+"}, {kmShift, "Shift+"}})
        if (Modifiers & m)
            out += name;
    char name[64] = {};
    // The key is written by its keysym name: "Ctrl+plus", not "Ctrl++", which the parser would
    // refuse for its empty word.
    if (xkb_keysym_get_name(Keysym, name, sizeof name) <= 0)
        return {};
    return out + name;
}

// There are three outcomes: nullopt for text that is refused, an empty combination for blank text
// (no key wanted), and otherwise a combination that passed valid().
std::optional<TKeyCombination> ParseKeyCombination(const std::string& Text)
{
    if (Text.size() > 200)
        return std::nullopt;
    for (const char c : Text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
    if (trimmed(Text).empty())
        return TKeyCombination{};
    TKeyCombination out;
    size_t at = 0;
    for (;;) {
        // In "Ctrl+Shift+F5" the words start at 0, 5 and 11. Each word followed by a "+" must be a
        // modifier, and the last one is the key.
        const size_t plus = Text.find('+', at);
        const std::string word = trimmed(Text.substr(at, plus == std::string::npos ? std::string::npos : plus - at));
        if (word.empty())
            return std::nullopt;
        if (plus == std::string::npos) {
            out.Keysym = keyNamed(word);
            break;
        }
        const std::string l = lower(word);
        const auto m = std::find_if(kModifierNames.begin(), kModifierNames.end(),
                                    [&](const TModifierName& n) { return l == n.Name; });
        // An unknown modifier and one given twice are both refused.
        if (m == kModifierNames.end() || (out.Modifiers & m->Modifier))
            return std::nullopt;
        out.Modifiers |= m->Modifier;
        at = plus + 1;
    }
    if (!valid(out))
        return std::nullopt;
    return out;
}

std::optional<TKeyCombination> KeyPressCombination(unsigned Modifiers, uint32_t Keysym, const std::string& QtName)
{
    TKeyCombination out{Modifiers & (kmShift | kmCtrl | kmAlt | kmSuper), 0};
    // The keysym of the event is preferred and lowered, so Ctrl+Shift+A is stored with "a" as the
    // parser would store it. Qt's name is used only without a keysym; one that contains "+" is not
    // looked up, except for the plus key itself.
    if (Keysym != 0)
        out.Keysym = xkb_keysym_to_lower(Keysym);
    else if (!QtName.empty() && QtName.find('+') == std::string::npos)
        out.Keysym = keyNamed(QtName);
    else if (QtName == "+")
        out.Keysym = XKB_KEY_plus;
    if (!valid(out))
        return std::nullopt;
    return out;
}

// ---- the grab

class TGlobalKey::TImpl : public QAbstractNativeEventFilter {
public:
    // The application object must exist by now. Without it no filter is installed and no press is
    // ever noticed.
    explicit TImpl(TPressEvent OnPress) : FOnPress(std::move(OnPress))
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installNativeEventFilter(this);
    }
    ~TImpl() override
    {
        Release();
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    void Set(const TKeyCombination& Key, bool Explicit)
    {
        // Setting the same key again does nothing, so it does not retry a grab that failed before.
        if (Key == FWanted)
            return;
        Release();
        // The wish is recorded even if the grab then fails, so that a later change of the keyboard
        // mapping can try it again. Held() tells whether it succeeded.
        FWanted = Key;
        FTaken = false;
        if (Key.Empty())
            return;
        xcb_connection_t* c = X11Connection();
        if (!c) {
            if (Explicit && QGuiApplication::platformName().startsWith("wayland"))
                std::fprintf(stderr,
                             "tovra: the key %s cannot be grabbed on a Wayland display: "
                             "bind it to \"tovra\" in your desktop's own settings\n",
                             Key.Text().c_str());
            return;
        }
        Grab(c, Key);
    }

    TKeyCombination Held() const { return FCodes.empty() ? TKeyCombination{} : FWanted; }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (FWanted.Empty() || Type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(Message);
        // The top bit marks events sent by another client. Masking it off makes 0x82 count as 2, a
        // key press.
        const uint8_t kind = e->response_type & 0x7f;
        // The keyboard's mapping changed (xmodmap, another layout): the key
        // may sit on other key codes, under other modifier bits. The core
        // event comes for a change of key symbols; a new keyboard comes only
        // as XKB's (its second byte says which XKB event).
        if (kind == XCB_MAPPING_NOTIFY ||
            (FXkbEvent != 0 && kind == FXkbEvent && (e->pad0 == XkbNewKeyboardNotify || e->pad0 == XkbMapNotify))) {
            GrabAgainSoon();
            return false;
        }
        if (FCodes.empty() || (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE))
            return false;
        // XCB uses the same structure for press and release, so one cast serves both.
        const auto* k = static_cast<const xcb_key_press_event_t*>(Message);
        if (k->event != FRoot || std::find(FCodes.begin(), FCodes.end(), k->detail) == FCodes.end())
            return false;
        const uint16_t locks = XCB_MOD_MASK_LOCK | FNumLock;
        // The low 8 bits are the modifiers; the mouse buttons above them are dropped. Ctrl with
        // Num Lock on Mod2 gives 0x14, and without the lock bits 0x12 it is 0x04, which equals the
        // mask of plain Ctrl.
        const uint16_t held = k->state & 0xff & static_cast<uint16_t>(~locks);
        if (held != FMask)
            return false;
        // The press is handled from the event loop, outside Qt's event
        // processing, where its handler may open a window of its own.
        if (kind == XCB_KEY_PRESS && FOnPress)
            QMetaObject::invokeMethod(
                &FContext, [this, time = k->time] { FOnPress(time); }, Qt::QueuedConnection);
        // The release is swallowed as well as the press, so Qt does not see half of a key stroke.
        return true;
    }

private:
    // XKB's event codes (from its extension's first event) for a new
    // keyboard and a changed mapping.
    static constexpr uint8_t XkbNewKeyboardNotify = 0;
    static constexpr uint8_t XkbMapNotify = 1;

    // A burst of mapping events (a layout switch sends several) grabs once,
    // from the event loop.
    void GrabAgainSoon()
    {
        if (FGrabQueued)
            return;
        FGrabQueued = true;
        QMetaObject::invokeMethod(
            &FContext,
            [this] {
                // The flag is cleared before anything else, so that mapping events which arrive
                // from now on can queue another round even if this one returns early.
                FGrabQueued = false;
                // A key that was on no key code may be on one now; a key
                // another program holds stays its.
                xcb_connection_t* c = FWanted.Empty() || FTaken ? nullptr : X11Connection();
                if (!c)
                    return;
                // Release() must come first: Grab() overwrites the root, the mask and the Num Lock
                // bit that are needed to undo the old grab.
                Release();
                Grab(c, FWanted);
            },
            Qt::QueuedConnection);
    }

    // Expects that nothing is held. FCodes is filled only if every request succeeded; otherwise it
    // is empty again at the end.
    void Grab(xcb_connection_t* C, const TKeyCombination& Key)
    {
        if (xcb_query_extension_reply_t* x =
                xcb_query_extension_reply(C, xcb_query_extension(C, 9, "XKEYBOARD"), nullptr)) {
            FXkbEvent = x->present ? x->first_event : 0;
            free(x);
        }
        const TKeyboard keys(C);
        const TModifierMasks masks(C, keys);
        FRoot = rootOf(C);
        FMask = masks.Of(Key.Modifiers);
        FNumLock = masks.NumLock;
        const std::vector<xcb_keycode_t> codes = keys.CodesOf(Key.Keysym);
        // FWanted stays set, so the key is tried again when the mapping changes.
        if (codes.empty()) {
            std::fprintf(stderr, "tovra: the key %s is on no key of this keyboard\n", Key.Text().c_str());
            return;
        }
        bool taken = false, failed = false;
        std::vector<xcb_void_cookie_t> cookies;
        // X compares the modifiers of a grab exactly, so each key code is grabbed once for every
        // state of the two locks. For Ctrl with Num Lock on Mod2 the masks are 4, 6, 20 and 22.
        for (xcb_keycode_t code : codes)
            for (uint16_t locks : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), FNumLock,
                                   uint16_t(XCB_MOD_MASK_LOCK | FNumLock)})
                cookies.push_back(xcb_grab_key_checked(C, 1, FRoot, static_cast<uint16_t>(FMask | locks), code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        // All requests are sent before the first answer is awaited, which saves a round trip for
        // each. A null answer means success.
        for (xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* err = xcb_request_check(C, cookie)) {
                (err->error_code == XCB_ACCESS ? taken : failed) = true;
                free(err);
            }
        // Set before the outcome is looked at, because Release() goes by FCodes and would
        // otherwise leave a partial grab in place.
        FCodes = codes;
        FTaken = taken;
        if (taken || failed) {
            // Whatever part was grabbed goes back: the key is the other program's.
            Release();
            if (taken)
                std::fprintf(stderr, "tovra: the key %s is taken by another program\n", Key.Text().c_str());
            else
                std::fprintf(stderr, "tovra: the key %s could not be grabbed\n", Key.Text().c_str());
        }
    }

    // May be called at any time; with nothing held it does nothing. The four lock variants must
    // match those in Grab(), or some grabs would stay behind.
    void Release()
    {
        xcb_connection_t* c = FCodes.empty() ? nullptr : X11Connection();
        if (c) {
            for (xcb_keycode_t code : FCodes)
                for (uint16_t locks : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), FNumLock,
                                       uint16_t(XCB_MOD_MASK_LOCK | FNumLock)})
                    xcb_ungrab_key(c, code, FRoot, static_cast<uint16_t>(FMask | locks));
            // Ungrabbing has no reply to wait for, so without the flush the requests could stay in
            // the output buffer.
            xcb_flush(c);
        }
        FCodes.clear();
    }

    TPressEvent FOnPress;
    QObject FContext; // a queued press goes with the grab
    // The key asked for, which is not necessarily held; a non-empty FCodes is the sign that it is.
    TKeyCombination FWanted;
    std::vector<xcb_keycode_t> FCodes; // grabbed; empty: nothing held
    xcb_window_t FRoot = XCB_WINDOW_NONE;
    uint16_t FMask = 0;
    uint16_t FNumLock = XCB_MOD_MASK_2;
    uint8_t FXkbEvent = 0;    // XKB's event code; 0: no XKB
    bool FGrabQueued = false; // a grab after a mapping change is on its way
    bool FTaken = false;      // the last grab found the key another program's
};

TGlobalKey::TGlobalKey(TPressEvent OnPress) : FImpl(std::make_unique<TImpl>(std::move(OnPress))) {}

TGlobalKey::~TGlobalKey() = default;

void TGlobalKey::Set(const TKeyCombination& Key, bool Explicit) { FImpl->Set(Key, Explicit); }

TKeyCombination TGlobalKey::Held() const { return FImpl->Held(); }

// Returns 0 without an X connection, and also when the property is missing or not in the expected
// form.
uint64_t DesktopActiveWindow()
{
    xcb_connection_t* c = X11Connection();
    if (!c)
        return 0;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, rootOf(c), X11Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    uint64_t w = 0;
    // The value is read only if it is made of 32-bit items and at least one is there. free()
    // accepts the null reply of a failed request.
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        w = *static_cast<const uint32_t*>(xcb_get_property_value(r));
    free(r);
    return w;
}

void RequestActiveWindow(uint64_t Window, uint32_t Time, uint64_t Current)
{
    xcb_connection_t* c = X11Connection();
    if (!c || Window == 0)
        return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    // The event names the window to activate but is sent to the root window, where the window
    // manager listens.
    e.window = static_cast<xcb_window_t>(Window);
    e.type = X11Atom(c, "_NET_ACTIVE_WINDOW");
    e.data.data32[0] = 2; // a request of the user's, as a pager makes it
    e.data.data32[1] = Time;
    e.data.data32[2] = static_cast<uint32_t>(Current);
    // The two masks are those under which a window manager receives such requests. This only asks:
    // nothing here waits for the change or learns whether it happened.
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}
