// Files dropped on the main window from a file manager, offscreen: one local file is (1)'s
// choice, made as the open dialog makes it; what is not one local file, or comes while the
// window is busy, changes nothing. And the window's place on a screen it would not fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "Form1Fixture.h"

namespace {

// What a user sees of the form: the log, the buttons, the dialogs' names, the progress.
struct Form1State {
    std::vector<std::string> log;
    std::string logShown;
    std::string limitShown;
    bool button2 = false;
    bool button4 = false;
    std::string input;
    std::string output;
    int progress = 0;
};

Form1State StateOf(const ShownForm1& shown) {
    const TForm1& form = shown.Form();
    return {form.Memo1->Lines->Lines(),
            shown.W<QPlainTextEdit>("Memo1")->toPlainText().toStdString(),
            shown.W<QLineEdit>("Edit1")->text().toStdString(),
            form.Button2->Enabled(),
            form.Button4->Enabled(),
            form.OpenDialog1->FileName(),
            form.SaveDialog1->FileName(),
            form.ProgressBar1->Position()};
}

void ExpectSameState(const Form1State& expected, const Form1State& actual) {
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(actual.logShown, expected.logShown);
    EXPECT_EQ(actual.limitShown, expected.limitShown);
    EXPECT_EQ(actual.button2, expected.button2);
    EXPECT_EQ(actual.button4, expected.button4);
    EXPECT_EQ(actual.input, expected.input);
    EXPECT_EQ(actual.output, expected.output);
    EXPECT_EQ(actual.progress, expected.progress);
}

std::unique_ptr<QMimeData> UriList(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

struct DragSeen {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Drags `data` from outside onto the middle of `over` (the window itself, or one of its
// widgets) and drops it there, delivered as Qt's window delivers a drag: to the widget at
// that point that takes drops, or the nearest of its parents that does. The drop is sent even
// when the enter was refused, to show that it is refused again. Then lets queued work run.
DragSeen DragAndDrop(QWidget* window, QWidget* over, const QMimeData& data,
                     Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
    const QPoint point = over->mapTo(window, over->rect().center());
    QWidget* target = window->childAt(point);
    if (target == nullptr) target = window;
    while (!target->acceptDrops() && !target->isWindow()) target = target->parentWidget();
    DragSeen seen;
    if (!target->acceptDrops()) return seen;
    const QPointF local = target->mapFrom(window, point);
    // A file manager proposes a move when the file's folder and the target are on one device.
    QDragEnterEvent enter(local.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(target, &enter);
    seen.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(local.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(target, &drop);
    seen.dropAccepted = drop.isAccepted();
    seen.dropAction = drop.dropAction();
    QApplication::processEvents();
    return seen;
}

// Rejects any dialog or box that comes up: a drop must show none.
class NoDialog {
public:
    bool Shown() const { return watcher_.Answered(); }

private:
    ModalWatcher watcher_{[](QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }};
};

// Chooses `path` in (1)'s dialog, as a user does.
void ChooseInDialog(ShownForm1& shown, const QString& path) {
    ModalWatcher open([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ChooseFile(dialog, path);
    });
    QTest::mouseClick(shown.W("Button1"), Qt::LeftButton);
    EXPECT_TRUE(open.Answered());
}

TEST(Form1Drop, OneLocalFileIsTakenAsTheOpenDialogsChoice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString stereo = WriteFile(dir, "テイク1.wav", SmallWav(2));
    const QString mono = WriteFile(dir, "mono.wav", SmallWav(1));
    struct Case {
        const char* name;
        QString file;
        const char* over;  // the control dropped on; "": the window's free area
    } const cases[] = {
        {"StereoOnTheWindow", stereo, ""},
        {"StereoOnTheLog", stereo, "Memo1"},
        {"StereoOnTheLimitField", stereo, "Edit1"},
        {"StereoOnAButton", stereo, "Button5"},
        {"MonoOnTheWindow", mono, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownForm1 chosen;
        ChooseInDialog(chosen, c.file);
        const Form1State expected = StateOf(chosen);
        ASSERT_GT(expected.log.size(), 4u) << "the dialog's choice logged no header";

        ShownForm1 dropped;
        NoDialog noDialog;
        QWidget* over = *c.over == '\0' ? dropped.Window() : dropped.W(c.over);
        const auto data = UriList({QUrl::fromLocalFile(c.file)});
        const DragSeen seen = DragAndDrop(dropped.Window(), over, *data);
        EXPECT_TRUE(seen.enterAccepted);
        EXPECT_TRUE(seen.dropAccepted);
        // Never a move: the file manager would delete the file it moved.
        EXPECT_EQ(seen.dropAction, Qt::CopyAction);
        EXPECT_FALSE(noDialog.Shown());
        ExpectSameState(expected, StateOf(dropped));
        EXPECT_TRUE(QFile::exists(c.file));
    }
}

TEST(Form1Drop, WhatIsNotOneLocalFileChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QUrl first = QUrl::fromLocalFile(WriteFile(dir, "a.wav", SmallWav(2)));
    const QUrl second = QUrl::fromLocalFile(WriteFile(dir, "b.wav", SmallWav(2)));
    struct Case {
        const char* name;
        QList<QUrl> urls;
        const char* over;
        Qt::DropActions offered;
    } const cases[] = {
        {"TwoFilesOnTheLog", {first, second}, "Memo1", Qt::CopyAction | Qt::MoveAction},
        {"TwoFilesOnTheWindow", {first, second}, "", Qt::CopyAction},
        {"RemoteOnTheLog", {QUrl("https://example.org/a.wav")}, "Memo1", Qt::CopyAction},
        {"RemoteOnTheLimitField", {QUrl("sftp://host/a.wav")}, "Edit1", Qt::CopyAction},
        {"FolderOnTheWindow", {QUrl::fromLocalFile(dir.path())}, "", Qt::CopyAction},
        {"OnlyAMoveOffered", {first}, "", Qt::MoveAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownForm1 shown;
        shown.Form().Memo1->Lines->Add("earlier line");
        const Form1State before = StateOf(shown);
        NoDialog noDialog;
        QWidget* over = *c.over == '\0' ? shown.Window() : shown.W(c.over);
        const auto data = UriList(c.urls);
        const DragSeen seen = DragAndDrop(shown.Window(), over, *data, c.offered);
        EXPECT_FALSE(seen.enterAccepted);
        EXPECT_FALSE(seen.dropAccepted);
        EXPECT_FALSE(noDialog.Shown());
        ExpectSameState(before, StateOf(shown));
    }
}

// Sends a drag and drop to the window when a widget paints: the progress bar paints during a
// conversion, which runs inside its click handler.
class DropWhenPainted : public QObject {
public:
    DropWhenPainted(QWidget* painted, QWidget* window, const QMimeData& data)
        : window_(window), data_(data) {
        painted->installEventFilter(this);
    }
    bool Tried() const { return tried_; }
    const DragSeen& Seen() const { return seen_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !tried_) {
            tried_ = true;
            seen_ = DragAndDrop(window_, window_, data_, Qt::CopyAction);
        }
        return false;
    }

private:
    QWidget* window_;
    const QMimeData& data_;
    bool tried_ = false;
    DragSeen seen_;
};

TEST(Form1Drop, ADropDuringAConversionIsIgnored) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = WriteFile(dir, "in.wav", SmallWav(2));
    const QString other = WriteFile(dir, "other.wav", SmallWav(1));
    ShownForm1 shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.Window()));
    const auto first = UriList({QUrl::fromLocalFile(input)});
    ASSERT_TRUE(DragAndDrop(shown.Window(), shown.Window(), *first).dropAccepted);
    const std::string output = shown.Form().SaveDialog1->FileName();
    ASSERT_EQ(output, QFile::encodeName(dir.filePath("in_32bit_4ch.wav")).toStdString());

    const auto second = UriList({QUrl::fromLocalFile(other)});
    DropWhenPainted dropper(shown.W("ProgressBar1"), shown.Window(), *second);
    NoDialog noDialog;
    QTest::mouseClick(shown.W("Button5"), Qt::LeftButton);
    QApplication::processEvents();

    ASSERT_TRUE(dropper.Tried()) << "the progress bar did not paint during the run";
    EXPECT_FALSE(dropper.Seen().enterAccepted);
    EXPECT_FALSE(dropper.Seen().dropAccepted);
    EXPECT_FALSE(noDialog.Shown());
    const TForm1& form = shown.Form();
    EXPECT_EQ(form.OpenDialog1->FileName(), QFile::encodeName(input).toStdString());
    EXPECT_EQ(form.SaveDialog1->FileName(), output);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(output)));  // the run went through
    EXPECT_EQ(form.ProgressBar1->Position(), 100);
    EXPECT_EQ(form.channel, 2);  // the mono file's header was not read
}

// Run on several screens (see CMakeLists.txt), each large enough for the window: where the
// described place lies within the available area the window is there, and otherwise it is
// moved into the area, not left running off its edge.
TEST(Form1Placement, TheWindowLiesWithinTheScreensAvailableArea) {
    ShownForm1 shown;
    const QRect described(157, 105, 475, 322);
    const QRect area = shown.Window()->screen()->availableGeometry();
    SCOPED_TRACE(testing::Message() << "available " << area.width() << "x" << area.height()
                                    << " at " << area.x() << "," << area.y());
    ASSERT_GE(area.width(), described.width());
    ASSERT_GE(area.height(), described.height());
    const QRect frame = shown.Window()->frameGeometry();
    EXPECT_EQ(frame.size(), described.size());
    EXPECT_TRUE(area.contains(frame));
    if (area.contains(described)) {
        EXPECT_EQ(frame, described);
    }
}

}  // namespace
