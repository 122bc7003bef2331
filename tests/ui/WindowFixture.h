#pragma once

#include <QTest>
#include <QWidget>

#include <memory>
#include <utility>

#include "ui/Unit1.h"

// The real window, made afresh for each test function with the random source
// it draws from, and its controls found by the names the form gives them.
// A test class derives from QObject first and from this second.
template <class Random>
class WindowFixture {
protected:
    template <class... Args>
    void MakeWindow(Args&&... seedOrScript) {
        random_ = std::make_unique<Random>(std::forward<Args>(seedOrScript)...);
        form_ = std::make_unique<TForm1>(*random_);
    }

    // The window goes before the source it holds a reference to.
    void DropWindow() {
        form_.reset();
        random_.reset();
    }

    [[nodiscard]] bool ShowAndActivate() const {
        form_->show();
        form_->activateWindow();
        return QTest::qWaitForWindowActive(form_.get());
    }

    // A missing control is a fault of the form, not of the test: stop at once.
    template <class T = QWidget>
    T* Child(const QString& name) const {
        T* child = form_->findChild<T*>(name);
        if (child == nullptr) qFatal("no control %s", qPrintable(name));
        return child;
    }

    std::unique_ptr<Random> random_;
    std::unique_ptr<TForm1> form_;
};
