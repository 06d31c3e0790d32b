#pragma once
// The X server the bar's windows are on, through Qt's own connection, for
// the host services that speak to it (startup notification, the global key).

#include <xcb/xcb.h>

// Qt's connection; none in a program without a GUI (whose application is a
// QCoreApplication only) or off X11.
xcb_connection_t* X11Connection();

// The atom of Name on C, asked of the server once a connection: a launch or
// a key press would otherwise wait for a reply per name.
xcb_atom_t X11Atom(xcb_connection_t* C, const char* Name);
