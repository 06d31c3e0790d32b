// Holds a key combination on the X display's root window, as another
// program's global key would: grabs the keysym KEYSYM (a number, "0x20" for
// space) with the modifier mask MODS (a number, 0x40 for Mod4), for no lock
// modifier only, writes "grabbed" to standard output once it holds it, and
// keeps it until it is ended. Exits 1 when the grab fails.
//   tovra_keygrab KEYSYM MODS
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const auto keysym = static_cast<xcb_keysym_t>(std::strtoul(argv[1], nullptr, 0));
    const auto mods = static_cast<uint16_t>(std::strtoul(argv[2], nullptr, 0));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!map)
        return 1;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    xcb_keycode_t code = 0;
    for (int k = 0; k < count && !code; ++k)
        for (int i = 0; i < per; ++i)
            if (syms[k * per + i] == keysym)
                code = static_cast<xcb_keycode_t>(setup->min_keycode + k);
    std::free(map);
    if (!code)
        return 1;
    xcb_generic_error_t* err = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, screen->root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (err) {
        std::free(err);
        return 1;
    }
    std::printf("grabbed\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
