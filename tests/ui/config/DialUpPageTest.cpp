// The dial-up entries on the page "Соединение" against a stand-in for the
// network manager's client that keeps its profiles in a file: listing,
// creating through the new-entry dialog, renaming through the input box,
// deleting after the question, and the checks of OK.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialup/RasDialer.h"
#include "tests/ui/config/ConfigTestSupport.h"
#include "ui/config/ConfigForm.h"
#include "ui/config/CreateEntryForm.h"
#include "ui/config/InputBox.h"

namespace fs = std::filesystem;

namespace {

// A shell script from the test data tree, run as NmcliProgram; it is given its folder through
// FAKE_NMCLI_DIR, where SetUp writes the profiles and the test reads its log.
const std::string kFake = std::string(MIRVAK_TEST_DATA) + "/../ui/config/stateful_nmcli.sh";

// The combo's item texts in their order, so whole lists can be compared at once.
QStringList Items(const QComboBox& combo) {
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

class DialUpPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeDir_ = f / "nmcli";
        fs::create_directories(fakeDir_);
        ::setenv("FAKE_NMCLI_DIR", fakeDir_.c_str(), 1);
        // Each line is name:id:type; only the gsm profile "Модем МТС" appears in the page's list,
        // so the ethernet line checks that other kinds are left out.
        WriteFileBytes(fakeDir_ / "profiles", "Модем МТС:u1:gsm\nПровод:u2:802-3-ethernet\n");
        dialer.NmcliProgram = kFake;
        // PARAMS is edited through a probe before Start creates the module, so the form opens in
        // RAS mode with this entry, name and phone.
        TTableProbe p(f.Folder(), "PARAMS.DBF");
        p->First();
        p->Edit();
        p->FieldByName("CONN_MODE").SetAsString("RAS");
        p->FieldByName("RAS_ENTRY").SetAsString("Модем МТС");
        p->FieldByName("DEF_ENTRY").SetAsString("Поставщик");
        p->FieldByName("RAS_PHONE").SetAsString("*99#");
        p->Post();
    }
    // The variable is removed so that later tests do not run the script against this test's
    // folder.
    void TearDown() override { ::unsetenv("FAKE_NMCLI_DIR"); }
    TDM& Start() {
        dm = &f.Create();
        // The port is cleared after creation, so BoxTexts counts only the boxes shown by the form.
        f.Port().Clear();
        return *dm;
    }
    // Reads the first PARAMS record from disk through a new probe, so it shows what Finish wrote,
    // not the module's open copy.
    std::string Stored(const char* field) {
        TTableProbe p(f.Folder(), "PARAMS.DBF");
        p->First();
        return p->FieldByName(field).AsString();
    }

    TStoreFixture f{DemoInstallation(20)};
    TDM* dm = nullptr;
    TRasDialer dialer;
    fs::path fakeDir_;
};

TEST_F(DialUpPageTest, EntriesAreListedCreatedRenamedAndDeleted) {
    Start();
    TConfigForm form(*dm, &dialer, 1);
    form.show();
    EXPECT_TRUE(form.rbConnectRAS->isChecked());
    EXPECT_TRUE(form.gbRas->isEnabled());
    EXPECT_EQ(Items(*form.cbRas), QStringList{"Модем МТС"});
    EXPECT_EQ(form.cbRas->currentText(), "Модем МТС");

    // A new entry: the dialog starts with the supplier's name and number and
    // the modem; blank input is refused while it stays open.
    {
        // The dialog starts from DEF_ENTRY and RAS_PHONE; the first OK with the phone cleared
        // gives "Не задан телефон" and leaves it open, and the second OK, with a number, accepts
        // it.
        TModalScope scope([&](QDialog& dialog) {
            auto& entry = dynamic_cast<TCreateEntryForm&>(dialog);
            EXPECT_EQ(entry.windowTitle(), "Новое удаленное соединение");
            EXPECT_EQ(entry.edtName->text(), "Поставщик");
            EXPECT_EQ(entry.edtPhone->text(), "*99#");
            EXPECT_EQ(entry.cbModem->currentText(), "ttyUSB0");
            SaveScreenshot(entry, "create-entry-form");
            entry.edtPhone->clear();
            entry.findChild<QPushButton*>("btnOk")->click();
            EXPECT_TRUE(entry.isVisible());
            entry.edtPhone->setText("8 800 000-00-00");
            entry.findChild<QPushButton*>("btnOk")->click();
        });
        // trigger reaches the runner the scope installed; the scope ends at the closing brace, so
        // the rename below gets its own runner.
        form.itmRasCreate->trigger();
    }
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{"Не задан телефон"});
    EXPECT_EQ(Items(*form.cbRas), (QStringList{"Модем МТС", "Поставщик"}));
    EXPECT_EQ(form.cbRas->currentText(), "Поставщик");
    // The number typed in the dialog reaches the script's log as the gsm.number setting.
    EXPECT_NE(ReadFileBytes(fakeDir_ / "log").find("gsm.number 8 800 000-00-00"),
              std::string::npos);

    // Renaming the selected entry.
    {
        TModalScope scope([&](QDialog& dialog) {
            auto& box = dynamic_cast<TInputBoxForm&>(dialog);
            EXPECT_EQ(box.windowTitle(), "Изменить имя");
            EXPECT_EQ(box.lblPrompt->text(), "Новое имя");
            EXPECT_EQ(box.edtValue->text(), "Поставщик");
            box.edtValue->setText("Поставщик \"Север\"");
            SaveScreenshot(box, "input-box");
            box.findChild<QPushButton*>("btnOk")->click();
        });
        form.itmRasRename->trigger();
    }
    EXPECT_EQ(Items(*form.cbRas), (QStringList{"Модем МТС", "Поставщик \"Север\""}));

    // Deleting asks first; Cancel keeps the entry.
    form.cbRas->setCurrentIndex(0);
    // Clearing first means both delete questions are counted: Cancel keeps two entries, and OK
    // deletes the selected index 0, "Модем МТС".
    f.Port().Clear();
    f.Port().Answer(MsgBox::IdCancel);
    form.itmRasDelete->trigger();
    EXPECT_EQ(form.cbRas->count(), 2);
    f.Port().Answer(MsgBox::IdOk);
    form.itmRasDelete->trigger();
    EXPECT_EQ(Items(*form.cbRas), QStringList{"Поставщик \"Север\""});
    EXPECT_EQ(BoxTexts(f.Port()), (std::vector<std::string>{"Удалить удаленное соединение ?",
                                                            "Удалить удаленное соединение ?"}));
    EXPECT_EQ(f.Port().Boxes()[0].flags, MsgBox::IconQuestion | MsgBox::OkCancel);

    form.btnOk->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // Finish writes the form's choices to PARAMS, so Stored then sees the renamed entry.
    form.Finish();
    EXPECT_EQ(Stored("CONN_MODE"), "RAS");
    EXPECT_EQ(Stored("RAS_ENTRY"), "Поставщик \"Север\"");
}

TEST_F(DialUpPageTest, OkRefusesAMissingOrVanishedEntry) {
    Start();
    {
        // The stored entry is gone: none is selected.
        WriteFileBytes(fakeDir_ / "profiles", "Другой:u3:gsm\n");
        TConfigForm form(*dm, &dialer, 1);
        form.show();
        EXPECT_EQ(form.cbRas->currentIndex(), -1);
        form.btnOk->click();
        EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{"Не задано удаленное соединение"});
        EXPECT_TRUE(form.isVisible());

        // The entry chosen disappears before OK.
        f.Port().Clear();
        form.cbRas->setCurrentIndex(0);
        // "Другой" is selected and then removed from the profiles; OK checks against the current
        // profiles at click time and refuses with a different box.
        WriteFileBytes(fakeDir_ / "profiles", "");
        form.btnOk->click();
        EXPECT_EQ(BoxTexts(f.Port()),
                  std::vector<std::string>{"Удаленное соединение не существует"});
        EXPECT_TRUE(form.isVisible());
        form.btnCancel->click();
        form.Finish();
    }
    // Cancel and Finish leave the stored entry unchanged.
    EXPECT_EQ(Stored("RAS_ENTRY"), "Модем МТС");
}

TEST_F(DialUpPageTest, WithoutTheNetworkManagerTheListIsEmptyAndDirectConnectionStillWorks) {
    // The program path does not exist, so the entry list comes back empty.
    dialer.NmcliProgram = (f / "no-such-nmcli").string();
    Start();
    TConfigForm form(*dm, &dialer, 1);
    form.show();
    EXPECT_EQ(form.cbRas->count(), 0);
    form.rbConnectRAS->click();
    form.btnOk->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    form.Finish();
    // Even with RAS clicked and no entry listed, OK is accepted and the stored mode is NONE.
    EXPECT_EQ(Stored("CONN_MODE"), "NONE");
}

}  // namespace
