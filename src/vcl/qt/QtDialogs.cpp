// The modal windows of the Qt window system: message boxes, the error box, file dialogs.
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <utility>

#include "vcl/Windows.h"
#include "vcl/qt/QtControlWidgets.h"
#include "vcl/qt/QtFonts.h"
#include "vcl/qt/QtWindowSystem.h"

namespace vcl {

namespace {

using qt::ToQString;

// "description|pattern|description|pattern" as Qt name filters, "description (pattern)";
// several patterns of one entry are separated by ';' there and by blanks here.
QStringList NameFilters(const std::string& filter) {
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters;
}

// A box with plain text in the default face.
void PrepareBox(QMessageBox& box, QMessageBox::Icon icon, const std::string& caption,
                const std::string& text) {
    box.setIcon(icon);
    box.setWindowTitle(ToQString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(text));
    box.setFont(qt::ToQFont({qt::kDefaultFace, qt::kDefaultPixelSize}));
}

// Shows a box with the one button OK, which Return and Escape press too.
void ExecOkBox(QMessageBox& box) {
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

int QtWindowSystem::ShowMessageBox(const std::string& text, const std::string& caption, int flags) {
    QMessageBox box(DialogParent());
    PrepareBox(box, QMessageBox::NoIcon, caption, text);
    if (flags == MB_YESNO) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    ExecOkBox(box);
    return IDOK;
}

void QtWindowSystem::ShowErrorBox(const std::string& caption, const std::string& message) {
    QMessageBox box(DialogParent());
    PrepareBox(box, QMessageBox::Critical, caption, message);
    ExecOkBox(box);
}

bool QtWindowSystem::ExecuteDialog(TCommonDialog& dialog, std::string& chosen) {
    // The click that a dropped file made: the file is the answer, as if chosen here.
    if (droppedFile_ && dialog.DialogKind() == TCommonDialog::Kind::Open) {
        chosen = *std::exchange(droppedFile_, std::nullopt);
        return true;
    }
    QFileDialog fileDialog(DialogParent());
    fileDialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.DialogKind() == TCommonDialog::Kind::Open) {
        fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A name that does not exist is accepted too: the form checks it itself.
        fileDialog.setFileMode(QFileDialog::AnyFile);
    } else {
        fileDialog.setAcceptMode(QFileDialog::AcceptSave);
        // The form asks about an existing file itself.
        fileDialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    // After the accept mode, which resets the title to its default when none was set.
    if (!dialog.Title.empty()) fileDialog.setWindowTitle(ToQString(dialog.Title));
    const QStringList filters = NameFilters(dialog.Filter);
    if (!filters.isEmpty()) fileDialog.setNameFilters(filters);
    if (!dialog.FileName().empty())
        fileDialog.selectFile(QFile::decodeName(dialog.FileName().c_str()));

    if (fileDialog.exec() != QDialog::Accepted) return false;
    const QStringList files = fileDialog.selectedFiles();
    if (files.isEmpty()) return false;
    chosen = QFile::encodeName(files.first()).toStdString();
    return true;
}

}  // namespace vcl
