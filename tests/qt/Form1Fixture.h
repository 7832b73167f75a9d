// The program's main form on the Qt window system, offscreen, for the tests of its window.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>

#include "ModalWatcher.h"
#include "TestKit.h"
#include "form/Main1.h"
#include "vcl/qt/QtWindowSystem.h"

inline vcl::QtWindowSystem& Windows() {
    return static_cast<vcl::QtWindowSystem&>(vcl::Application->Windows());
}

// Presses OK on the warning box that the form's constructor shows.
inline void AcceptWarning(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
}

// A main form whose start-up warning was answered with OK, with its window shown; the
// window goes with the form.
class ShownForm1 {
public:
    ShownForm1() {
        ModalWatcher warning(AcceptWarning);
        form_ = std::make_unique<TForm1>(nullptr);
        EXPECT_TRUE(warning.Answered());
        window_ = Windows().Show(*form_);
    }
    ~ShownForm1() { Windows().Release(*form_); }
    ShownForm1(const ShownForm1&) = delete;
    ShownForm1& operator=(const ShownForm1&) = delete;

    TForm1& Form() const { return *form_; }
    QWidget* Window() const { return window_; }
    // The widget of the control of that name; null for none.
    QWidget* W(const std::string& name) const {
        auto* control = form_->Find<vcl::TControl>(name);
        return control == nullptr ? nullptr : Windows().WidgetOf(*control);
    }
    template <class T>
    T* W(const std::string& name) const {
        return qobject_cast<T*>(W(name));
    }

private:
    std::unique_ptr<TForm1> form_;
    QWidget* window_ = nullptr;
};

class Form1Window : public testing::Test {
protected:
    QWidget* W(const std::string& name) const { return shown.W(name); }
    template <class T>
    T* W(const std::string& name) const {
        return shown.W<T>(name);
    }

    ShownForm1 shown;
    TForm1* form = &shown.Form();
    QWidget* window = shown.Window();
};

// A 44-byte header and four frames of 16-bit PCM at 44100 Hz.
inline QByteArray SmallWav(uint16_t channels) {
    kit::Bytes samples;
    for (int i = 0; i < 4 * channels; ++i) {
        const int16_t s = static_cast<int16_t>(i * 1000 - 3000);
        samples.push_back(static_cast<uint8_t>(s & 0xFF));
        samples.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    const kit::Bytes wav =
        kit::PlainWav({.channels = channels, .rate = 44100, .bits = 16}, samples);
    return QByteArray(reinterpret_cast<const char*>(wav.data()),
                      static_cast<qsizetype>(wav.size()));
}

// Writes `bytes` to `name` in `dir`; returns the file's path.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}
