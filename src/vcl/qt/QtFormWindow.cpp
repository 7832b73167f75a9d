#include "vcl/qt/QtFormWindow.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "vcl/qt/QtControlWidgets.h"
#include "vcl/qt/QtFonts.h"
#include "vcl/qt/QtIcon.h"

namespace vcl::qt {

namespace {

// The screen the described rectangle starts on; the primary screen when it starts on none.
const QScreen* ScreenAt(const QRect& rect) {
    if (const QScreen* screen = QGuiApplication::screenAt(rect.topLeft())) return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QRect PlaceWithin(const QRect& described, const QRect& available) {
    if (available.isEmpty()) return described;
    QRect placed = described;
    // The far edges first, then the near ones: a window too large for the area ends up
    // with its top left corner in the area.
    if (placed.right() > available.right()) placed.moveRight(available.right());
    if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
    if (placed.left() < available.left()) placed.moveLeft(available.left());
    if (placed.top() < available.top()) placed.moveTop(available.top());
    return placed;
}

std::optional<QString> DroppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

FormWindow::FormWindow(const FormDescription& description, Hooks hooks)
    : outer_(description.left, description.top, description.width, description.height),
      hooks_(std::move(hooks)) {
    setWindowTitle(ToQString(description.caption));
    setWindowIcon(ProgramIcon());
    setFont(ToQFont({description.fontName, description.fontHeight}));
    setAcceptDrops(true);
    // A large scale factor or a small screen would put part of the window, at its described
    // place, off the screen, where the user can neither see nor reach it.
    if (const QScreen* screen = ScreenAt(outer_))
        outer_ = PlaceWithin(outer_, screen->availableGeometry());
    // Until a frame is known the client takes the whole outer size, which is also the
    // final size where there is no window manager.
    resize(outer_.size());
    move(outer_.topLeft());
}

void FormWindow::CatchFileDrags() {
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

bool FormWindow::event(QEvent* event) {
    if (HandleFileDrag(event)) return true;
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        FitFrame();
        break;
    default:
        break;
    }
    return handled;
}

bool FormWindow::eventFilter(QObject* /*watched*/, QEvent* event) { return HandleFileDrag(event); }

void FormWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && hooks_.closed) hooks_.closed();
}

// Once the window manager has framed the window, shrinks the client by the frame so that
// the outer size is the described one. Done once: later the user sizes it.
void FormWindow::FitFrame() {
    if (frameFitted_ || !isVisible()) return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const int extraWidth = frame.width() - client.width();
    const int extraHeight = frame.height() - client.height();
    if (extraWidth <= 0 && extraHeight <= 0) return;
    frameFitted_ = true;
    resize(std::max(1, outer_.width() - extraWidth), std::max(1, outer_.height() - extraHeight));
}

bool FormWindow::HandleFileDrag(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (drop->mimeData() == nullptr || !drop->mimeData()->hasUrls()) return false;

    const std::optional<QString> file = DroppedFile(*drop->mimeData());
    const std::optional<Qt::DropAction> action = SafeAction(*drop);
    if (!file || !action || !hooks_.takesFile || !hooks_.takesFile()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(*action);
    drop->accept();
    if (type == QEvent::Drop && hooks_.fileDropped) hooks_.fileDropped(*file);
    return true;
}

std::optional<Qt::DropAction> FormWindow::SafeAction(const QDropEvent& event) {
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction})
        if (event.possibleActions() & action) return action;
    return std::nullopt;
}

}  // namespace vcl::qt
