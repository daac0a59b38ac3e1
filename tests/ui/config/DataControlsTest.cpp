// The data-bound editors: they show their field, follow record moves, write
// only what the user changed, keep to the field's size and refuse text a
// numeric field cannot take with the editor's name.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "common/DataSetHelpers.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/ui/config/ConfigTestSupport.h"
#include "ui/dbctrls/DBCheckBox.h"
#include "ui/dbctrls/DBComboBox.h"
#include "ui/dbctrls/DBEdit.h"
#include "ui/dbctrls/DBMemo.h"
#include "ui/dbctrls/DBSpinEdit.h"

namespace {

// Runs the action and returns the what() text of the first std::exception it throws, or an empty
// string when it returns normally; exceptions of other types pass through to the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Each test gets its own store fixture, so records posted or cancelled here never carry over to
// the next test.
class DataControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clients go into the data folder before Create, so they are on disk when the data
        // module is made from that folder.
        AddClients(f.Folder(), {2, 3});
        dm = &f.Create();
        // The tests below rely on client 2 being the first record of the clients dataset and
        // client 3 the next one.
        dm->hdsClients.First();
    }
    TStoreFixture f;
    TDM* dm = nullptr;
};

TEST_F(DataControlsTest, EditFollowsTheRecordAndWritesOnlyTypedText) {
    TDBEdit edit;
    edit.SetDataSource(&dm->dsClients);
    edit.SetDataField("NAME");
    EXPECT_EQ(edit.text(), "Клиент 2");
    // 60 is the size of the NAME field; the next test relies on it when 75 typed letters are cut
    // to 60.
    EXPECT_EQ(edit.maxLength(), 60);
    dm->hdsClients.Next();
    EXPECT_EQ(edit.text(), "Клиент 3");

    // Typing puts the record into edit state; posting hands the text over.
    edit.selectAll();
    // TypeText sends real key events, so the editor's own change handling runs: the record enters
    // edit state, yet the field keeps "Клиент 3" until Post.
    TypeText(&edit, "Новое имя");
    EXPECT_EQ(dm->hdsClients.State(), dsEdit);
    EXPECT_EQ(dm->hdsClients.FieldByName("NAME").AsString(), "Клиент 3");
    dm->hdsClients.Post();
    EXPECT_EQ(dm->hdsClients.FieldByName("NAME").AsString(), "Новое имя");

    // A cancelled edit shows the stored value again.
    edit.selectAll();
    TypeText(&edit, "Другое");
    // Cancel throws away the typed "Другое", and the editor reloads the value the field holds.
    dm->hdsClients.Cancel();
    EXPECT_EQ(edit.text(), "Новое имя");

    // Showing a record writes nothing: a post without typing changes nothing.
    dm->hdsClients.Edit();
    EXPECT_FALSE(edit.Link().Modified());
    // The field is set directly; the editor follows it, and the Post after it keeps that value
    // instead of the editor's earlier text.
    dm->hdsClients.FieldByName("NAME").SetAsString("Записано полем");
    EXPECT_EQ(edit.text(), "Записано полем");
    dm->hdsClients.Post();
    EXPECT_EQ(dm->hdsClients.FieldByName("NAME").AsString(), "Записано полем");
}

TEST_F(DataControlsTest, EditTakesNoMoreThanTheFieldHoldsAndNamesItselfForBadNumbers) {
    TDBEdit name;
    name.SetDataSource(&dm->dsClients);
    name.SetDataField("NAME");
    name.selectAll();
    // 75 Cyrillic letters are typed but only 60 stay, so the limit counts characters, not bytes.
    TypeText(&name, QString(75, QChar(u'ж')));
    EXPECT_EQ(name.text().size(), 60);

    TDBEdit id;
    // The caption is set before binding; the error raised on Post quotes it as «Код клиента».
    id.Caption = "Код клиента";
    id.SetDataSource(&dm->dsClients);
    id.SetDataField("ID");
    id.selectAll();
    TypeText(&id, "12x");
    // The bad text is refused only at Post, and the message names both the caption and the
    // rejected "12x".
    const std::string error = ErrorOf([&] { dm->hdsClients.Post(); });
    EXPECT_NE(error.find("Поле «Код клиента»"), std::string::npos) << error;
    EXPECT_NE(error.find("12x"), std::string::npos) << error;
    // Nothing was posted: the record still edits and the stored code stands.
    EXPECT_EQ(dm->hdsClients.State(), dsEdit);
    // Cancel drops the typed text, so ID shows the stored 2 of the first client again.
    dm->hdsClients.Cancel();
    EXPECT_EQ(dm->hdsClients.FieldByName("ID").AsInteger(), 2);
}

TEST_F(DataControlsTest, CheckBoxWritesTrueAndFalseAtOnce) {
    TDBCheckBox box("Шифровать");
    box.SetDataSource(&dm->dsClients);
    box.SetDataField("CRYPTPRICE");
    EXPECT_FALSE(box.isChecked());
    int clicks = 0;
    // The lambda checks that the field already holds true when FieldClicked fires, so the value is
    // written before the signal.
    QObject::connect(&box, &TDBCheckBox::FieldClicked, [&] {
        ++clicks;
        EXPECT_TRUE(dm->hdsClients.FieldByName("CRYPTPRICE").AsBoolean());
    });
    // One click stores the value at once, with no Post needed; a Boolean field reads back as
    // "True".
    box.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(dm->hdsClients.FieldByName("CRYPTPRICE").AsString(), "True");
    dm->hdsClients.Post();

    // On a character field the texts themselves are stored.
    TDBCheckBox text("Текст");
    text.SetDataSource(&dm->dsClients);
    // ADDRESS is a character field, so each click stores the text "True" or "False" itself.
    text.SetDataField("ADDRESS");
    text.click();
    EXPECT_EQ(dm->hdsClients.FieldByName("ADDRESS").AsString(), "True");
    text.click();
    EXPECT_EQ(dm->hdsClients.FieldByName("ADDRESS").AsString(), "False");
    dm->hdsClients.Cancel();
    // After Cancel, ADDRESS holds its stored value again and the box shows it unchecked.
    EXPECT_FALSE(text.isChecked());
}

TEST_F(DataControlsTest, SpinEditArrowsKeepToTheRangeTypingDoesNot) {
    dm->hdsParams.First();
    TDBSpinEdit spin;
    spin.Caption = "Порт:";
    spin.SetRange(0, 10000, 21);
    spin.SetDataSource(&dm->dsParams);
    spin.SetDataField("HTTP_PORT");
    EXPECT_EQ(spin.text(), "80");
    EXPECT_EQ(spin.Position(), 80);
    // stepBy writes the field at once: 80 plus one step gives 81, and a step of 20000 stops at the
    // upper bound, 10000.
    spin.stepBy(1);
    EXPECT_EQ(dm->hdsParams.FieldByName("HTTP_PORT").AsInteger(), 81);
    spin.stepBy(20000);
    EXPECT_EQ(dm->hdsParams.FieldByName("HTTP_PORT").AsInteger(), 10000);

    // Typed text goes to the field as typed, the arrows follow it.
    spin.selectAll();
    // The typed 12345 is above the range: Position stays at 10000, but UpdateRecord hands the
    // field 12345 as typed.
    TypeText(&spin, "12345");
    EXPECT_EQ(spin.Position(), 10000);
    dm->hdsParams.UpdateRecord();
    EXPECT_EQ(dm->hdsParams.FieldByName("HTTP_PORT").AsInteger(), 12345);

    spin.selectAll();
    // "8o" has a letter o, so the spin edit keeps the text and the field refuses it on
    // UpdateRecord.
    TypeText(&spin, "8o");
    EXPECT_EQ(spin.text(), "8o");
    const std::string error = ErrorOf([&] { dm->hdsParams.UpdateRecord(); });
    // The caption is "Порт:" but the message reads «Порт», so the trailing colon is left out of
    // the name.
    EXPECT_NE(error.find("Поле «Порт»"), std::string::npos) << error;
    dm->hdsParams.Cancel();
    // Cancel brings back 80, the value on record, because neither 81 nor 10000 was ever posted.
    EXPECT_EQ(spin.text(), "80");
}

TEST_F(DataControlsTest, MemoStoresLinesAndRefusesTextLongerThanItsField) {
    TDBMemo memo;
    memo.Caption = "Адрес";
    memo.SetDataSource(&dm->dsClients);
    memo.SetDataField("ADDRESS");
    memo.setFocus();
    memo.setPlainText("улица\nдом");
    // Lines are joined with \r\n in the field: "улица\nдом" is stored as "улица\r\nдом".
    dm->hdsClients.UpdateRecord();
    EXPECT_EQ(dm->hdsClients.FieldByName("ADDRESS").AsString(), "улица\r\nдом");
    // The memo does not cut 101 letters to the field's 100; the text is refused only on Post, with
    // this exact message.
    memo.setPlainText(QString(101, QChar('a')));
    const std::string error = ErrorOf([&] { dm->hdsClients.Post(); });
    EXPECT_EQ(error, "Поле «Адрес»: текст длиннее 100 знаков");
    dm->hdsClients.Cancel();
    EXPECT_EQ(memo.toPlainText(), "");
}

TEST_F(DataControlsTest, ComboBoxWritesTheChosenItemAndShowsNoneForOtherValues) {
    TDBComboBox combo;
    combo.addItems({"price", "price2"});
    combo.SetDataSource(&dm->dsClients);
    combo.SetDataField("PRICE_NAME");
    EXPECT_EQ(combo.currentIndex(), -1);  // the added clients have no price list
    // setCurrentIndex does not emit activated, so the test emits activated(1) as a user's choice
    // would; the field then gets the item text "price2".
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    EXPECT_EQ(dm->hdsClients.FieldByName("PRICE_NAME").AsString(), "price2");
    dm->hdsClients.Post();
    dm->hdsClients.Last();
    // Moving to the last record sets the combo from the field: "price" matches item 0.
    EXPECT_EQ(combo.currentIndex(), 0);  // "Основной клиент" uses "price"
}

}  // namespace
