#include "host/StartupNotify.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>
#include <string>

#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t* C, const char* Name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// A value of a message: in double quotes, with '"' and '\' escaped.
std::string quoted(const std::string& Value)
{
    std::string out = "\"";
    for (char c : Value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Sends Message to the root window in 20-byte client messages, the first of
// type _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, ending with its
// terminating zero byte. The messages come from a window of the bar's own
// that is never shown.
bool send(const std::string& Message)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    static xcb_connection_t* made = nullptr;
    static xcb_window_t sender = XCB_WINDOW_NONE;
    if (made != c) {
        made = c;
        sender = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    const std::string text = Message + '\0';
    for (size_t at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 8;
        e.window = sender;
        e.type = at == 0 ? begin : more;
        std::memcpy(e.data.data8, text.data() + at, std::min<size_t>(20, text.size() - at));
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&e));
    }
    xcb_flush(c);
    return true;
}

} // namespace

std::string StartupNoticeBegin(const std::string& Name, const std::string& Icon, const std::string& Binary)
{
    static unsigned serial = 0;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string base = Binary.substr(Binary.rfind('/') + 1);
    const std::string id = "tovra-" + std::to_string(getpid()) + "-" + host + "-" + base + "-" + std::to_string(++serial);
    std::string message = "new: ID=" + quoted(id) + " NAME=" + quoted(Name) + " SCREEN=0 BIN=" + quoted(base) +
                          " DESCRIPTION=" + quoted("Starting " + Name);
    if (!Icon.empty())
        message += " ICON=" + quoted(Icon);
    return send(message) ? id : std::string();
}

void StartupNoticeRemove(const std::string& Id)
{
    if (!Id.empty())
        send("remove: ID=" + quoted(Id));
}
