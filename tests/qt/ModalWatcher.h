// Answers the next modal window (message box or file dialog) while the code under test
// waits in its exec(): polls QApplication::activeModalWidget from a timer.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

class ModalWatcher {
public:
    // `answer` must close the modal window; when it returns without doing so (a failed
    // expectation) the watcher rejects it so that the test does not hang.
    explicit ModalWatcher(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    ~ModalWatcher() { timer_.stop(); }
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    // Whether a modal window appeared and was answered.
    bool Answered() const { return answered_; }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        timer_.stop();
        answered_ = true;
        // A further modal window that the answer runs into (say, a warning of the dialog
        // itself) is unexpected: it is closed so that the test fails instead of hanging.
        QTimer rescue;
        QObject::connect(&rescue, &QTimer::timeout, [modal] {
            QWidget* other = QApplication::activeModalWidget();
            if (other == nullptr || other == modal || !other->isVisible()) return;
            ADD_FAILURE() << "unexpected modal window: " << other->windowTitle().toStdString();
            Close(other);
        });
        rescue.start(50);
        answer_(modal);
        rescue.stop();
        if (modal->isVisible()) {
            ADD_FAILURE() << "the modal window was left open";
            Close(modal);
        }
    }

    static void Close(QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    bool answered_ = false;
};

// Types `path` into a file dialog's name field and accepts, as the Open or Save button does.
// The file list's selection goes first: it would win over the typed name, and the dialog
// drops it by itself only while the name field has the keyboard focus.
inline void ChooseFile(QFileDialog* dialog, const QString& path) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}
