// A drag source for the tests on a real X server, standing in for a file manager: a small
// window that, when the mouse button goes down on it, drags the URLs it was given (local
// paths become file URLs) as text/uri-list, offering a copy, a move and a link with the move
// proposed, as a file manager does within one device.
//
// It says on standard output, a line each, what a script driving the pointer waits for:
// "dragging" once the drag has begun, "answer 1" or "answer 0" for each answer of another
// program's window to a position of the drag (XdndStatus: it takes the drop or not), and,
// once the button is up, what the target took ("copy", "move", "link" or "ignore"). The
// target fetches a dropped file's name from here after the drag has ended, as it does from
// a file manager, which lives on: the source exits once the target says it is done with the
// drop (XdndFinished), at once when nothing was dropped.
//
// usage: s32conv_drag_source X Y PATH-OR-URL...   (the window's top left on the screen)
#include <dlfcn.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The X protocol's ClientMessage event, as the xcb platform hands it to a native event
// filter (xcb_client_message_event_t, written out so that no xcb headers are needed).
struct ClientMessage {
    uint8_t responseType;  // 33
    uint8_t format;
    uint16_t sequence;
    uint32_t window;
    uint32_t type;  // the message's atom
    uint32_t data[5];
};
constexpr uint8_t kClientMessage = 33;

// The atom of `name` on the program's X connection, through the libxcb that Qt's xcb
// platform has loaded (this program links no X library of its own); 0 when it cannot be had.
uint32_t Atom(const char* name) {
    struct Cookie {
        unsigned int sequence;
    };
    struct Reply {
        uint8_t responseType, pad;
        uint16_t sequence;
        uint32_t length;
        uint32_t atom;
    };
    using InternAtom = Cookie (*)(void*, uint8_t, uint16_t, const char*);
    using InternAtomReply = Reply* (*)(void*, Cookie, void**);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr || xcb == nullptr) return 0;
    auto intern = reinterpret_cast<InternAtom>(::dlsym(xcb, "xcb_intern_atom"));
    auto reply = reinterpret_cast<InternAtomReply>(::dlsym(xcb, "xcb_intern_atom_reply"));
    if (intern == nullptr || reply == nullptr) return 0;
    Reply* answer = reply(
        x11->connection(),
        intern(x11->connection(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const uint32_t atom = answer != nullptr ? answer->atom : 0;
    std::free(answer);
    return atom;
}

// The target's messages to the source, seen before Qt handles them.
class XdndWatch : public QAbstractNativeEventFilter {
public:
    XdndWatch() : status_(Atom("XdndStatus")), finished_(Atom("XdndFinished")) {}
    bool Ready() const { return status_ != 0 && finished_ != 0; }
    // After the drop: the program ends when the target is done with it.
    void QuitWhenFinished() {
        quitWhenFinished_ = true;
        if (dropFinished_) QApplication::quit();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        if ((*static_cast<const uint8_t*>(message) & 0x7f) != kClientMessage) return false;
        ClientMessage event;
        std::memcpy(&event, message, sizeof event);
        if (event.type == status_) {
            Say((event.data[1] & 1) != 0 ? "answer 1" : "answer 0");
        } else if (event.type == finished_) {
            dropFinished_ = true;
            if (quitWhenFinished_) QApplication::quit();
        }
        return false;
    }

private:
    uint32_t status_, finished_;
    bool dropFinished_ = false;
    bool quitWhenFinished_ = false;
};

class Source : public QWidget {
public:
    Source(QList<QUrl> urls, XdndWatch& watch) : urls_(std::move(urls)), watch_(watch) {
        setWindowTitle(QStringLiteral("drag source"));
        resize(120, 60);
    }

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Runs in the drag's own event loop, once the drag holds the pointer.
        QTimer::singleShot(0, [] { Say("dragging"); });
        const Qt::DropAction taken =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        Say(taken == Qt::CopyAction   ? "copy"
            : taken == Qt::MoveAction ? "move"
            : taken == Qt::LinkAction ? "link"
                                      : "ignore");
        if (taken == Qt::IgnoreAction)
            QTimer::singleShot(0, [] { QApplication::quit(); });
        else
            watch_.QuitWhenFinished();
    }

private:
    QList<QUrl> urls_;
    XdndWatch& watch_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: s32conv_drag_source X Y PATH-OR-URL...\n");
        return 2;
    }
    XdndWatch watch;
    if (!watch.Ready()) {
        std::fprintf(stderr, "s32conv_drag_source: no X connection to watch the drag on\n");
        return 1;
    }
    app.installNativeEventFilter(&watch);
    QList<QUrl> urls;
    for (qsizetype i = 3; i < args.size(); ++i)
        urls << (args[i].contains(QStringLiteral("://")) ? QUrl(args[i])
                                                         : QUrl::fromLocalFile(args[i]));
    Source source(urls, watch);
    source.move(args[1].toInt(), args[2].toInt());
    source.show();
    return QApplication::exec();
}
