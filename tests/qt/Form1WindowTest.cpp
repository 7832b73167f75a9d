// The program's main window on the Qt window system, offscreen: what it shows at start, the
// warning box before it, and real clicks that reach the form's handlers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Form1Fixture.h"
#include "conv/Ch34Modes.h"

namespace {

// Compares live Qt widgets with expected values and drives them with synthetic mouse and key
// events. The first test builds its own form, since the box it checks appears inside the
// constructor; the others take theirs from the fixture, where the box is already answered and the
// window shown. A modal box blocks the call that opens it, so a ModalWatcher must exist before the
// constructor or click that brings one up. The control table gives the layout test its expected
// values and lets the tab order test turn widgets back into names.
const QString kFace = QStringLiteral("ＭＳ Ｐゴシック");
const QString kWarningTitle = QStringLiteral("ご注意");
const QString kWarningText = QStringLiteral(
    "このプログラムは動作の保障はありません。データ損失など、使用者の責任でお使いください。");

// The width that a control's caption may take without being cut off; -1: no caption.
int CaptionRoom(QWidget* widget) {
    // The style works out the room from the widget's state, rectangle and font metrics, which
    // initFrom copies into the option.
    QStyleOptionButton option;
    option.initFrom(widget);
    if (auto* push = qobject_cast<QPushButton*>(widget)) {
        option.text = push->text();
        return widget->style()
            ->subElementRect(QStyle::SE_PushButtonContents, &option, widget)
            .width();
    }
    // The contents rectangle leaves out the indicator, so a check box 145 wide offers its caption
    // less than 145.
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        option.text = check->text();
        return widget->style()
            ->subElementRect(QStyle::SE_CheckBoxContents, &option, widget)
            .width();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->contentsRect().width();
    // Line edits, the combo box, the log and the progress bar end here, and the layout test skips
    // its width check for them.
    return -1;
}

// QAbstractButton covers push buttons and check boxes alike. A progress bar matches no case and
// gives a null string, which Qt compares equal to the "" in its table row.
QString WidgetText(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
    return {};
}

TEST(Form1Startup, WarningBoxComesBeforeTheWindowIsShown) {
    ModalWatcher watcher([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed ASSERT leaves only this callback, not the test around it.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), kWarningTitle);
        EXPECT_EQ(box->text(), kWarningText);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
        // The list of top-level widgets includes hidden ones, so only a visible one other than the
        // box counts as a failure.
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top != box && top->isVisible())
                << "visible before the warning was answered: " << top->windowTitle().toStdString();
        // This character occurs in the warning text; a font without it could not draw the message.
        QFontMetrics metrics(box->font());
        EXPECT_TRUE(metrics.inFont(QChar(0x8CAC)));  // 責
        // Comes last because OK closes the box and lets the constructor, still waiting on it, go
        // on.
        AcceptWarning(box);
    });
    TForm1 form(nullptr);
    EXPECT_TRUE(watcher.Answered());
    // Constructing a form makes no window for it; the fixture gets one by calling Show.
    EXPECT_EQ(Windows().WindowOf(form), nullptr);
    // Release needs the form alive, so it is called before the local goes out of scope, the same
    // order as in the fixture's destructor.
    Windows().Release(form);
}

// The expected start state of one control. The geometry is x, y, width and height within the
// window's client area.
struct ControlLayout {
    const char* name;
    const char* widgetClass;
    const char* text;
    QRect geometry;
    int pixelSize;
    bool enabled;
};

// The layout test also compares the number of rows with the window's direct children, so a control
// added to the form needs a row here.
const ControlLayout kControls[] = {
    {"Memo1", "QPlainTextEdit", "", {16, 168, 385, 81}, 12, true},
    {"Button1", "QPushButton", "(1) WAVファイル選ぶ", {16, 8, 129, 25}, 12, true},
    {"Button2", "QPushButton", "(2)出力ファイルの設定", {16, 40, 129, 25}, 12, false},
    {"Button3", "QPushButton", "(4)終了", {16, 104, 129, 25}, 12, true},
    {"Button4", "QPushButton", "(3) S32_LE 4chへ変換", {16, 72, 129, 25}, 12, false},
    {"ProgressBar1", "QProgressBar", "", {16, 144, 385, 16}, 12, true},
    {"Label2", "QLabel", "3ch4chの出力内容", {168, 64, 91, 11}, 11, true},
    {"Label3", "QLabel", "S24_3LE, S16_LEのWAVを入力とする。", {152, 16, 179, 11}, 11, true},
    {"ComboBox1", "QComboBox", "STEREO", {168, 80, 113, 20}, 12, true},
    {"CheckBox3", "QCheckBox", "1ch2chは零データにする", {168, 104, 145, 17}, 11, true},
    {"Button5", "QPushButton", "(3b)S32_LEへ変換", {320, 72, 89, 25}, 11, true},
    {"Edit1", "QLineEdit", "0", {248, 32, 49, 20}, 12, true},
    {"CheckBox1", "QCheckBox", "先頭から", {168, 32, 81, 17}, 12, true},
    {"Label1", "QLabel", "秒のみ変換する", {304, 32, 82, 12}, 12, true},
};

TEST_F(Form1Window, EveryControlSitsWhereTheLayoutSaysWithItsTextAndFont) {
    for (const ControlLayout& c : kControls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = W(c.name);
        // Ends the whole test when a control is missing, since the lines below dereference the
        // widget.
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), c.widgetClass);
        EXPECT_EQ(widget->parentWidget(), window);
        EXPECT_EQ(WidgetText(widget), QString(c.text));
        if (qobject_cast<QLabel*>(widget) != nullptr) {
            // A label sizes itself to its text from its designed top left.
            EXPECT_EQ(widget->pos(), c.geometry.topLeft());
            EXPECT_GE(widget->width(), c.geometry.width());
            EXPECT_GE(widget->height(), c.geometry.height());
            EXPECT_GE(widget->height(), widget->fontMetrics().height());
        } else {
            EXPECT_EQ(widget->geometry(), c.geometry);
        }
        if (const int room = CaptionRoom(widget); room >= 0) {
            EXPECT_LE(widget->fontMetrics().horizontalAdvance(WidgetText(widget)), room)
                << "caption cut off";
        }
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        EXPECT_TRUE(widget->isVisible());
        // font() gives back the family that was asked for, even when another face is substituted
        // in drawing; QFontInfo below reports the face really used.
        EXPECT_EQ(widget->font().family(), kFace);
        EXPECT_EQ(widget->font().pixelSize(), c.pixelSize);

        // The face does not exist here: what is drawn must be an installed Japanese face.
        const QFontInfo resolved(widget->font());
        EXPECT_TRUE(
            QFontDatabase::writingSystems(resolved.family()).contains(QFontDatabase::Japanese))
            << resolved.family().toStdString();
        EXPECT_TRUE(QFontMetrics(widget->font()).inFont(QChar(0x3042)));  // あ
    }
    // Nothing else is a widget of its own: the dialogs are not.
    EXPECT_EQ(window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
              std::size(kControls));
}

TEST_F(Form1Window, WindowHasItsCaptionPlaceSizeAndIcon) {
    EXPECT_EQ(window->windowTitle(), QString(" S24_3LE(3バイト) から S32_LE(4バイト)4chに変換"));
    EXPECT_TRUE(window->isVisible());
    // The outer frame is the designed rectangle; the client is what the frame leaves.
    EXPECT_EQ(window->frameGeometry(), QRect(157, 105, 475, 322));
    // size() leaves out the frame. With margins of 4 at the left, right and bottom and 30 at the
    // top, the client would be 475 - 8 = 467 by 322 - 34 = 288.
    EXPECT_EQ(window->size(), QSize(475, 322).shrunkBy(window->windowHandle()->frameMargins()));
    EXPECT_NE(window->minimumSize(), window->maximumSize());  // resizable
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull());
}

TEST_F(Form1Window, ControlsStartInTheirDesignedState) {
    auto* combo = W<QComboBox>("ComboBox1");
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);
    // No item is selected: the text stands in the edit field alone, so index -1 and "STEREO" hold
    // together.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), QString("STEREO"));
    // One item for each row of the mode table, in its order.
    QStringList items, rows;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    for (const conv::Ch34ModeRow& row : conv::kCh34Modes) rows << QString::fromUtf8(row.comboText);
    EXPECT_EQ(items, rows);

    auto* memo = W<QPlainTextEdit>("Memo1");
    // An empty text document still has one empty block, so 1 here means no lines.
    EXPECT_EQ(memo->document()->blockCount(), 1);
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(memo->isReadOnly());

    auto* bar = W<QProgressBar>("ProgressBar1");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);

    EXPECT_FALSE(W<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_FALSE(W<QCheckBox>("CheckBox3")->isChecked());
    EXPECT_EQ(W<QLineEdit>("Edit1")->text(), QString("0"));
}

TEST_F(Form1Window, TabStopsFollowTheTabOrder) {
    // Button2 and Button4 belong here although they start disabled: the walk below looks at the
    // focus policy, which disabling does not change.
    const std::vector<std::string> expected = {"Memo1",   "Button1",   "Button2",   "Button3",
                                               "Button4", "ComboBox1", "CheckBox3", "Button5",
                                               "Edit1",   "CheckBox1"};
    std::vector<std::string> chain;
    QWidget* start = W("Memo1");
    QWidget* widget = start;
    // The focus chain is a ring that also holds inner widgets, which match no name and are passed
    // over. The test comes after the step so that the start itself is recorded first. The size
    // limit ends the walk at an eleventh name, one more than expected, if the ring repeats
    // controls without meeting the start.
    do {
        for (const ControlLayout& c : kControls)
            if (W(c.name) == widget && (widget->focusPolicy() & Qt::TabFocus))
                chain.push_back(c.name);
        widget = widget->nextInFocusChain();
    } while (widget != start && chain.size() <= expected.size());
    EXPECT_EQ(chain, expected);
}

// The keyboard walks the tab order from the log, where the focus starts, over the controls
// that take input now, and round again; Shift+Tab walks it back. Tab never goes into the log.
TEST_F(Form1Window, TabAndShiftTabWalkTheTabOrderOutOfTheLog) {
    window->activateWindow();
    // There is a focus widget only while a window of the program is active, so the test waits for
    // that before asking.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* memo = W<QPlainTextEdit>("Memo1");
    ASSERT_EQ(QApplication::focusWidget(), memo) << "the focus does not start in the log";
    QTest::keyClicks(memo, "ab");

    // Button2 and Button4 are disabled at start, the progress bar takes no focus.
    const std::vector<std::string> forward = {"Button1", "Button3", "ComboBox1", "CheckBox3",
                                              "Button5", "Edit1",   "CheckBox1", "Memo1"};
    // Each key goes to whatever has the focus, so a step starts where the last one ended. The
    // eighth step returns to the log and closes the round.
    for (const std::string& name : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), W(name)) << "Tab towards " << name;
    }
    // Starts one past rbegin because the focus is already on Memo1, the last name; seven steps
    // lead from CheckBox1 back to Button1.
    for (auto name = forward.rbegin() + 1; name != forward.rend(); ++name) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), W(*name)) << "Shift+Tab towards " << *name;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    // The log stays editable, and took no tab on the way.
    QTest::keyClicks(memo, "c");
    // A tab taken by the log would show up here as "ab", a tab and "c".
    EXPECT_EQ(memo->toPlainText(), QString("abc"));
    EXPECT_EQ(form->Memo1->Lines->Lines(), std::vector<std::string>{"abc"});
}

TEST_F(Form1Window, ChoosingAWavFileLogsItsHeaderAndEnablesTheOutputButton) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The Japanese name makes the path pass through the file name encoding, which an ASCII name
    // would hardly exercise.
    const QString path = WriteFile(dir, "入力.wav", SmallWav(2));

    ModalWatcher open([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString("Open a wav file"));
        ChooseFile(dialog, path);
    });
    QTest::mouseClick(W("Button1"), Qt::LeftButton);
    ASSERT_TRUE(open.Answered());

    const QStringList shown = W<QPlainTextEdit>("Memo1")->toPlainText().split('\n');
    // contains() compares whole lines, so the blank after "fmt" and those before "channel" and
    // "nbit" count. The values 2 and 16 come from SmallWav(2).
    for (const char* line : {"RIFF", "WAVE", "+sub chanck 1", "fmt ", " channel=2", " nbit=16"})
        EXPECT_TRUE(shown.contains(QString(line))) << line;
    QStringList held;
    for (const std::string& line : form->Memo1->Lines->Lines())
        held << QString::fromStdString(line);
    // The widget's text and the form's own list of lines must agree line for line, in number and
    // order.
    EXPECT_EQ(shown, held);
    EXPECT_TRUE(W("Button2")->isEnabled());
    // The form holds the name as bytes in the file system's encoding, so the expected path is
    // encoded the same way.
    EXPECT_EQ(form->OpenDialog1->FileName(), QFile::encodeName(path).toStdString());
}

TEST_F(Form1Window, HandlerExceptionShowsAnErrorBoxAndTheWindowGoesOn) {
    auto* limit = W<QCheckBox>("CheckBox1");
    // A click without a point goes to the widget's centre; this one is aimed near the left edge,
    // at the indicator.
    QTest::mouseClick(limit, Qt::LeftButton, {}, QPoint(6, limit->height() / 2));
    ASSERT_TRUE(form->CheckBox1->Checked());
    auto* seconds = W<QLineEdit>("Edit1");
    // Selects the "0" already in the field, so that typing replaces it and the text becomes "abc"
    // alone.
    QTest::keyClick(seconds, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(seconds, "abc");
    ASSERT_EQ(form->Edit1->Text(), "abc");

    ModalWatcher error([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString("'abc' is not a valid floating point value"));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    // Returns only after the error box has been answered, so the watcher can be asked straight
    // away.
    QTest::mouseClick(W("Button5"), Qt::LeftButton);
    EXPECT_TRUE(error.Answered());

    // The program goes on: the window is still there and still takes input.
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(limit, Qt::LeftButton, {}, QPoint(6, limit->height() / 2));
    EXPECT_FALSE(form->CheckBox1->Checked());
}

TEST_F(Form1Window, ExitButtonClosesTheWindowAndEndsRun) {
    window->hide();
    // Run blocks until its loop ends, so the click is queued beforehand and delivered from within
    // that loop.
    QTimer::singleShot(0, [this] { QTest::mouseClick(W("Button3"), Qt::LeftButton); });
    Windows().Run(*form);  // returns once the loop has ended
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
