#pragma once
// The main window over a demo data folder, with the scripted port answering
// its questions. Open() makes the data module and the window, shows it and
// waits until the first activation has run.

#include <memory>
#include <vector>

#include <QStringList>
#include <QTest>

#include "common/MessageBox.h"
#include "tests/store/StoreTestSupport.h"
#include "ui/main/ExchangeCommand.h"
#include "ui/main/MainForm.h"

// Types the text key by key (any letters, Cyrillic too).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class TMainWindowFixture {
public:
    // The exchange commands record their action sets instead of running a
    // session (the exchange windows have tests of their own).
    explicit TMainWindowFixture(int rows = 300) : store_(DemoInstallation(rows)) {
        previousRunner_ = SetExchangeRunner(
            [this](TDM&, int actions, QWidget*) { exchanges_.push_back(actions); });
    }
    ~TMainWindowFixture() {
        Close();
        SetExchangeRunner(previousRunner_);
    }
    // The action sets of the exchanges the window started.
    const std::vector<int>& Exchanges() const { return exchanges_; }

    TScriptedPort& Port() { return store_.Port(); }
    const std::filesystem::path& Folder() const { return store_.Folder(); }
    // The data module alone (before the window, to prepare the tables).
    TDM& DM() { return store_.HasDM() ? store_.DM() : store_.Create(); }

    TMainForm& Open(const QStringList& arguments = {}) {
        TMainForm::TOptions options;
        options.arguments = arguments;
        options.programName = "mirvak";
        form_ = std::make_unique<TMainForm>(DM(), options);
        form_->show();
        if (!QTest::qWaitFor([&] { return form_->Activated(); }, 5000))
            throw std::runtime_error("the main window was not activated");
        QCoreApplication::processEvents();
        form_->UpdateActions();
        return *form_;
    }
    TMainForm& Form() { return *form_; }
    // Destroys the window (saving its placement) and the data module.
    void Close() {
        form_.reset();
        store_.Destroy();
    }
    // Destroys the window only.
    void CloseWindow() { form_.reset(); }

    QAction* Action(const char* name) { return form_->Action(name); }
    template <class T>
    T* Child(const char* name) {
        return form_->findChild<T*>(QString::fromLatin1(name));
    }

private:
    TStoreFixture store_;
    std::unique_ptr<TMainForm> form_;
    TExchangeRunner previousRunner_;
    std::vector<int> exchanges_;
};
