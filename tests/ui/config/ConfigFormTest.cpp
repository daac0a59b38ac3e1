// The configuration dialog: bad input refused on OK with the dialog left
// open and nothing written, the password masks, the connection mode, the
// port that follows SSL, the default-action rule, the clients' columns and
// page, the page it opens on, and Cancel writing nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "common/ScriptedPort.h"
#include "common/ShellPort.h"
#include "exchange/ClientCertificateChoice.h"
#include "tests/ui/config/ConfigTestSupport.h"
#include "ui/config/ClientForm.h"
#include "ui/config/ConfigDialogs.h"
#include "ui/config/ConfigForm.h"
#include "ui/config/PasswordEdit.h"
#include "ui/common/DesktopFolder.h"
#include "ui/config/SslCertForm.h"
#include "ui/dbctrls/DBCheckBox.h"
#include "ui/dbctrls/DBEdit.h"
#include "ui/dbctrls/DBSpinEdit.h"
#include "ui/grid/SearchDBGrid.h"

namespace {

// Both line edits and spin boxes are selected in full before Backspace, so the typed text replaces
// the whole old value in either kind of field.
void Replace(QWidget* edit, const QString& text) {
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit)) spin->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

class ConfigFormTest : public ::testing::Test {
protected:
    // PARAMS and the first client as the test wants them before the start.
    void Prepare(const std::map<std::string, std::string>& params,
                 const std::map<std::string, std::string>& client = {}) {
        // Writes into the first PARAMS record only; an empty map leaves the table unopened.
        if (!params.empty()) {
            TTableProbe p(f.Folder(), "PARAMS.DBF");
            p->First();
            p->Edit();
            for (const auto& [name, value] : params) p->FieldByName(name).SetAsString(value);
            p->Post();
        }
        if (!client.empty()) {
            TTableProbe c(f.Folder(), "CLIENTS.DBF");
            c->First();
            c->Edit();
            for (const auto& [name, value] : client) c->FieldByName(name).SetAsString(value);
            c->Post();
        }
    }
    // Must follow Prepare, since the module reads the tables the probes wrote. Start-up boxes are
    // cleared.
    TDM& Start() {
        dm = &f.Create();
        f.Port().Clear();
        return *dm;
    }
    // Read from the file, so only values the dialog has posted show up here.
    std::string Stored(const char* field) {
        TTableProbe p(f.Folder(), "PARAMS.DBF");
        p->First();
        return p->FieldByName(field).AsString();
    }

    TStoreFixture f{DemoInstallation(20)};
    TDM* dm = nullptr;
};

TEST_F(ConfigFormTest, BadInputKeepsTheDialogOpenAndCancelWritesNothing) {
    Prepare({{"HTTP_PASS", "веб"}, {"RAS_PASS", "модем"}});
    Start();
    // Snapshot taken after start-up, so any write by the dialog changes it.
    const std::string before = ReadFileBytes(f / "PARAMS.DBF");
    struct TCase {
        const char* name;
        std::function<void(TConfigForm&)> act;
        std::string message;
        int page;
    } cases[] = {
        {"letters in the port", [](TConfigForm& c) { Replace(c.dbeFtpPort, "8o"); },
         "Поле «Порт»: «8o» не является числом или выходит за пределы поля", 2},
        {"port 70000", [](TConfigForm& c) { Replace(c.dbeFtpPort, "70000"); },
         "Номер порта должен быть от 0 до 65535", 2},
        {"negative port", [](TConfigForm& c) { Replace(c.dbeFtpPort, "-1"); },
         "Номер порта должен быть от 0 до 65535", 2},
        {"empty host", [](TConfigForm& c) { Replace(c.dbeHost, "  "); },
         "Не задан узел Web-сервера", 2},
        {"letters in the count",
         [](TConfigForm& c) {
             c.rbConnectRAS->setChecked(true);
             Replace(c.dbeConnectCount, "три");
         },
         "Поле «Число повторов набора номера»: «три» не является числом или выходит за пределы "
         "поля",
         1},
        {"count 0",
         [](TConfigForm& c) {
             c.rbConnectRAS->setChecked(true);
             Replace(c.dbeConnectCount, "0");
         },
         "Число повторов набора номера должно быть не меньше 1", 1},
        {"pause too long for its field",
         [](TConfigForm& c) {
             c.rbConnectRAS->setChecked(true);
             Replace(c.dbeConnectPause, "100000");
         },
         "Поле «Интервал между повторами, сек.»: «100000» не является числом или выходит за "
         "пределы поля",
         1},
        {"dial-up without an entry", [](TConfigForm& c) { c.rbConnectRAS->setChecked(true); },
         "Не задано удаленное соединение", 1},
    };
    // The dialog opens on page 3, and each case names the page the refused field sits on. The
    // checks show that the dialog switches to that page and keeps the dataset in edit.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.Port().Clear();
        TConfigForm form(*dm, nullptr, 3);
        form.show();
        // Sound changes beside the bad one, and both passwords typed.
        Replace(form.dbeFtpName, "пользователь");
        Replace(form.edtFtpPassword, "новый");
        // Dial-up is ticked only long enough to type its password. With it unticked its group is
        // greyed, and the cases that need dial-up tick it again.
        form.rbConnectRAS->setChecked(true);
        Replace(form.edtRasPassword, "новый");
        form.rbConnectRAS->setChecked(false);
        form.dbcbAutoOrder->click();
        c.act(form);
        form.btnOk->click();
        // Exactly one box with the case's message, so no second check also fires.
        ASSERT_EQ(BoxTexts(f.Port()), std::vector<std::string>{c.message});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.PageControl->currentIndex(), c.page);
        EXPECT_EQ(dm->hdsParams.State(), dsEdit);
        form.btnCancel->click();
        form.Finish();
        EXPECT_EQ(dm->hdsParams.State(), dsBrowse);
        // The good changes made before the bad one are discarded as well.
        EXPECT_EQ(ReadFileBytes(f / "PARAMS.DBF"), before);
    }
}

// The edit takes only the field's length: of 40 characters typed, 30 stay, and the same 30 are
// stored.
TEST_F(ConfigFormTest, NameLongerThanItsFieldIsCutWhileTyping) {
    Start();
    TConfigForm form(*dm, nullptr, 2);
    form.show();
    Replace(form.dbeFtpName, QString(40, QChar(u'ю')));
    EXPECT_EQ(form.dbeFtpName->text().size(), 30);
    form.btnOk->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    form.Finish();
    EXPECT_EQ(Stored("HTTP_NAME"), QString(30, QChar(u'ю')).toStdString());
}

TEST_F(ConfigFormTest, PasswordMasksKeepTheStoredPasswordsUnlessEdited) {
    struct TCase {
        const char* name;
        bool edit;
        QString typed;
        std::string http, ras;
    } cases[] = {
        {"untouched", false, "", "веб", "модем"},
        {"typed", true, "другой", "другой", "другой"},
        {"cleared", true, "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepare runs before each Start and Destroy follows each case, so every case starts from
        // the prepared passwords with a fresh module.
        Prepare({{"HTTP_PASS", "веб"}, {"RAS_PASS", "модем"}});
        Start();
        TConfigForm form(*dm, nullptr, 2);
        form.show();
        EXPECT_EQ(form.edtFtpPassword->text(), kPasswordMask);
        EXPECT_EQ(form.edtRasPassword->text(), kPasswordMask);
        if (c.edit) {
            Replace(form.edtFtpPassword, c.typed);
            // The RAS password typed while dial-up is ticked is stored even though the mode is
            // unticked again before OK.
            form.rbConnectRAS->setChecked(true);
            Replace(form.edtRasPassword, c.typed);
            form.rbConnectRAS->setChecked(false);
        }
        form.btnOk->click();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        form.Finish();
        EXPECT_EQ(Stored("HTTP_PASS"), c.http);
        EXPECT_EQ(Stored("RAS_PASS"), c.ras);
        f.Destroy();
    }
}

// A stored PROXY mode shows with dial-up unticked and its group greyed. Two clicks return it to
// unticked, and OK stores "NONE" with an empty RAS entry.
TEST_F(ConfigFormTest, WithoutDialUpTheGroupIsGreyAndTheModeBecomesNone) {
    Prepare({{"CONN_MODE", "PROXY"}});
    Start();
    TConfigForm form(*dm, nullptr, 1);
    form.show();
    EXPECT_FALSE(form.rbConnectRAS->isChecked());
    EXPECT_FALSE(form.gbRas->isEnabled());
    EXPECT_FALSE(form.cbRas->isEnabled());
    form.rbConnectRAS->click();
    EXPECT_TRUE(form.gbRas->isEnabled());
    SaveScreenshot(form, "config-connection");
    form.rbConnectRAS->click();
    form.btnOk->click();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    form.Finish();
    EXPECT_EQ(Stored("CONN_MODE"), "NONE");
    EXPECT_EQ(Stored("RAS_ENTRY"), "");
}

TEST_F(ConfigFormTest, SslBoxSetsThePortAndArrowsWriteTheirPosition) {
    Start();
    TConfigForm form(*dm, nullptr, 2);
    form.show();
    // The demo's port is 8080. Ticking SSL sets 443 and writes it into the dataset at once;
    // unticking sets 80, one step down gives 79, and 1000 steps up on the count stop at 100.
    EXPECT_EQ(form.dbeFtpPort->text(), "8080");
    form.dbcbFtpSSL->click();
    EXPECT_EQ(form.dbeFtpPort->text(), "443");
    EXPECT_EQ(dm->hdsParams.FieldByName("HTTP_PORT").AsInteger(), 443);
    form.dbcbFtpSSL->click();
    EXPECT_EQ(form.dbeFtpPort->text(), "80");
    form.dbeFtpPort->stepBy(-1);
    EXPECT_EQ(dm->hdsParams.FieldByName("HTTP_PORT").AsInteger(), 79);
    form.dbeConnectCount->stepBy(1000);
    EXPECT_EQ(dm->hdsParams.FieldByName("CONN_COUNT").AsInteger(), 100);
    SaveScreenshot(form, "config-web-server");
    form.btnOk->click();
    form.Finish();
    EXPECT_EQ(Stored("HTTP_PORT"), "79");
    // Two clicks on the SSL box leave it unticked.
    EXPECT_EQ(Stored("HTTP_SSL"), "False");
    EXPECT_EQ(Stored("CONN_COUNT"), "100");
}

// The choice is read from the installation folder through ClientCertificateChosen, not from
// PARAMS. Cancel discards a click, OK keeps it, and a new form shows it ticked.
TEST_F(ConfigFormTest, TheClientCertificateIsUsedOnlyWhenTicked) {
    Start();
    {
        TConfigForm form(*dm, nullptr, 2);
        form.show();
        ASSERT_TRUE(form.cbClientCert->isVisible());
        EXPECT_EQ(form.cbClientCert->text(), "Использовать сертификат клиента");
        EXPECT_FALSE(form.cbClientCert->isChecked());
        // A click that Cancel takes back stores nothing.
        QTest::mouseClick(form.cbClientCert, Qt::LeftButton);
        form.btnCancel->click();
        form.Finish();
    }
    EXPECT_FALSE(ClientCertificateChosen(f.Folder()));
    {
        TConfigForm form(*dm, nullptr, 2);
        form.show();
        QTest::mouseClick(form.cbClientCert, Qt::LeftButton);
        EXPECT_TRUE(form.cbClientCert->isChecked());
        form.btnOk->click();
        form.Finish();
    }
    EXPECT_TRUE(ClientCertificateChosen(f.Folder()));
    TConfigForm again(*dm, nullptr, 2);
    again.show();
    EXPECT_TRUE(again.cbClientCert->isChecked());
}

TEST_F(ConfigFormTest, DefaultActionsFollowThePriceBox) {
    Prepare({{"DEF_PRICE", "True"},
             {"DEF_INFO", "True"},
             {"DEF_NO_PRC", "True"},
             {"GET_INFO", "True"}});
    Start();
    TConfigForm form(*dm, nullptr, 3);
    form.show();
    EXPECT_TRUE(form.dbcbDefInfo->isEnabled());
    EXPECT_TRUE(form.dbcbDefInfo->isChecked());
    EXPECT_TRUE(form.dbcbDefNoPrice->isEnabled());
    SaveScreenshot(form, "config-other");
    // Unticking the price box greys and unticks both dependent boxes. Ticking it again only makes
    // them enabled again, so both are stored as False.
    form.dbcbDefPrice->click();
    EXPECT_FALSE(form.dbcbDefInfo->isEnabled());
    EXPECT_FALSE(form.dbcbDefInfo->isChecked());
    EXPECT_FALSE(form.dbcbDefNoPrice->isEnabled());
    EXPECT_FALSE(form.dbcbDefNoPrice->isChecked());
    form.dbcbDefPrice->click();
    EXPECT_TRUE(form.dbcbDefInfo->isEnabled());
    EXPECT_TRUE(form.dbcbDefNoPrice->isEnabled());
    form.btnOk->click();
    form.Finish();
    EXPECT_EQ(Stored("DEF_PRICE"), "True");
    EXPECT_EQ(Stored("DEF_INFO"), "False");
    EXPECT_EQ(Stored("DEF_NO_PRC"), "False");
}

TEST_F(ConfigFormTest, WithoutDescriptionsFromTheSupplierTheInfoBoxStaysOff) {
    Prepare({{"DEF_PRICE", "True"}, {"DEF_INFO", "True"}, {"GET_INFO", "False"}});
    Start();
    TConfigForm form(*dm, nullptr, 3);
    // No show is needed here: GET_INFO set to False greys and unticks the info box even though
    // DEF_INFO is True.
    EXPECT_FALSE(form.dbcbDefInfo->isEnabled());
    EXPECT_FALSE(form.dbcbDefInfo->isChecked());
}

TEST_F(ConfigFormTest, HiddenMarkupHidesTheClientColumns) {
    struct TCase {
        std::map<std::string, std::string> flags;
        bool forcount, delay, retail;
    } cases[] = {
        {{}, true, true, true},
        {{{"NO_VISIBLE", "True"}}, false, false, true},
        {{{"NO_DELAY", "True"}}, true, false, true},
        {{{"NO_RET_FOR", "True"}}, true, true, false},
    };
    for (const TCase& c : cases) {
        // The installation's files outlive each case, so all three flags are first reset to False
        // before the case's own flags are written. NO_VISIBLE hides both FORCOUNT and DELAY but
        // leaves the retail column.
        Prepare({}, {{"NO_VISIBLE", "False"}, {"NO_DELAY", "False"}, {"NO_RET_FOR", "False"}});
        Prepare({}, c.flags);
        Start();
        TConfigForm form(*dm, nullptr, 0);
        form.show();
        // A column counts as shown only when the grid has it and it is not hidden.
        auto shown = [&](const char* field) {
            const int column = form.dbgClients->FindColumn(field);
            return column >= 0 && !form.dbgClients->isColumnHidden(column);
        };
        EXPECT_EQ(shown("FORCOUNT"), c.forcount);
        EXPECT_EQ(shown("DELAY"), c.delay);
        EXPECT_EQ(shown("RET_FORCT"), c.retail);
        EXPECT_TRUE(shown("ID"));
        EXPECT_TRUE(shown("NAME"));
        if (c.flags.empty()) SaveScreenshot(form, "config-clients");
        form.btnCancel->click();
        form.Finish();
        f.Destroy();
    }
}

TEST_F(ConfigFormTest, ClientsPageAddsEditsAndDeletesClients) {
    Start();
    TConfigForm form(*dm, nullptr, 0);
    form.show();
    const int count = dm->hdsClients.RecordCount();
    {
        TModalScope scope([](QDialog& dialog) {
            auto& client = dynamic_cast<TClientForm&>(dialog);
            Replace(client.dbeId, "5");
            Replace(client.dbeName, "Второй");
            client.btnOk->click();
        });
        // The add button opens the client form modally, and the scope's handler fills it in and
        // closes it.
        form.btnAddClient->click();
    }
    EXPECT_EQ(dm->hdsClients.RecordCount(), count + 1);
    EXPECT_EQ(dm->hdsClients.FieldByName("NAME").AsString(), "Второй");
    {
        TModalScope scope([](QDialog& dialog) {
            auto& client = dynamic_cast<TClientForm&>(dialog);
            EXPECT_EQ(client.dbeName->text(), "Второй");
            Replace(client.dbeName, "Второй клиент");
            client.btnOk->click();
        });
        form.btnEditClient->click();
    }
    EXPECT_EQ(dm->hdsClients.FieldByName("NAME").AsString(), "Второй клиент");
    // The scripted answer confirms the deletion question, which must be the only box.
    f.Port().Answer(MsgBox::IdOk);
    form.btnDeleteClient->click();
    EXPECT_EQ(dm->hdsClients.RecordCount(), count);
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{"Удалить клиента ?"});
    // The clients posted from the page stay when the dialog is cancelled.
    form.btnCancel->click();
    form.Finish();
}

TEST_F(ConfigFormTest, TabWalksTheClientsGridCellByCellAndLeavesAtItsEnds) {
    Start();
    TConfigForm form(*dm, nullptr, 0);
    form.show();
    {
        // A second client, so that Tab has a row to go on to.
        TModalScope scope([](QDialog& dialog) {
            auto& client = dynamic_cast<TClientForm&>(dialog);
            Replace(client.dbeId, "5");
            Replace(client.dbeName, "Второй");
            client.btnOk->click();
        });
        form.btnAddClient->click();
    }
    // The window must be active for the clicks and keys below to move keyboard focus.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TSearchDBGrid* grid = form.dbgClients;
    QHeaderView* titles = grid->horizontalHeader();
    std::vector<int> shown;
    // Columns are listed in the order they appear on screen, skipping hidden ones, so Tab's
    // expected path follows what the user sees.
    for (int visual = 0; visual < titles->count(); ++visual)
        if (!titles->isSectionHidden(titles->logicalIndex(visual)))
            shown.push_back(titles->logicalIndex(visual));
    const int rows = grid->model()->rowCount();
    ASSERT_GE(rows, 2);
    ASSERT_GE(shown.size(), 2u);
    const auto clickCell = [&](int row, int column) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(QApplication::focusWidget(), grid);
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // Keys go to whichever widget has focus, so once the grid hands focus on, the next key
        // reaches the new widget.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    const auto at = [&] {
        return std::pair(grid->currentIndex().row(), grid->currentIndex().column());
    };

    // Tab walks row 0 from its first shown column to its last. One more Tab goes to row 1's first
    // column, and Shift+Tab returns to row 0's last.
    clickCell(0, shown.front());
    for (size_t i = 1; i < shown.size(); ++i) {
        press(Qt::Key_Tab);
        EXPECT_EQ(at(), std::pair(0, shown[i])) << i;
    }
    // Past the row's last cell: the next row's first.
    press(Qt::Key_Tab);
    EXPECT_EQ(at(), std::pair(1, shown.front()));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(at(), std::pair(0, shown.back()));
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // At the ends the keys leave the grid for the window's other controls.
    clickCell(rows - 1, shown.back());
    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid);
    clickCell(0, shown.front());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), grid);
    form.btnCancel->click();
    form.Finish();
}

TEST_F(ConfigFormTest, OpensOnTheAskedPageAndTheCertificateButtonOpensItsDialog) {
    Start();
    int certificateForms = 0;
    // The handler runs for every modal dialog: the configuration dialog opened by ShowConfigDialog
    // and the certificate dialog its button opens. The Connection page is index 1.
    TModalScope scope([&](QDialog& dialog) {
        if (auto* config = dynamic_cast<TConfigForm*>(&dialog)) {
            EXPECT_EQ(config->PageControl->currentIndex(), 1);
            config->PageControl->setCurrentIndex(2);
            config->btnCreateCert->click();
            config->btnOk->click();
        } else if (dynamic_cast<TSslCertForm*>(&dialog)) {
            ++certificateForms;
        }
    });
    EXPECT_TRUE(ShowConfigDialog(*dm, nullptr, TConfigPage::Connection));
    EXPECT_EQ(certificateForms, 1);
    // After OK the parameters are back in browse, so the dialog finished its edit.
    EXPECT_EQ(dm->hdsParams.State(), dsBrowse);
}

TEST_F(ConfigFormTest, BrowserPropertiesOpenTheCertificateFolder) {
    Start();
    struct TShell : TShellPort {
        std::vector<std::filesystem::path> opened;
        bool OpenDocument(const std::filesystem::path& file) override {
            opened.push_back(file);
            return true;
        }
    } shell;
    // SetShell returns the shell it replaces. It is put back right after the click so that later
    // code uses it again.
    TShellPort* previous = SetShell(&shell);
    TConfigForm form(*dm, nullptr, 2);
    form.show();
    form.btnBrowserProps->click();
    SetShell(previous);
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0].filename(), "openssl");
    // The folder handed to the shell exists and is the installation's openssl folder.
    EXPECT_TRUE(std::filesystem::is_directory(shell.opened[0]));
    form.btnCancel->click();
    form.Finish();
}

TEST_F(ConfigFormTest, ACertificateFolderTheDesktopCannotShowIsNamed) {
    Start();
    struct TShell : TShellPort {
        // A shell that cannot open anything makes the dialog name the folder in a box instead.
        bool OpenDocument(const std::filesystem::path&) override { return false; }
    } shell;
    TShellPort* previous = SetShell(&shell);
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    TConfigForm form(*dm, nullptr, 2);
    form.show();
    form.btnBrowserProps->click();
    SetShell(previous);
    ASSERT_EQ(port.Boxes().size(), 1u);
    // The box text is the same one the desktop folder code builds for the module's openssl data
    // folder.
    EXPECT_EQ(port.Boxes()[0].text, FolderNotOpenedText(dm->DataFile("openssl")));
    form.btnCancel->click();
    form.Finish();
}

}  // namespace
