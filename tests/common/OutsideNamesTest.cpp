// The one rule for names from outside used as file names, and the one
// mapping from operating-system errors to Russian text with the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "common/PlainFileName.h"
#include "common/SystemErrorText.h"
#include "engine/base/Exception.h"

namespace fs = std::filesystem;

// PlainFileNameFault returns nothing for an accepted name and the Russian reason otherwise, and
// IsPlainFileName is false whenever a reason is given.
TEST(PlainFileName, OnlyASingleNameInsideItsFolderPasses) {
    struct TCase {
        std::string name;
        const char* fault;  // nullptr: accepted
    };
    // Dots inside or at the start of a name are accepted; only the whole names '.' and '..' are
    // refused. A name of exactly kMaxPlainFileNameBytes passes, and one byte more fails.
    const TCase cases[] = {
        {"0001-0001", nullptr},
        {"Прайс-лист 2026.zip", nullptr},
        {"a..b", nullptr},
        {".hidden", nullptr},
        {std::string(kMaxPlainFileNameBytes, 'x'), nullptr},
        {"", "имя пустое"},
        {std::string(kMaxPlainFileNameBytes + 1, 'x'), "имя слишком длинное"},
        {".", "имя указывает на каталог"},
        {"..", "имя указывает на каталог"},
        {"../x", "имя содержит разделитель каталогов"},
        {"a\\b", "имя содержит разделитель каталогов"},
        {"/etc/passwd", "имя содержит разделитель каталогов"},
        {"C:x", "имя содержит имя диска"},
        {"a\x1b[2Jb", "имя содержит управляющие символы"},
        {"a\tb", "имя содержит управляющие символы"},
        {"a\x7f", "имя содержит управляющие символы"},
        {"a\xc2\x9b", "имя содержит управляющие символы"},
        {"a\xff", "имя содержит недопустимые байты"},
        {"\xc0\xaf", "имя содержит недопустимые байты"},
    };
    for (const TCase& c : cases) {
        // The trace uses the escaped form so that names holding control bytes or invalid bytes
        // print readably.
        SCOPED_TRACE(EscapedName(c.name));
        const auto fault = PlainFileNameFault(c.name);
        if (c.fault) {
            ASSERT_TRUE(fault.has_value());
            EXPECT_EQ(*fault, c.fault);
            EXPECT_FALSE(IsPlainFileName(c.name));
        } else {
            // The streamed *fault is evaluated only when the expectation fails, which is exactly
            // when fault holds a value.
            EXPECT_FALSE(fault.has_value()) << *fault;
        }
    }
    // An accepted name is joined under the given folder.
    EXPECT_EQ(ConfinedPath("/data/in", "a.txt"), fs::path("/data/in/a.txt"));
    try {
        // A refused name throws Exception whose text shows the name escaped, as EscapedName does,
        // followed by the reason.
        ConfinedPath("/data/in", "..\x1b");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Недопустимое имя файла «..\\x1B»: имя содержит управляющие символы");
    }
    // Each control byte or invalid byte becomes \x with two upper-case hex digits; printable text
    // is kept.
    EXPECT_EQ(EscapedName("ok\x1b[0m\xff"), "ok\\x1B[0m\\xFF");
}

// The text names the file after ': ' only when a file is given; a code with no known text gets a
// numbered Russian fallback.
TEST(SystemErrorText, RussianTextWithTheFile) {
    const auto code = [](int e) { return std::error_code(e, std::generic_category()); };
    EXPECT_EQ(SystemErrorText(code(ENOENT), "/d/PARAMS.DBF"),
              "Нет такого файла или каталога: /d/PARAMS.DBF");
    EXPECT_EQ(SystemErrorText(code(EROFS), "/d/orders"),
              "Файловая система доступна только для чтения: /d/orders");
    EXPECT_EQ(SystemErrorText(code(ENOTDIR), ""), "Это не каталог");
    EXPECT_EQ(SystemErrorMessage(code(ENAMETOOLONG)), "Слишком длинное имя файла");
    // A system_category code maps to the same Russian text as the generic one here.
    EXPECT_EQ(SystemErrorMessage(std::error_code(EACCES, std::system_category())),
              "Отказано в доступе");
    EXPECT_EQ(SystemErrorMessage(code(4095)), "Системная ошибка 4095");

    // A file system error names its file; another system error keeps no
    // English; any other failure keeps its own message.
    std::error_code ec;
    (void)fs::file_size("/nonexistent-mirvak-dir/x", ec);
    EXPECT_EQ(FailureText(fs::filesystem_error("size", "/nonexistent-mirvak-dir/x", ec)),
              "Нет такого файла или каталога: /nonexistent-mirvak-dir/x");
    // With two paths both are named, joined by an arrow.
    EXPECT_EQ(FailureText(fs::filesystem_error("rename", "/a", "/b", code(EXDEV))),
              "Недопустимая ссылка между устройствами: /a -> /b");
    EXPECT_EQ(FailureText(std::system_error(code(ENOSPC))), "Нет места на устройстве");
    EXPECT_EQ(FailureText(Exception("Заказ не найден: 1")), "Заказ не найден: 1");
}
