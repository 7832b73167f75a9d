// Qt's own texts follow the user's locale: the question box's Yes/No, the file dialogs'
// default titles and buttons. ctest runs this program once per locale of the table below
// (LANG and LC_ALL set, LANGUAGE unset), under the offscreen platform.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <map>
#include <string>

#include "ModalWatcher.h"
#include "vcl/Windows.h"
#include "vcl/qt/QtWindowSystem.h"

namespace {

struct QtTexts {
    QString yes, no;
    QString openTitle, openButton;
    QString saveTitle, saveButton;
    QString cancel;
};

// Qt's texts as Debian's Qt translations give them, by the name of the system locale.
// The C locale has no catalogue: Qt's English source texts.
const std::map<QString, QtTexts>& ExpectedTexts() {
    static const std::map<QString, QtTexts> texts = {
        {"ja_JP",
         {"はい(&Y)", "いいえ(&N)", "開く", "開く(&O)", "名前を付けて保存", "保存(&S)",
          "キャンセル"}},
        {"de_DE",
         {"&Ja", "&Nein", "Öffnen", "&Öffnen", "Speichern unter", "S&peichern", "Abbrechen"}},
        {"C", {"&Yes", "&No", "Open", "&Open", "Save As", "&Save", "Cancel"}},
    };
    return texts;
}

vcl::QtWindowSystem& Windows() {
    return static_cast<vcl::QtWindowSystem&>(vcl::Application->Windows());
}

class QtTranslationsTest : public testing::Test {
protected:
    void SetUp() override {
        const QString locale = QLocale::system().name();
        const auto found = ExpectedTexts().find(locale);
        ASSERT_NE(found, ExpectedTexts().end())
            << "no expected texts for the locale " << locale.toStdString();
        expected = found->second;
        // Untitled dialogs, as the window's save dialog: Qt gives their titles.
        form = std::make_unique<vcl::TForm>(
            nullptr, vcl::FormDescription{
                         .name = "DialogForm",
                         .components = {{.kind = vcl::ComponentKind::OpenDialog, .name = "Open"},
                                        {.kind = vcl::ComponentKind::SaveDialog, .name = "Save"}},
                     });
    }

    // Opens the dialog, notes its title and its buttons' texts, and cancels it.
    void ReadDialog(const std::string& name, QString& title, QStringList& buttons) {
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            auto* box = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            dialog->reject();
        });
        std::string chosen;
        EXPECT_FALSE(Windows().ExecuteDialog(*form->Find<vcl::TCommonDialog>(name), chosen));
        EXPECT_TRUE(watcher.Answered());
    }

    QtTexts expected;
    std::unique_ptr<vcl::TForm> form;
};

TEST_F(QtTranslationsTest, QuestionBoxButtonsSpeakTheLocalesLanguage) {
    QString yes, no;
    ModalWatcher watcher([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    // The box's own text is the program's and stays as given.
    EXPECT_EQ(Windows().ShowMessageBox("上書きしますか？", "確認", vcl::MB_YESNO), vcl::IDNO);
    ASSERT_TRUE(watcher.Answered());
    EXPECT_EQ(yes, expected.yes);
    EXPECT_EQ(no, expected.no);
}

TEST_F(QtTranslationsTest, FileDialogsTitlesAndButtonsSpeakTheLocalesLanguage) {
    QString title;
    QStringList buttons;
    ReadDialog("Open", title, buttons);
    EXPECT_EQ(title, expected.openTitle);
    EXPECT_EQ(buttons, QStringList({expected.openButton, expected.cancel}));

    title.clear();
    buttons.clear();
    ReadDialog("Save", title, buttons);
    EXPECT_EQ(title, expected.saveTitle);
    EXPECT_EQ(buttons, QStringList({expected.saveButton, expected.cancel}));
}

}  // namespace
