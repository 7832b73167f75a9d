#include "vcl/qt/QtDisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <cstdlib>
#include <cstring>

namespace vcl::qt {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The socket that a Wayland client connects to: WAYLAND_DISPLAY itself when it is a path,
// else that name in XDG_RUNTIME_DIR.
bool WaylandAnswers(const std::string& display) {
    std::string path = display;
    if (path.front() != '/') {
        const std::string runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Qt's Wayland platform is a plugin of its own (Debian's qt6-wayland), which may be missing;
// where plugins are looked for in other folders too, Qt is left to find it.
bool WaylandPluginMayLoad() {
    if (!Variable("QT_PLUGIN_PATH").empty() || !Variable("QT_QPA_PLATFORM_PLUGIN_PATH").empty())
        return true;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"*qwayland*"}, QDir::Files).isEmpty();
}

}  // namespace

DisplayCheck::DisplayCheck() {
    if (!Variable("QT_QPA_PLATFORM").empty()) return;
    const std::string x = Variable("DISPLAY");
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (x.empty() && wayland.empty()) {
        problem_ = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return;
    }
    if (!x.empty()) {
        x_ = ::xcb_connect(x.c_str(), nullptr);
        if (::xcb_connection_has_error(x_) == 0) return;
        Close();
    }
    if (!wayland.empty() && WaylandAnswers(wayland) && WaylandPluginMayLoad()) return;

    problem_ = x.empty() ? "DISPLAY is not set"
                         : "cannot connect to the X display " + x + " named by DISPLAY";
    problem_ += "; ";
    if (wayland.empty())
        problem_ += "WAYLAND_DISPLAY is not set";
    else if (!WaylandAnswers(wayland))
        problem_ +=
            "cannot connect to the Wayland display " + wayland + " named by WAYLAND_DISPLAY";
    else
        problem_ +=
            "the Wayland display " + wayland +
            " named by WAYLAND_DISPLAY needs Qt's Wayland plugin, from the package qt6-wayland";
}

DisplayCheck::~DisplayCheck() { Close(); }

void DisplayCheck::Close() {
    if (x_ != nullptr) ::xcb_disconnect(x_);
    x_ = nullptr;
}

}  // namespace vcl::qt
