// The first activation of the main window: the price-list freshness question,
// the "GetPrice" switch, the new order, and which actions an order enables.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "common/DateTime.h"
#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "store/DModule.h"
#include "ui/main/ActionTable.h"
#include "tests/ui/main/MainWindowFixture.h"

namespace {

const std::string kNewOrderQuestion = "Начать новый заказ ?";

// The texts of all recorded message boxes, in the order they were shown.
std::vector<std::string> BoxTexts(TScriptedPort& port) {
    std::vector<std::string> texts;
    for (const auto& box : port.Boxes()) texts.push_back(box.text);
    return texts;
}

}  // namespace

TEST(MainWindowStart, TodaysPriceListAsksOnlyForTheNewOrder) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{kNewOrderQuestion});
    EXPECT_TRUE(f.DM().hdsOrder.Active());
    const std::string firm = f.DM().hdsParams.FieldByName("FIRM_NAME").AsString();
    const std::string title = form.windowTitle().toStdString();
    // Only the part from ": Электронный Мирвак" is compared, whatever stands before it; the title
    // ends with the current order's number.
    EXPECT_EQ(title.substr(title.find(": Электронный Мирвак")),
              ": Электронный Мирвак - Заказ № " + f.DM().CurrentOrder());
}

TEST(MainWindowStart, YesterdaysPriceListIsOfferedToBeFetched) {
    TMainWindowFixture f;
    const TDateTime yesterday = Now() - 1;
    ASSERT_TRUE(SetFileDateOf(f.DM().PriceFile(), yesterday));
    // Answers are used in order: Cancel to the freshness offer, then Ok to the new-order question.
    f.Port().Answer(MsgBox::IdCancel).Answer(MsgBox::IdOk);
    f.Open();
    ASSERT_EQ(f.Port().Boxes().size(), 2u);
    const auto& question = f.Port().Boxes()[0];
    EXPECT_EQ(question.text,
              "Прайс-лист устарел: " + FixedFormat::DateToStr(DateOf(yesterday)) + "\rПолучить новый?");
    EXPECT_EQ(question.flags, MsgBox::IconQuestion | MsgBox::OkCancel);
    // Cancel goes on to the new order.
    EXPECT_EQ(f.Port().Boxes()[1].text, kNewOrderQuestion);
    EXPECT_TRUE(f.DM().hdsOrder.Active());
}

TEST(MainWindowStart, AgreeingToFetchStartsTheExchangeInsteadOfAnOrder) {
    TMainWindowFixture f;
    // Three days old, and the single Ok agrees to the fetch; no new-order question follows.
    ASSERT_TRUE(SetFileDateOf(f.DM().PriceFile(), Now() - 3));
    f.Port().Answer(MsgBox::IdOk);
    f.Open();
    // The price lists only: the demo does not take descriptions by default.
    EXPECT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Exchanges(), std::vector<int>{1});
    EXPECT_FALSE(f.DM().hdsOrder.Active());
}

TEST(MainWindowStart, GetPriceSwitchSkipsTheOfferAndTheQuestion) {
    TMainWindowFixture f;
    // An unsent order waits and the price list is old: neither is asked about.
    f.DM().NewOrder(false);
    const std::string order = f.DM().CurrentOrder();
    f.DM().hdsOrder.Edit();
    f.DM().hdsOrder.FieldByName("ORDER").SetAsInteger(f.DM().hdsOrder.FieldByName("BOX").AsInteger());
    f.DM().hdsOrder.Post();
    f.DM().CloseCurrentOrder(false);
    ASSERT_TRUE(f.DM().OrderExists(order));
    ASSERT_TRUE(SetFileDateOf(f.DM().PriceFile(), Now() - 1));
    // Spaces around the switch and its letter case do not matter.
    f.Open({QStringLiteral("  gEtPrIcE ")});
    EXPECT_TRUE(f.Port().Boxes().empty()) << f.Port().Boxes()[0].text;
    EXPECT_EQ(f.Exchanges(), std::vector<int>{1});
    EXPECT_FALSE(f.DM().hdsOrder.Active());
}

TEST(MainWindowStart, WithoutTheSwitchTheUnsentOrderIsOffered) {
    TMainWindowFixture f;
    f.DM().NewOrder(false);
    f.DM().hdsOrder.Edit();
    f.DM().hdsOrder.FieldByName("ORDER").SetAsInteger(f.DM().hdsOrder.FieldByName("BOX").AsInteger());
    f.DM().hdsOrder.Post();
    f.DM().CloseCurrentOrder(false);
    f.Port().Answer(MsgBox::IdCancel).Answer(MsgBox::IdCancel);
    // "GetPrices" is not the switch, so the unsent order is offered; two Cancels are scripted for
    // the boxes that may follow.
    f.Open({QStringLiteral("GetPrices")});
    ASSERT_GE(f.Port().Boxes().size(), 1u);
    EXPECT_NE(f.Port().Boxes()[0].text.find("Найдено неотправленных заказов: 1"), std::string::npos);
}

// Cancel to the new-order question leaves no order, so only actions marked Always in
// MainActionTable are enabled, and both filter controls are off.
TEST(MainWindowActions, OnlyOrderIndependentActionsWithoutAnOrder) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdCancel);  // no new order
    TMainForm& form = f.Open();
    ASSERT_FALSE(f.DM().hdsOrder.Active());
    for (const TActionSpec& spec : MainActionTable()) {
        QAction* action = form.Action(spec.name);
        ASSERT_NE(action, nullptr) << spec.name;
        EXPECT_EQ(action->isEnabled(), spec.enabling == TActionEnabling::Always) << spec.name;
    }
    EXPECT_FALSE(f.Child<QComboBox>("cbFilter")->isEnabled());
    EXPECT_FALSE(f.Child<QLineEdit>("edtFilterMask")->isEnabled());

    // Once an order is open, every action in the table is enabled.
    form.Action("actNewOrder")->trigger();
    ASSERT_TRUE(f.DM().hdsOrder.Active());
    for (const TActionSpec& spec : MainActionTable())
        EXPECT_TRUE(form.Action(spec.name)->isEnabled()) << spec.name;
    EXPECT_TRUE(f.Child<QComboBox>("cbFilter")->isEnabled());
    EXPECT_TRUE(f.Child<QLineEdit>("edtFilterMask")->isEnabled());

    // Closing an order without quantities asks nothing and disables them again.
    form.Action("actCloseOrder")->trigger();
    // No answer is scripted for the close, since an order without quantities asks nothing; the
    // title loses its " - Заказ № " part.
    EXPECT_FALSE(form.Action("actFilterAll")->isEnabled());
    EXPECT_EQ(form.windowTitle().toStdString().find(" - Заказ № "), std::string::npos);
}

TEST(MainWindowActions, ExportOfAnEncipheredPriceListStaysDisabled) {
    TMainWindowFixture f;
    // With the demo's client 3 the order gets a non-empty encryption key: the order can still be
    // exported but the price list cannot.
    f.DM().SetCurrentClient(3);  // the demo client whose price list is enciphered
    f.DM().ClientChanged();
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    ASSERT_TRUE(f.DM().hdsOrder.Active());
    ASSERT_FALSE(f.DM().hdsOrder.EncryptionKey().empty());
    EXPECT_TRUE(form.Action("actExportOrder")->isEnabled());
    EXPECT_FALSE(form.Action("actExportPrice")->isEnabled());
}

TEST(MainWindowActions, TheTableOfCommands) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdCancel);
    TMainForm& form = f.Open();
    struct Row {
        const char* name;
        const char* caption;
        const char* hint;
        const char* shortcut;
    };
    const Row rows[] = {
        {"actStartExchange", "Связь", "Начать сеанс связи", "Ctrl+R"},
        {"actSend", "Отправить", "Отправить данные на сервер", ""},
        {"actCloseOrder", "Закрыть заказ", "Закрыть заказ", "Ctrl+F4"},
        {"actExportOrder", "Заказ", "", "Ctrl+S"},
        {"actFilterID", "По коду", "", "F6"},
        {"actPackTables", "Упаковка таблиц", "Упаковка таблиц", "Ctrl+Alt+P"},
        {"actHelpAbout", "О программе...", "О программе", ""},
        {"actExit", "Выход", "Выход из программы", "Alt+F4"},
    };
    for (const Row& row : rows) {
        QAction* action = form.Action(row.name);
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->text().toStdString(), row.caption) << row.name;
        EXPECT_EQ(action->statusTip().toStdString(), row.hint) << row.name;
        // An empty shortcut string gives an empty QKeySequence, so those actions must have no
        // shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.shortcut))) << row.name;
    }
    // Nothing to send: a notice with its own caption.
    f.Port().Clear();
    form.Action("actSend")->trigger();
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text, "Нет данных для отправки.");
    EXPECT_EQ(f.Port().Boxes()[0].caption, "Отправка данных");
    EXPECT_EQ(f.Port().Boxes()[0].flags, MsgBox::IconInformation);
    // The global settings are guarded by a question whose default is No.
    f.Port().Clear();
    f.Port().Answer(MsgBox::IdNo);
    form.Action("actGlobalConfig")->trigger();
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    // Global settings ask first, with No as the default button (DefButton2); the scripted No
    // declines.
    EXPECT_EQ(f.Port().Boxes()[0].flags, MsgBox::IconQuestion | MsgBox::YesNo | MsgBox::DefButton2);
}

TEST(MainWindowStart, AClientWithoutANameStopsTheSequenceWithItsError) {
    TMainWindowFixture f;
    TDM& dm = f.DM();
    dm.hdsClients.Edit();
    dm.hdsClients.FieldByName("NAME").SetAsString("");
    dm.hdsClients.Post();
    TMainForm& form = f.Open();
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    // Only the bits under 0x70 are compared with IconError, so other flags of the box do not
    // matter.
    EXPECT_EQ(f.Port().Boxes()[0].flags & 0x70, MsgBox::IconError);
    EXPECT_FALSE(dm.hdsOrder.Active());
    // The window stays usable.
    EXPECT_TRUE(form.Action("actNewOrder")->isEnabled());
}

// Cancel makes close() return false and keeps both the window and the order; Yes then saves the
// order's files and lets close() succeed.
TEST(MainWindowClose, AnOrderWithQuantitiesIsAskedAboutAndCancelKeepsTheWindow) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& form = f.Open();
    TDM& dm = f.DM();
    dm.hdsOrder.First();
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(dm.hdsOrder.FieldByName("BOX").AsInteger());
    dm.hdsOrder.Post();
    f.Port().Clear();
    f.Port().Answer(MsgBox::IdCancel);
    EXPECT_FALSE(form.close());
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text, "Заказ не отправлен. Сохранить ?");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(dm.hdsOrder.Active());
    // Yes keeps the order's files and lets the window close.
    const std::string order = dm.CurrentOrder();
    f.Port().Answer(MsgBox::IdYes);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(dm.hdsOrder.Active());
    EXPECT_TRUE(dm.OrderExists(order));
}

TEST(MainWindowActions, AFailingCommandShowsTheErrorAndTheWindowCarriesOn) {
    TMainWindowFixture f;
    f.Port().Answer(MsgBox::IdCancel);
    TMainForm& form = f.Open();
    // Without the price file, actNewOrder shows one error box and stays enabled for another try.
    std::filesystem::remove(f.DM().PriceFile());
    f.Port().Clear();
    form.Action("actNewOrder")->trigger();
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text, "Прайс-лист не найден. Получите новый");
    EXPECT_EQ(f.Port().Boxes()[0].flags & 0x70, MsgBox::IconError);
    EXPECT_TRUE(form.Action("actNewOrder")->isEnabled());
}
