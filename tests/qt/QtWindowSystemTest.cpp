// The Qt window system on a small form of its own: program changes reach the widgets, user
// input reaches the controls, and the modal boxes and dialogs answer as the form expects.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModalWatcher.h"
#include "TestKit.h"
#include "vcl/Windows.h"
#include "vcl/qt/QtWindowSystem.h"

namespace {

using vcl::ComponentKind;

// The cast is unchecked. It holds because main installs a QtWindowSystem in vcl::Application
// before RUN_ALL_TESTS and takes it out only afterwards, so the whole program shares that one
// object.
vcl::QtWindowSystem& Windows() {
    return static_cast<vcl::QtWindowSystem&>(vcl::Application->Windows());
}

// The tests find controls by the names given here and rely on the numbers. The order of the list
// differs from the tab order: Go comes first but has tabOrder 2, while Tick has 0, so a window
// that simply tabbed in creation order would be noticed. Log starts with one empty line, and only
// the Open dialog has a title.
vcl::FormDescription TestLayout() {
    return {
        .name = "TestForm",
        .caption = "テスト窓",
        .left = 40,
        .top = 30,
        .width = 300,
        .height = 200,
        .fontName = "ＭＳ Ｐゴシック",
        .fontHeight = 12,
        .components =
            {
                {.kind = ComponentKind::Button,
                 .name = "Go",
                 .caption = "実行",
                 .left = 8,
                 .top = 8,
                 .width = 80,
                 .height = 25,
                 .tabOrder = 2},
                {.kind = ComponentKind::CheckBox,
                 .name = "Tick",
                 .caption = "チェック",
                 .left = 8,
                 .top = 40,
                 .width = 100,
                 .height = 17,
                 .tabOrder = 0},
                {.kind = ComponentKind::ComboBox,
                 .name = "Choice",
                 .caption = "いち",
                 .left = 120,
                 .top = 8,
                 .width = 100,
                 .height = 20,
                 .tabOrder = 3,
                 .items = {"いち", "に", "さん"}},
                {.kind = ComponentKind::Edit,
                 .name = "Field",
                 .caption = "0",
                 .left = 120,
                 .top = 40,
                 .width = 60,
                 .height = 20,
                 .tabOrder = 1},
                {.kind = ComponentKind::Label,
                 .name = "Note",
                 .caption = "ラベル",
                 .left = 190,
                 .top = 40,
                 .width = 60,
                 .height = 12},
                {.kind = ComponentKind::Memo,
                 .name = "Log",
                 .left = 8,
                 .top = 70,
                 .width = 200,
                 .height = 80,
                 .tabOrder = 4,
                 .items = {""}},
                {.kind = ComponentKind::ProgressBar,
                 .name = "Bar",
                 .left = 8,
                 .top = 160,
                 .width = 200,
                 .height = 16},
                {.kind = ComponentKind::OpenDialog,
                 .name = "Open",
                 .caption = "Pick one",
                 .filter = "wav|*.wav|all|*.*",
                 .defaultExt = "wav"},
                {.kind = ComponentKind::SaveDialog,
                 .name = "Save",
                 .filter = "wav|*.wav|text|*.txt;*.log",
                 .defaultExt = "wav"},
            },
    };
}

// Gives each test a fresh form that is already shown. The window system outlives the tests, so
// whatever it holds for the form has to be given back in TearDown.
class QtWindowSystemTest : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<vcl::TForm>(nullptr, TestLayout());
        window = Windows().Show(*form);
    }
    void TearDown() override {
        // Release takes the form by reference, so it has to come before the form is destroyed. The
        // window pointer is not used after this.
        Windows().Release(*form);
        form.reset();
    }

    template <class Widget, class Control>
    Widget* W(Control* control) {
        // qobject_cast yields null for a widget of another class. The tests use the result at
        // once, so the class named in the call is itself a claim about which widget stands for the
        // control.
        return qobject_cast<Widget*>(Windows().WidgetOf(*control));
    }
    template <class Control>
    Control* C(const std::string& name) {
        return form->Find<Control>(name);
    }

    std::unique_ptr<vcl::TForm> form;
    QWidget* window = nullptr;
};

// Joins the document's blocks with line feeds, so two lines "a" and "b" read "a\nb". No lines and
// one empty line both read as an empty string, and this text alone cannot tell them apart.
QString MemoText(QPlainTextEdit* memo) { return memo->document()->toPlainText(); }

// Each widget is read straight after the control's setter, with no events processed in between, so
// a change has to arrive within the setter call itself.
TEST_F(QtWindowSystemTest, ProgramChangesReachTheWidgets) {
    auto* go = C<vcl::TButton>("Go");
    go->SetEnabled(false);
    go->SetCaption("停止");
    EXPECT_FALSE(W<QPushButton>(go)->isEnabled());
    EXPECT_EQ(W<QPushButton>(go)->text(), QString("停止"));

    auto* tick = C<vcl::TCheckBox>("Tick");
    tick->SetChecked(true);
    EXPECT_TRUE(W<QCheckBox>(tick)->isChecked());

    auto* field = C<vcl::TEdit>("Field");
    field->SetText("1.5");
    EXPECT_EQ(W<QLineEdit>(field)->text(), QString("1.5"));

    auto* note = C<vcl::TLabel>("Note");
    note->SetCaption("済み");
    EXPECT_EQ(W<QLabel>(note)->text(), QString("済み"));

    auto* bar = C<vcl::TProgressBar>("Bar");
    bar->SetPosition(40);
    EXPECT_EQ(W<QProgressBar>(bar)->value(), 40);
}

TEST_F(QtWindowSystemTest, ComboBoxFollowsItemIndexAndText) {
    auto* choice = C<vcl::TComboBox>("Choice");
    auto* box = W<QComboBox>(choice);

    // Indexes count from 0: of the three items, index 2 is the last one, "さん".
    choice->SetItemIndex(2);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->currentText(), QString("さん"));
    EXPECT_EQ(choice->Text(), "さん");  // choosing an item shows its text, as the box does

    // This text is none of the items. The box can show it only because it is editable, where
    // currentText is whatever its line edit holds.
    choice->SetText("自由入力");
    EXPECT_EQ(box->currentText(), QString("自由入力"));

    // -1 means that no item is chosen, in the control and in QComboBox alike.
    choice->SetItemIndex(-1);
    EXPECT_EQ(box->currentIndex(), -1);
}

TEST_F(QtWindowSystemTest, UserInputReachesTheControls) {
    auto* tick = C<vcl::TCheckBox>("Tick");
    // The point lies near the left edge, at the tick box. The widget is 100 pixels wide, and a
    // check box may ignore clicks on the blank space beyond its label.
    QTest::mouseClick(W<QCheckBox>(tick), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(tick->Checked());

    auto* field = C<vcl::TEdit>("Field");
    // Ctrl+A selects the "0" that the field starts with, so that the typed text replaces it.
    // Without this the old digit would remain beside "2.5".
    QTest::keyClick(W<QLineEdit>(field), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(W<QLineEdit>(field), "2.5");
    EXPECT_EQ(field->Text(), "2.5");

    auto* choice = C<vcl::TComboBox>("Choice");
    QComboBox* box = W<QComboBox>(choice);
    QTest::keyClick(box, Qt::Key_Down);  // from no item to the first, then the second
    QTest::keyClick(box, Qt::Key_Down);
    // The two sides are compared with each other, not with a fixed index. The check against 0
    // below rules out that they agree merely because both are still at -1.
    EXPECT_EQ(choice->ItemIndex(), box->currentIndex());
    EXPECT_GE(choice->ItemIndex(), 0);
    EXPECT_EQ(choice->Text(), box->currentText().toStdString());
    // Selecting the text left by the arrow keys makes the next input replace it instead of being
    // added to it.
    box->lineEdit()->selectAll();
    // Typed text that is no ASCII key: sent as a key event that carries it.
    QTest::sendKeyEvent(QTest::Click, box->lineEdit(), Qt::Key_unknown, QString("よん"),
                        Qt::NoModifier);
    EXPECT_EQ(choice->Text(), "よん");

    auto* log = C<vcl::TMemo>("Log");
    auto* memo = W<QPlainTextEdit>(log);
    // The typing goes into the single empty line that the memo starts with, so the control ends up
    // with two lines and no empty one in front.
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "c");
    EXPECT_EQ(log->Lines->Lines(), (std::vector<std::string>{"ab", "c"}));
}

TEST_F(QtWindowSystemTest, MemoShowsExactlyTheLinesOfItsControl) {
    auto* log = C<vcl::TMemo>("Log");
    auto* memo = W<QPlainTextEdit>(log);
    // A QTextDocument has at least one block even when it is empty, so the memo's one empty line
    // needs no block of its own.
    EXPECT_EQ(memo->document()->blockCount(), 1);
    EXPECT_EQ(MemoText(memo), QString());

    // The memo starts with one empty line, which stays above the added ones.
    log->Lines->Add("一行目");
    EXPECT_EQ(MemoText(memo), QString("\n一行目"));

    log->Lines->Clear();
    EXPECT_EQ(MemoText(memo), QString());
    // After Clear the control has no lines, yet the document still has its one empty block. The
    // first Add must fill that block: the result is "a\nb", not "\na\nb". In the starting state
    // above, the same empty text stood for one real line, and Add had to go below it. Only the
    // control's line count tells the two cases apart.
    log->Lines->Add("a");
    log->Lines->Add("b");
    EXPECT_EQ(MemoText(memo), QString("a\nb"));
    EXPECT_EQ(log->Lines->Lines(), (std::vector<std::string>{"a", "b"}));  // no echo back

    // An empty line in the middle has to survive, hence the two line feeds in a row.
    log->Lines->Assign({"x", "", "y"});
    EXPECT_EQ(MemoText(memo), QString("x\n\ny"));
}

TEST_F(QtWindowSystemTest, MemoAppendsAtTheEndWithoutResettingItsText) {
    auto* log = C<vcl::TMemo>("Log");
    auto* memo = W<QPlainTextEdit>(log);
    // Done before the signal is connected, because Assign may replace the whole text and that must
    // not be counted.
    log->Lines->Assign({"first"});

    int changes = 0;
    // Qt reports each edit as a position with the number of characters removed and added. "first"
    // fills positions 0 to 4, so an append starts at 5 or later and removes nothing. Setting the
    // whole text anew would report a removal and fail here at the first Add.
    QObject::connect(memo->document(), &QTextDocument::contentsChange,
                     [&](int position, int removed, int added) {
                         ++changes;
                         EXPECT_EQ(removed, 0);
                         EXPECT_GE(position, 5);  // after "first": nothing before is redone
                         EXPECT_GT(added, 0);
                     });
    for (int i = 0; i < 50; ++i) log->Lines->Add("line " + std::to_string(i));
    EXPECT_GT(changes, 0);
    // The line "first" plus the 50 added ones.
    EXPECT_EQ(memo->document()->blockCount(), 51);
    EXPECT_EQ(memo->document()->lastBlock().text(), QString("line 49"));
    // The log follows its newest line.
    EXPECT_EQ(memo->textCursor().position(), memo->document()->characterCount() - 1);
    QScrollBar* scroll = memo->verticalScrollBar();
    // Shows that the lines really overflow the memo. Otherwise value and maximum would both be 0,
    // and the next check would pass without any scrolling.
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), scroll->maximum());
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect()));
}

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
public:
    // An event filter sees the widget's events before the widget does. The counters are locals of
    // the test body, so they are gone before TearDown releases the form, and Qt drops a destroyed
    // filter by itself.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false passes the event on, so the widget still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// No events are processed between a change and the reading of its counter, so a repaint that is
// merely scheduled would count as none. The window must be exposed first, since Qt sends no paint
// events to one that is not.
TEST_F(QtWindowSystemTest, ProgressAndLogPaintBeforeTheHandlerReturns) {
    // A conversion runs inside its click handler: nothing may wait for the event loop.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* bar = C<vcl::TProgressBar>("Bar");
    auto* log = C<vcl::TMemo>("Log");
    PaintCounter barPaints(W<QProgressBar>(bar));
    // A QPlainTextEdit draws its text on its viewport, a child widget, so the paint events for the
    // text arrive there and not at the memo itself.
    PaintCounter logPaints(W<QPlainTextEdit>(log)->viewport());

    bar->SetPosition(55);
    EXPECT_GT(barPaints.paints, 0);
    log->Lines->Add("進行中");
    EXPECT_GT(logPaints.paints, 0);
    const int afterAdd = logPaints.paints;
    // Replacing all lines is a different change from adding one, so it is checked separately. The
    // count keeps growing and is therefore compared with its value after Add.
    log->Lines->Assign({"全部", "入れ替え"});
    EXPECT_GT(logPaints.paints, afterAdd);
}

TEST_F(QtWindowSystemTest, MemoHasBothScrollBarsAndNoWrap) {
    auto* memo = W<QPlainTextEdit>(C<vcl::TMemo>("Log"));
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(memo->isReadOnly());
}

TEST_F(QtWindowSystemTest, TabKeyFollowsTabOrder) {
    // Listed by tabOrder, 0 to 4. The label and the progress bar have no tabOrder in the layout
    // and must not appear as stops.
    std::vector<QWidget*> expected = {Windows().WidgetOf(*C<vcl::TCheckBox>("Tick")),
                                      Windows().WidgetOf(*C<vcl::TEdit>("Field")),
                                      Windows().WidgetOf(*C<vcl::TButton>("Go")),
                                      Windows().WidgetOf(*C<vcl::TComboBox>("Choice")),
                                      Windows().WidgetOf(*C<vcl::TMemo>("Log"))};
    // QApplication reports a focus widget only while one of its windows is active, so activation
    // has to be complete before the first check.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::focusWidget(), expected[0]);  // the first in tab order
    for (size_t i = 1; i < expected.size(); ++i) {
        // The key goes to whichever widget has the focus now, so each step starts from where the
        // last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // An editable combo box hands its focus to its line edit.
        if (focus != nullptr && focus->parentWidget() == expected[i]) focus = focus->parentWidget();
        EXPECT_EQ(focus, expected[i]) << "step " << i;
    }
}

TEST_F(QtWindowSystemTest, OuterFrameIsTheDescribedRectangle) {
    // The offscreen platform draws a thin frame of its own: the frame, not the client,
    // comes out at the described size.
    EXPECT_EQ(window->frameGeometry(), QRect(40, 30, 300, 200));
    // The native window, and with it the frame's margins, exists only once the window has been
    // created, which Show has done by now.
    const QMargins frame = window->windowHandle()->frameMargins();
    // The margins come off both sides: a frame of 2 pixels all round, for example, would leave a
    // client area of 296 by 196.
    EXPECT_EQ(window->size(), QSize(300, 200).shrunkBy(frame));
    EXPECT_EQ(window->windowTitle(), QString("テスト窓"));
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull());
}

struct MessageBoxCase {
    const char* name;
    int flags;
    QMessageBox::StandardButton press;  // NoButton: the Escape key
    int expected;
};

class MessageBoxTest : public testing::TestWithParam<MessageBoxCase> {};

// ShowMessageBox does not return until the box is closed, so the watcher must exist before the
// call. Its timer fires while the box waits and runs the checks and the answer.
TEST_P(MessageBoxTest, ReturnsTheAnswerOfTheButtonPressed) {
    const MessageBoxCase& c = GetParam();
    ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failed ASSERT leaves only this lambda, not the test. The watcher then finds the box
        // still open, reports that and closes it.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QString("確認"));
        EXPECT_EQ(box->text(), QString("上書きしますか？"));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->font().family(), QString("ＭＳ Ｐゴシック"));
        const auto expectedButtons = c.flags == vcl::MB_YESNO
                                         ? QMessageBox::Yes | QMessageBox::No
                                         : QMessageBox::StandardButtons(QMessageBox::Ok);
        EXPECT_EQ(box->standardButtons(), expectedButtons);
        // The default button is the one that Enter presses.
        EXPECT_EQ(box->defaultButton(),
                  box->button(c.flags == vcl::MB_YESNO ? QMessageBox::Yes : QMessageBox::Ok));
        if (c.press == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(c.press), Qt::LeftButton);
    });
    EXPECT_EQ(Windows().ShowMessageBox("上書きしますか？", "確認", c.flags), c.expected);
    EXPECT_TRUE(watcher.Answered());
}

// The Escape cases expect the answer of the button that dismisses the box: No where there is a
// choice, OK where it is the only button.
INSTANTIATE_TEST_SUITE_P(
    Answers, MessageBoxTest,
    testing::Values(MessageBoxCase{"YesNoYes", vcl::MB_YESNO, QMessageBox::Yes, vcl::IDYES},
                    MessageBoxCase{"YesNoNo", vcl::MB_YESNO, QMessageBox::No, vcl::IDNO},
                    MessageBoxCase{"YesNoEscape", vcl::MB_YESNO, QMessageBox::NoButton, vcl::IDNO},
                    MessageBoxCase{"OkOk", vcl::MB_OK, QMessageBox::Ok, vcl::IDOK},
                    MessageBoxCase{"OkEscape", vcl::MB_OK, QMessageBox::NoButton, vcl::IDOK}),
    kit::ParamName);

// What a test sees of the file dialog, and the name it then accepts (empty: cancel).
struct DialogSeen {
    QString title;
    QStringList filters;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    // The defaults here and for confirmsOverwrite and fileMode are the opposite of what the tests
    // expect, so a dialog that was never read cannot pass those checks.
    bool native = true;
    bool confirmsOverwrite = true;
    QString defaultSuffix;
    QString prefilled;
};

// Copies everything before answering, because the dialog need not exist any more once it has been
// closed. The checks then run on the copy, after ExecuteDialog has returned.
DialogSeen AnswerFileDialog(QWidget* modal, const QString& accept) {
    DialogSeen seen;
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) {
        // ASSERT cannot be used in a function that returns a value. Returning with the window
        // still open is enough, as the watcher closes it.
        ADD_FAILURE() << "no file dialog";
        return seen;
    }
    seen.title = dialog->windowTitle();
    seen.filters = dialog->nameFilters();
    seen.acceptMode = dialog->acceptMode();
    seen.fileMode = dialog->fileMode();
    // Both of Qt's options are worded as "don't", so they are negated to give the positive fields.
    seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    seen.defaultSuffix = dialog->defaultSuffix();
    // value(0) gives an empty string for an empty list, where direct indexing would be out of
    // range.
    seen.prefilled = dialog->selectedFiles().value(0);
    if (accept.isEmpty()) {
        dialog->reject();
    } else {
        ChooseFile(dialog, accept);
    }
    return seen;
}

TEST_F(QtWindowSystemTest, OpenDialogAcceptsAnyNameAndReturnsItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("入力.wav");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = dir.filePath("まだない.wav");

    auto* open = C<vcl::TOpenDialog>("Open");
    // The control holds file names as bytes in the file system's encoding, so the QString is
    // converted with encodeName on the way in and for the comparison below.
    open->SetFileName(QFile::encodeName(existing).toStdString());
    DialogSeen seen;
    // The accepted file does not exist. In ExistingFile mode Qt would answer with a warning box,
    // which the watcher reports as an unexpected modal window; AnyFile mode accepts the name.
    ModalWatcher watcher([&](QWidget* modal) { seen = AnswerFileDialog(modal, missing); });
    std::string chosen;
    ASSERT_TRUE(Windows().ExecuteDialog(*open, chosen));
    ASSERT_TRUE(watcher.Answered());

    EXPECT_EQ(chosen, QFile::encodeName(missing).toStdString());
    EXPECT_EQ(seen.title, QString("Pick one"));
    // The component's filter alternates labels and patterns, so "wav|*.wav|all|*.*" becomes two Qt
    // filters.
    EXPECT_EQ(seen.filters, QStringList({"wav (*.wav)", "all (*.*)"}));
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
    // ChooseFile depends on this: the name field it looks up is a child widget of Qt's own dialog,
    // and a native one would not have it.
    EXPECT_FALSE(seen.native);
    EXPECT_EQ(seen.defaultSuffix, QString());  // the dialog component adds its extension
    EXPECT_EQ(seen.prefilled, existing);
}

TEST_F(QtWindowSystemTest, SaveDialogLeavesOverwritingToTheForm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("out.wav");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto* save = C<vcl::TSaveDialog>("Save");
    DialogSeen seen;
    // The chosen file already exists. If Qt asked about overwriting, its question box would open
    // inside accept, and the watcher would close it and fail the test.
    ModalWatcher watcher([&](QWidget* modal) { seen = AnswerFileDialog(modal, existing); });
    std::string chosen;
    ASSERT_TRUE(Windows().ExecuteDialog(*save, chosen));  // no overwrite question came first
    ASSERT_TRUE(watcher.Answered());

    EXPECT_EQ(chosen, QFile::encodeName(existing).toStdString());
    EXPECT_FALSE(seen.title.isEmpty());  // Qt's own title, as no title was given
    // A semicolon between patterns becomes a blank: "*.txt;*.log" turns into "*.txt *.log" within
    // one filter.
    EXPECT_EQ(seen.filters, QStringList({"wav (*.wav)", "text (*.txt *.log)"}));
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_FALSE(seen.confirmsOverwrite);
    EXPECT_EQ(seen.defaultSuffix, QString());
}

TEST_F(QtWindowSystemTest, CancelledDialogChoosesNothing) {
    ModalWatcher watcher([&](QWidget* modal) { AnswerFileDialog(modal, {}); });
    // A starting value that is not empty distinguishes a string left alone from one that was
    // cleared.
    std::string chosen = "unchanged";
    EXPECT_FALSE(Windows().ExecuteDialog(*C<vcl::TOpenDialog>("Open"), chosen));
    EXPECT_TRUE(watcher.Answered());
    EXPECT_EQ(chosen, "unchanged");
}

// A control class that the window system was not written for.
class UnknownControl : public vcl::TControl {
public:
    explicit UnknownControl(vcl::TComponent* owner)
        : TControl(owner, "Odd", static_cast<ComponentKind>(99)) {}
};

// Uses no fixture, because the Show call under test has to fail, while the fixture's SetUp needs
// one that succeeds.
TEST(QtWindowSystemKinds, AControlOfAnUnknownKindIsRefusedAndNothingIsShown) {
    vcl::TForm form(nullptr, TestLayout());
    new UnknownControl(&form);  // owned by the form
    // Compared with the count after the failed Show: a larger number then would mean that a
    // half-built window was left behind.
    const auto windowsBefore = QApplication::topLevelWidgets().size();
    EXPECT_THROW(Windows().Show(form), std::logic_error);
    EXPECT_EQ(Windows().WindowOf(form), nullptr);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    // The controls built before the unknown one report to nobody.
    auto* go = form.Find<vcl::TButton>("Go");
    EXPECT_EQ(Windows().WidgetOf(*go), nullptr);
    EXPECT_EQ(go->Observer(), nullptr);
}

TEST(QtWindowSystemForms, AFormDeletedWithItsWindowShownTakesTheWindowAlong) {
    auto form = std::make_unique<vcl::TForm>(nullptr, TestLayout());
    // A QPointer turns null when its object is destroyed, so it can be tested afterwards; a plain
    // pointer would dangle.
    QPointer<QWidget> window = Windows().Show(*form);
    ASSERT_TRUE(window);
    // Release is deliberately absent here: destroying the form has to be enough to remove the
    // window.
    form.reset();
    EXPECT_FALSE(window);  // destroyed, not left on screen with controls that are gone
}

struct ThrowCase {
    const char* name;
    std::function<void()> fault;
    const char* shown;
};

// The parameter comes through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class ClickFaultTest : public QtWindowSystemTest, public testing::WithParamInterface<ThrowCase> {};

TEST_P(ClickFaultTest, HandlerExceptionBecomesAnErrorBoxAndTheWindowGoesOn) {
    auto* go = C<vcl::TButton>("Go");
    int clicks = 0;
    go->OnClick = [&](vcl::TObject*) {
        // Counted before the fault is raised, so the count shows that the handler was reached even
        // though it never finishes.
        ++clicks;
        GetParam().fault();
    };
    // Must exist before the click: mouseClick runs the handler directly and returns only after the
    // error box has been answered.
    ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QString::fromStdString(vcl::Application->Title));
        EXPECT_EQ(box->text(), QString(GetParam().shown));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(W<QPushButton>(go), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(watcher.Answered());

    // The second handler does not throw. A count of 2 shows that the button still delivers clicks
    // after the fault.
    go->OnClick = [&](vcl::TObject*) { ++clicks; };
    QTest::mouseClick(W<QPushButton>(go), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(window->isVisible());
}

// The first two carry a message that the box must show. A thrown int has none, so a fixed text
// stands in for it.
INSTANTIATE_TEST_SUITE_P(
    Faults, ClickFaultTest,
    testing::Values(ThrowCase{"VclException",
                              [] { throw vcl::EConvertError("'x' is not a number"); },
                              "'x' is not a number"},
                    ThrowCase{"StdException", [] { throw std::runtime_error("broken"); }, "broken"},
                    ThrowCase{"Unknown", [] { throw 42; }, "Unknown exception"}),
    kit::ParamName);

struct CloseCase {
    const char* name;
    std::function<void(vcl::TForm&, QWidget*)> close;
};

class CloseTest : public QtWindowSystemTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosingTheMainFormEndsRun) {
    window->hide();
    bool closedInLoop = false;
    // A timer of 0 ms fires only once an event loop is running, so the form is closed from inside
    // Run and not before it.
    QTimer::singleShot(0, [&] {
        closedInLoop = true;
        GetParam().close(*form, window);
    });
    Windows().Run(*form);  // returns only when the loop ends
    // Shows that Run really entered its loop; without this check, a Run that returned at once
    // would pass.
    EXPECT_TRUE(closedInLoop);
    EXPECT_FALSE(window->isVisible());
}

// One case closes from the program's side through the form, the other from the window's side
// through its native handle. Both have to end the loop.
INSTANTIATE_TEST_SUITE_P(
    Ways, CloseTest,
    testing::Values(CloseCase{"FormClose", [](vcl::TForm& f, QWidget*) { f.Close(); }},
                    // What the title bar's close button sends.
                    CloseCase{"WindowClose",
                              [](vcl::TForm&, QWidget* w) { w->windowHandle()->close(); }}),
    kit::ParamName);

}  // namespace
