// The form window's two rules that need no window: where it stands on a screen, and which
// dragged data it takes as a dropped file.
#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <QMimeData>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

#include "vcl/qt/QtFormWindow.h"

namespace {

using vcl::qt::DroppedFile;
using vcl::qt::PlaceWithin;

TEST(PlaceWithin, MovesTheWindowOnlyAsFarAsItMustToLieWithinTheArea) {
    const QRect described(157, 105, 475, 322);
    struct Case {
        const char* name;
        QRect available;
        QPoint expected;
    } const cases[] = {
        {"Fits", {0, 0, 800, 600}, {157, 105}},
        {"FitsExactly", {157, 105, 475, 322}, {157, 105}},
        // 1280x800 at a scale factor of 2.
        {"OffTheBottom", {0, 0, 640, 400}, {157, 78}},
        {"OffTheRightAndTheBottom", {0, 0, 533, 400}, {58, 78}},
        // A panel at the top and a dock on the left cover the described place.
        {"UnderPanels", {200, 120, 1080, 680}, {200, 120}},
        {"OnASecondScreen", {1280, 0, 640, 400}, {1280, 78}},
        // Too large either way: the title bar and the first controls stay reachable.
        {"LargerThanTheArea", {0, 24, 400, 300}, {0, 24}},
        {"EmptyArea", {}, {157, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = PlaceWithin(described, c.available);
        EXPECT_EQ(placed.topLeft(), c.expected);
        EXPECT_EQ(placed.size(), described.size());
    }
}

TEST(DroppedFile, OneLocalFileAndNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("テイク 1#.wav");  // blank and '#' travel escaped
    const QString missing = dir.filePath("gone.wav");
    struct Case {
        const char* name;
        QList<QUrl> urls;
        std::optional<QString> expected;
    } const cases[] = {
        {"OneFile", {QUrl::fromLocalFile(file)}, file},
        // As a name typed into the open dialog: the form says that it does not open.
        {"OneMissingFile", {QUrl::fromLocalFile(missing)}, missing},
        {"TwoFiles", {QUrl::fromLocalFile(file), QUrl::fromLocalFile(missing)}, std::nullopt},
        {"Remote", {QUrl("https://example.org/take.wav")}, std::nullopt},
        {"Folder", {QUrl::fromLocalFile(dir.path())}, std::nullopt},
        {"NoUrls", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        if (!c.urls.isEmpty()) data.setUrls(c.urls);
        data.setText(QStringLiteral("file:///etc/passwd"));  // text alone is no file
        EXPECT_EQ(DroppedFile(data), c.expected);
    }
}

}  // namespace
