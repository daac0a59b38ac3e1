// The client editor: the password mask, the name and code rules, and Cancel
// writing nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/ui/config/ConfigTestSupport.h"
#include "ui/config/ClientForm.h"
#include "ui/config/ConfigDialogs.h"
#include "ui/config/PasswordEdit.h"
#include "ui/dbctrls/DBEdit.h"

namespace {

// The installation gets a second client with code 2. Client 1's password is written straight into
// the table before the data module exists, so the form meets it as an already stored password.
class ClientFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        AddClients(f.Folder(), {2});
        {
            TTableProbe clients(f.Folder(), "CLIENTS.DBF");
            for (clients->First(); !clients->Eof(); clients->Next()) {
                if (clients->FieldByName("ID").AsInteger() != 1) continue;
                clients->Edit();
                clients->FieldByName("PASSWORD").SetAsString("старый");
                clients->Post();
            }
        }
        dm = &f.Create();
        // Boxes from start-up are dropped so the tests count only those their own clicks cause.
        f.Port().Clear();
    }
    std::string StoredOfClient1(const char* field) {
        TTableProbe clients(f.Folder(), "CLIENTS.DBF");
        for (clients->First(); !clients->Eof(); clients->Next())
            if (clients->FieldByName("ID").AsInteger() == 1)
                return clients->FieldByName(field).AsString();
        return "<none>";
    }
    // Selecting all and pressing Backspace before typing makes the change arrive as key events,
    // the way a user's would. An empty text leaves the field blank.
    static void Replace(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }

    TStoreFixture f{DemoInstallation(20)};
    TDM* dm = nullptr;
};

TEST_F(ClientFormTest, PasswordMaskKeepsTheStoredPasswordUnlessEdited) {
    struct TCase {
        const char* name;
        bool edit;
        QString typed;
        std::string stored;
    } cases[] = {
        {"untouched", false, "", "старый"},
        {"typed", true, "новый", "новый"},
        {"cleared", true, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TClientForm form(*dm);
        form.show();
        // Opening the form puts the clients dataset into edit. The field shows the mask, not the
        // stored password.
        EXPECT_EQ(form.edtPassword->text(), kPasswordMask);
        EXPECT_EQ(form.edtPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dm->hdsClients.State(), dsEdit);
        if (c.edit) Replace(form.edtPassword, c.typed);
        form.btnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        form.Finish();
        EXPECT_EQ(dm->hdsClients.State(), dsBrowse);
        // The mask is never written through: left untouched the old password stays, while typing
        // or clearing replaces it.
        EXPECT_EQ(StoredOfClient1("PASSWORD"), c.stored);
        EXPECT_TRUE(f.Port().Boxes().empty());
    }
}

TEST_F(ClientFormTest, BlankNameAndTakenCodeKeepTheFormOpenAndWriteNothing) {
    const std::string before = ReadFileBytes(f / "CLIENTS.DBF");
    struct TCase {
        const char* name;
        std::function<void(TClientForm&)> act;
        std::string message;
    } cases[] = {
        {"blank name", [](TClientForm& form) { Replace(form.dbeName, "   "); },
         "Не задано наименование клиента"},
        {"code of another client", [](TClientForm& form) { Replace(form.dbeId, "2"); },
         "Клиент с кодом 2 уже существует"},
        {"letters in the code", [](TClientForm& form) { Replace(form.dbeId, "1a"); },
         "Поле «Код клиента»: «1a» не является числом или выходит за пределы поля"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        f.Port().Clear();
        TClientForm form(*dm);
        form.show();
        // A valid e-mail change goes in first, so the single box must come from the case's own
        // change, and the unchanged file bytes after Cancel prove the e-mail was dropped too.
        Replace(form.dbeEMail, "почта@пример");
        c.act(form);
        form.btnOk->click();
        ASSERT_EQ(BoxTexts(f.Port()), std::vector<std::string>{c.message});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(dm->hdsClients.State(), dsEdit);
        form.btnCancel->click();
        form.Finish();
        EXPECT_EQ(dm->hdsClients.State(), dsBrowse);
        EXPECT_EQ(ReadFileBytes(f / "CLIENTS.DBF"), before);
    }
}

// Saving a client whose code is already shared is not refused as long as the code itself is not
// edited.
TEST_F(ClientFormTest, ACodeSharedAlreadyDoesNotStopAnEdit) {
    // The demo's "ООО «Ромашка»" and the added "Клиент 2" share code 2.
    TDM& dm2 = *dm;
    // The form edits the module's current record, so the cursor is moved to the first client with
    // ID 2.
    dm2.hdsClients.First();
    while (!dm2.hdsClients.Eof() && dm2.hdsClients.FieldByName("ID").AsInteger() != 2)
        dm2.hdsClients.Next();
    ASSERT_EQ(dm2.hdsClients.FieldByName("ID").AsInteger(), 2);
    TClientForm form(dm2);
    form.show();
    Replace(form.dbePhones, "12-34-56");
    form.btnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.Finish();
    EXPECT_EQ(dm2.hdsClients.FieldByName("PHONES").AsString(), "12-34-56");
}

TEST_F(ClientFormTest, CodeZeroIsTakenAsTheClientTableAllows) {
    TClientForm form(*dm);
    form.show();
    Replace(form.dbeId, "0");
    form.btnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.Finish();
    EXPECT_TRUE(f.Port().Boxes().empty());
    EXPECT_EQ(dm->hdsClients.FieldByName("ID").AsInteger(), 0);
    // The start-up check still asks for the code.
    EXPECT_THROW(dm->CheckClients(), std::exception);
}

// NewClient returns false on Cancel and leaves both the record count and the file bytes as they
// were. On OK it appends a record, which then becomes the current one.
TEST_F(ClientFormTest, NewClientIsAddedOnOkAndDroppedOnCancel) {
    const int count = dm->hdsClients.RecordCount();
    const std::string before = ReadFileBytes(f / "CLIENTS.DBF");
    {
        // The scope's handler runs on the dialog NewClient shows modally and must close it, or the
        // call would not return.
        TModalScope scope([](QDialog& dialog) {
            auto& form = dynamic_cast<TClientForm&>(dialog);
            EXPECT_EQ(form.dbeName->text(), "");
            Replace(form.dbeName, "Новый клиент");
            form.btnCancel->click();
        });
        EXPECT_FALSE(NewClient(*dm));
    }
    EXPECT_EQ(dm->hdsClients.RecordCount(), count);
    EXPECT_EQ(ReadFileBytes(f / "CLIENTS.DBF"), before);
    {
        TModalScope scope([](QDialog& dialog) {
            auto& form = dynamic_cast<TClientForm&>(dialog);
            Replace(form.dbeId, "7");
            Replace(form.dbeName, "Новый клиент");
            Replace(form.dbeAddress, "Саратов");
            SaveScreenshot(form, "client-form");
            form.btnOk->click();
        });
        EXPECT_TRUE(NewClient(*dm));
    }
    EXPECT_EQ(dm->hdsClients.RecordCount(), count + 1);
    EXPECT_EQ(dm->hdsClients.FieldByName("NAME").AsString(), "Новый клиент");
    EXPECT_EQ(dm->hdsClients.FieldByName("ID").AsInteger(), 7);
}

}  // namespace
