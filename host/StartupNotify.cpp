#include "host/StartupNotify.h"

#include "host/X11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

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
    xcb_connection_t* c = X11Connection();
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
    const xcb_atom_t begin = X11Atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = X11Atom(c, "_NET_STARTUP_INFO");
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

// A property of window W as bytes; empty when it has none.
std::string property(xcb_connection_t* C, xcb_window_t W, xcb_atom_t Name, xcb_atom_t Type)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(C, xcb_get_property(C, 0, W, Name, Type, 0, 1024), nullptr);
    std::string out;
    if (r && r->type != XCB_ATOM_NONE) {
        const int bytes = xcb_get_property_value_length(r);
        out.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(std::max(bytes, 0)));
    }
    free(r);
    return out;
}

// The launches being watched, and the X events they are watched by. The
// root window's event mask is widened only while one is watched; the
// windows the watch has met (the client list when it began, then every new
// one) are never looked at twice.
class TNoticeWatch : public QAbstractNativeEventFilter {
public:
    struct Launch {
        std::string Id;
        int Pid = 0;
        std::string Binary; // the program file's name, without its folder
        int PidFd = -1;
        std::unique_ptr<QSocketNotifier> Ended;
        std::unique_ptr<QTimer> Timeout;
    };

    static TNoticeWatch& instance()
    {
        static auto* w = new TNoticeWatch; // lives as long as the program
        return *w;
    }

    void add(const std::string& Id, int Pid, const std::string& Binary)
    {
        xcb_connection_t* c = X11Connection();
        if (!c || !QCoreApplication::instance())
            return;
        if (FLaunches.empty())
            begin(c);
        auto l = std::make_unique<Launch>();
        l->Id = Id;
        l->Pid = Pid;
        l->Binary = Binary.substr(Binary.rfind('/') + 1);
        l->Timeout = std::make_unique<QTimer>();
        l->Timeout->setSingleShot(true);
        QObject::connect(l->Timeout.get(), &QTimer::timeout, [this, Id] { end(Id); });
        l->Timeout->start(StartupNoticeTimeoutMs);
        if (Pid > 0) {
            // A pidfd reads as ready once the process has ended.
            l->PidFd = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
            if (l->PidFd >= 0) {
                l->Ended = std::make_unique<QSocketNotifier>(l->PidFd, QSocketNotifier::Read);
                QObject::connect(l->Ended.get(), &QSocketNotifier::activated, [this, Id] { end(Id); });
            }
        }
        FLaunches.push_back(std::move(l));
    }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (FLaunches.empty() || Type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(Message);
        switch (e->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window == FRoot && p->atom == FClientList)
                checkClientList();
            break;
        }
        case XCB_MAP_NOTIFY: {
            // Without a window manager the programs' own windows map here.
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            if (m->event == FRoot && !m->override_redirect)
                check(m->window);
            break;
        }
        default:
            break;
        }
        return false; // the toolkit sees every event as before
    }

private:
    void begin(xcb_connection_t* C)
    {
        FConnection = C;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(C)).data->root;
        if (!FFilterOn) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            FFilterOn = true;
        }
        FClientList = X11Atom(C, "_NET_CLIENT_LIST");
        FStartupId = X11Atom(C, "_NET_STARTUP_ID");
        FWmPid = X11Atom(C, "_NET_WM_PID");
        FUtf8 = X11Atom(C, "UTF8_STRING");
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, FRoot), nullptr);
        FRootMask = a ? a->your_event_mask : 0;
        free(a);
        const uint32_t mask = FRootMask | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(C, FRoot, XCB_CW_EVENT_MASK, &mask);
        // What is there already belongs to no launch of the watch.
        FSeen.clear();
        for (xcb_window_t w : clientList())
            FSeen.insert(w);
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(C, xcb_query_tree(C, FRoot), nullptr);
        if (t) {
            const xcb_window_t* kids = xcb_query_tree_children(t);
            FSeen.insert(kids, kids + xcb_query_tree_children_length(t));
            free(t);
        }
        xcb_flush(C);
    }

    void finish()
    {
        if (FConnection && FConnection == X11Connection()) {
            xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &FRootMask);
            xcb_flush(FConnection);
        }
        FSeen.clear();
    }

    std::vector<xcb_window_t> clientList()
    {
        const std::string v = property(FConnection, FRoot, FClientList, XCB_ATOM_WINDOW);
        std::vector<xcb_window_t> out(v.size() / sizeof(xcb_window_t));
        std::memcpy(out.data(), v.data(), out.size() * sizeof(xcb_window_t));
        return out;
    }

    void checkClientList()
    {
        for (xcb_window_t w : clientList())
            check(w);
    }

    // A window not met before: the launch it belongs to, if any, ends.
    void check(xcb_window_t W)
    {
        if (!FSeen.insert(W).second)
            return;
        const std::string id = property(FConnection, W, FStartupId, FUtf8);
        const std::string pidBytes = property(FConnection, W, FWmPid, XCB_ATOM_CARDINAL);
        uint32_t pid = 0;
        if (pidBytes.size() >= sizeof pid)
            std::memcpy(&pid, pidBytes.data(), sizeof pid);
        // WM_CLASS: the instance and the class, each ended by a zero byte.
        const std::string wmClass = property(FConnection, W, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const std::string instance = wmClass.substr(0, wmClass.find('\0'));
        const size_t second = instance.size() + 1;
        const std::string klass =
            second < wmClass.size() ? wmClass.substr(second, wmClass.find('\0', second) - second) : std::string();
        const auto sameName = [](const std::string& A, const std::string& B) {
            return !A.empty() && ::strcasecmp(A.c_str(), B.c_str()) == 0;
        };
        for (const auto& l : FLaunches) {
            const bool byId = !id.empty() && id == l->Id;
            const bool byPid = pid != 0 && l->Pid > 0 && pid == static_cast<uint32_t>(l->Pid);
            // The class tells only for a window that names no launch and no process.
            const bool byClass = id.empty() && pid == 0 && (sameName(instance, l->Binary) || sameName(klass, l->Binary));
            if (byId || byPid || byClass) {
                const std::string ended = l->Id;
                end(ended);
                return;
            }
        }
    }

    void end(const std::string& Id)
    {
        const auto at = std::find_if(FLaunches.begin(), FLaunches.end(), [&](const auto& l) { return l->Id == Id; });
        if (at == FLaunches.end())
            return;
        std::unique_ptr<Launch> l = std::move(*at);
        FLaunches.erase(at);
        StartupNoticeRemove(l->Id);
        // Called from the launch's own notifier or timer: those go once the
        // event is handled.
        if (l->Ended) {
            l->Ended->setEnabled(false);
            l->Ended.release()->deleteLater();
        }
        l->Timeout->stop();
        l->Timeout.release()->deleteLater();
        if (l->PidFd >= 0)
            close(l->PidFd);
        if (FLaunches.empty())
            finish();
    }

    std::vector<std::unique_ptr<Launch>> FLaunches;
    std::set<xcb_window_t> FSeen;
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = XCB_WINDOW_NONE;
    uint32_t FRootMask = 0;
    bool FFilterOn = false;
    xcb_atom_t FClientList = XCB_ATOM_NONE;
    xcb_atom_t FStartupId = XCB_ATOM_NONE;
    xcb_atom_t FWmPid = XCB_ATOM_NONE;
    xcb_atom_t FUtf8 = XCB_ATOM_NONE;
};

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

void StartupNoticeWatch(const std::string& Id, int Pid, const std::string& Binary)
{
    if (!Id.empty())
        TNoticeWatch::instance().add(Id, Pid, Binary);
}
