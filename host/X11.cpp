/*
 * Borrows Qt's X connection and resolves atom names to numbers, keeping the answers in a static
 * cache that serves one connection at a time.
 */
#include "host/X11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

xcb_connection_t* X11Connection()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t X11Atom(xcb_connection_t* C, const char* Name)
{
    static xcb_connection_t* asked = nullptr;
    static std::map<std::string, xcb_atom_t> known;
    // Atom numbers hold only within one X server, so a different connection empties the cache.
    if (asked != C) {
        asked = C;
        known.clear();
    }
    if (const auto it = known.find(Name); it != known.end())
        return it->second;
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<uint16_t>(std::strlen(Name)), Name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    // A failed request is not cached, so the next call asks again.
    if (a != XCB_ATOM_NONE)
        known.emplace(Name, a);
    return a;
}
