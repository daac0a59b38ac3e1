// The exchange's lists: requested files without repeats, and the names from
// the server that may become files of the "in" folder.
#include <gtest/gtest.h>

#include "exchange/ExchangeLists.h"
#include "exchange/Receiving.h"

// Names are trimmed, names left empty are dropped, and repeats differing only in letter case are
// dropped, Cyrillic included; the first spelling and the order of first arrival are kept.
TEST(ExchangeLists, RequestedFilesSkipEmptyNamesAndRepeatsInAnyCase) {
    TRequestedFiles files;
    for (const char* name : {"readme.txt", " README.TXT ", "", "   ", "Прайс.zip", "ПРАЙС.ZIP",
                             "other.doc"})
        files.Add(name);
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"readme.txt", "Прайс.zip", "other.doc"}));
}

// The kind of the entry decides, not its name: a .txt entry of kind Images is enough.
TEST(ExchangeLists, ImageEntriesOfferTheInFolder) {
    TExchangeLists lists;
    lists.unpackList.push_back({"price.zip", TUnpackKind::PriceList});
    EXPECT_FALSE(lists.HasImageEntries());
    lists.unpackList.push_back({"readme.txt", TUnpackKind::Images});
    EXPECT_TRUE(lists.HasImageEntries());
}

// The rejected cases are the empty name, ".", "..", and any name holding a forward or back slash;
// spaces and Cyrillic letters pass.
TEST(ExchangeLists, OnlyPlainNamesBecomeLocalFiles) {
    struct TCase {
        const char* name;
        bool plain;
    };
    for (const TCase& c : {TCase{"price.zip", true}, TCase{"файл с пробелом.txt", true},
                           TCase{"", false}, TCase{".", false}, TCase{"..", false},
                           TCase{"../PARAMS.DBF", false}, TCase{"sub/x.zip", false},
                           TCase{"..\\x.zip", false}, TCase{"/etc/passwd", false}})
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}
