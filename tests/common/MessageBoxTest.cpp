// Message boxes, the user-interface port and the scripted port of the tests.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/Exceptions.h"
#include "common/Hourglass.h"
#include "common/MessageBox.h"
#include "common/ScriptedPort.h"

namespace {

using namespace MsgBox;

// The caption comes from the icon bits alone, and is empty with no icon; when several icon bits
// are set, the information caption wins.
TEST(MessageBox, CaptionFollowsTheIconBitsInOrder) {
    const struct {
        unsigned flags;
        const char* caption;
    } cases[] = {
        {IconInformation, "Информация"},
        {IconWarning, "Внимание"},
        {IconQuestion, "Запрос"},
        {IconError, "Ошибка"},
        {Ok, ""},
        {YesNoCancel | DefButton2, ""},
        {IconQuestion | YesNoCancel, "Запрос"},
        {IconWarning | OkCancel | DefButton2, "Внимание"},
        {0x70, "Информация"},  // 0x40 is tested first
        {0x50, "Информация"},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageBoxCaption(c.flags), c.caption) << c.flags;
}

TEST(MessageBox, ButtonsAndDefault) {
    EXPECT_EQ(MessageBoxButtons(YesNoCancel), (std::vector<Result>{IdYes, IdNo, IdCancel}));
    // A button field the function does not know falls back to OK alone.
    EXPECT_EQ(MessageBoxButtons(0xF), (std::vector<Result>{IdOk}));
    // With no DefButton bits, the first button is the default.
    EXPECT_EQ(MessageBoxDefaultButton(YesNo | IconQuestion), IdYes);
    EXPECT_EQ(MessageBoxDefaultButton(YesNo | DefButton2), IdNo);
    EXPECT_EQ(MessageBoxDefaultButton(YesNoCancel | DefButton3), IdCancel);
    EXPECT_EQ(MessageBoxDefaultButton(OkCancel | DefButton3), IdOk);  // no third button
}

// TUserInterfaceScope makes port the current interface for this scope; queued answers are taken in
// order, one per question.
TEST(ScriptedPort, AnswersQuestionsAndRecordsTexts) {
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    port.Answer(IdNo).Answer(IdCancel);

    EXPECT_EQ(ShowMessageBox("Заказ не отправлен. Сохранить ?", IconQuestion | YesNoCancel), IdNo);
    // A box whose only button is OK returns IdOk without taking a queued answer, as PendingAnswers
    // shows afterwards.
    EXPECT_EQ(ShowMessageBox("Нет данных для отправки.", "Отправка данных", IconInformation), IdOk);
    EXPECT_EQ(ShowMessageBox("Продолжить ?", IconWarning | OkCancel), IdCancel);
    EXPECT_EQ(port.PendingAnswers(), 0u);

    ASSERT_EQ(port.Boxes().size(), 3u);
    EXPECT_EQ(port.Boxes()[0].caption, "Запрос");
    // A caption passed explicitly replaces the one from the icon bits.
    EXPECT_EQ(port.Boxes()[1].caption, "Отправка данных");
    EXPECT_EQ(port.Boxes()[2].caption, "Внимание");
    EXPECT_EQ(port.Boxes()[2].answer, IdCancel);

    {
        auto window = port.OpenStatusWindow("Обновление таблиц");
        window->ShowStatus("Открытие таблиц");
        EXPECT_EQ(port.OpenStatusWindows(), 1);
    }
    // Destroying the window handle closes the window, so the count is back to zero.
    EXPECT_EQ(port.OpenStatusWindows(), 0);
    port.SetProgress(40);
    ProcessPendingEvents();
    // Texts records message texts and status lines together, in call order.
    EXPECT_EQ(port.Texts(), (std::vector<std::string>{"Заказ не отправлен. Сохранить ?",
                                                      "Нет данных для отправки.", "Продолжить ?",
                                                      "Открытие таблиц"}));
    EXPECT_EQ(port.StatusWindows(), std::vector<std::string>{"Обновление таблиц"});
    EXPECT_EQ(port.Progress(), std::vector<int>{40});
    EXPECT_EQ(port.PendingEventCalls(), 1);
}

// The port throws std::logic_error when no answer is queued, when the queued answer is not a
// button of the box (OK for Yes/No), and for EndWait without a wait.
TEST(ScriptedPort, UnscriptedOrWrongAnswersAreFaults) {
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    EXPECT_THROW(ShowMessageBox("Удалить ?", IconQuestion | YesNo), std::logic_error);
    port.Answer(IdOk);
    EXPECT_THROW(ShowMessageBox("Удалить ?", IconQuestion | YesNo), std::logic_error);
    EXPECT_THROW(port.EndWait(), std::logic_error);
}

// Each THourglass raises the wait depth and its destructor lowers it, so unwinding from Abort's
// EAbort brings the depth back to 0, while MaxWaitDepth keeps the peak of 2.
TEST(ScriptedPort, HourglassIsRestoredWhenWorkFails) {
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    try {
        THourglass outer;
        THourglass inner;
        EXPECT_EQ(port.WaitDepth(), 2);
        Abort();
    } catch (const EAbort& e) {
        EXPECT_STREQ(e.what(), "Operation aborted");
    }
    EXPECT_EQ(port.WaitDepth(), 0);
    EXPECT_EQ(port.MaxWaitDepth(), 2);
}

// Once the scope ends, another port is current; it answers the default button (No, from
// DefButton2) and prints the caption and the text to stderr.
TEST(UserInterfacePort, HeadlessPortAnswersTheDefaultButton) {
    TScriptedPort port;
    {
        TUserInterfaceScope scope(port);
        EXPECT_EQ(&CurrentUserInterface(), &port);
    }
    EXPECT_NE(&CurrentUserInterface(), &port);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Изменить ?", IconQuestion | YesNo | DefButton2), IdNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Запрос: Изменить ?\n");
}

}  // namespace
