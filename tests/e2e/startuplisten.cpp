// Listens on the X display's root window for startup-notification messages
// (_NET_STARTUP_INFO_BEGIN and _NET_STARTUP_INFO client messages, 20 bytes
// each, joined per sending window up to the terminating zero) and appends
// each whole message as one line to FILE. Runs until it is ended.
//   tovra_startuplisten FILE
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* C, const char* Name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    xcb_flush(c);
    // Ready: the file exists.
    std::fclose(std::fopen(argv[1], "a"));
    std::map<xcb_window_t, std::string> pending;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (m->format == 8 && (m->type == begin || m->type == more)) {
                std::string& text = pending[m->window];
                if (m->type == begin)
                    text.clear();
                const char* d = reinterpret_cast<const char*>(m->data.data8);
                const size_t n = strnlen(d, 20);
                text.append(d, n);
                if (n < 20) {
                    FILE* f = std::fopen(argv[1], "a");
                    std::fprintf(f, "%s\n", text.c_str());
                    std::fclose(f);
                    pending.erase(m->window);
                }
            }
        }
        std::free(e);
    }
    return 0;
}
