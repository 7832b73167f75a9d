// A drag source for the tests on a real X server, standing in for a file manager: a small
// window that, when the mouse button goes down on it, drags the URLs it was given (local
// paths become file URLs) as text/uri-list, offering a copy, a move and a link with the move
// proposed, as a file manager does within one device. Once the drag ends it prints what the
// target took ("copy", "move", "link" or "ignore") and exits a moment later.
//
// usage: s32conv_drag_source X Y PATH-OR-URL...   (the window's top left on the screen)
#include <QApplication>
#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
        resize(120, 60);
    }

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction taken =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        const char* name = taken == Qt::CopyAction   ? "copy"
                           : taken == Qt::MoveAction ? "move"
                           : taken == Qt::LinkAction ? "link"
                                                     : "ignore";
        std::printf("%s\n", name);
        std::fflush(stdout);
        // The drop's target fetches the data from here after the drag has ended, as it does
        // from a file manager, which lives on: stay a moment longer.
        QTimer::singleShot(1500, [] { QApplication::quit(); });
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: s32conv_drag_source X Y PATH-OR-URL...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (qsizetype i = 3; i < args.size(); ++i)
        urls << (args[i].contains(QStringLiteral("://")) ? QUrl(args[i])
                                                         : QUrl::fromLocalFile(args[i]));
    Source source(urls);
    source.move(args[1].toInt(), args[2].toInt());
    source.show();
    return QApplication::exec();
}
