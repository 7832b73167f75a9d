// A form's top-level window: the outer frame its description gives, placed on the screen,
// and the files dropped on it from a file manager.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vcl/FormDescription.h"

class QDropEvent;
class QMimeData;

namespace vcl::qt {

// Where a window of the outer rectangle `described` stands on a screen whose available area
// (without panels and docks) is `available`: at its described place, moved only as far as
// it must to lie within that area. A window larger than the area keeps its size and has its
// top left corner (the title bar, the first controls) in the area's top left.
QRect PlaceWithin(const QRect& described, const QRect& available);

// The one local file that the dragged data names (a file manager's text/uri-list), or
// nothing: for no URLs, several, one that is not a local file, or a folder, which an open
// dialog would not take either.
std::optional<QString> DroppedFile(const QMimeData& data);

class FormWindow : public QWidget {
public:
    struct Hooks {
        std::function<void()> closed;
        // Whether the form takes a dropped file now.
        std::function<bool()> takesFile;
        // A file that was dropped while it did; called from the drop, so it must not wait.
        std::function<void(const QString& path)> fileDropped;
    };

    FormWindow(const FormDescription& description, Hooks hooks);

    // From now on a file dragged over any of the window's widgets is the window's, also
    // over those that take dragged text (the log, the edit fields), so that no URL is pasted
    // into them. Other dragged data still reach them. Called once the widgets are built.
    void CatchFileDrags();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FitFrame();
    // Handles a drag event that carries URLs; false for any other event.
    bool HandleFileDrag(QEvent* event);
    // The action the drop is taken with: a copy (or else a link), never a move, which would
    // let the file manager delete the file; nothing when the source offers neither.
    static std::optional<Qt::DropAction> SafeAction(const QDropEvent& event);

    QRect outer_;
    Hooks hooks_;
    bool frameFitted_ = false;
};

}  // namespace vcl::qt
