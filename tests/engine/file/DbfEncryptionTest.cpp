/*
 * Tests a position-dependent XOR cipher and the password handling of the table file. The fixture
 * builds P.DBF with a character, a numeric and a memo field through TCreateDbfDataSet and appends
 * three records, each with a memo. The main test enciphers the file in place with SetPassword and
 * checks in the raw bytes which parts stay in clear. It then reopens the file with no password, a
 * wrong one and the right one, appends under the key, and turns the table back into plain text.
 */
#include <gtest/gtest.h>

#include "tests/engine/table/DbfTestSupport.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/file/DbfCipher.h"
#include "engine/table/DbfRecordFile.h"

namespace {

TEST(DbfCipher, PositionDependentXorThatUndoesItself) {
    std::string zeros(300, '\0');
    // With zero bytes as input, the buffer afterwards holds exactly what was XORed in at each
    // position.
    DbfCipher("A", zeros.data(), zeros.size());
    EXPECT_EQ(static_cast<unsigned char>(zeros[0]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(zeros[1]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(zeros[2]), 0x43);
    EXPECT_EQ(static_cast<unsigned char>(zeros[0x80]), 0xC1);
    EXPECT_EQ(static_cast<unsigned char>(zeros[256]), 0x41);  // the low byte of the position
    const std::string key = "a fixed key of the program, 46 characters long";
    const std::string text = "Record bytes \x01\xFF with anything in them";
    std::string buffer = text;
    DbfCipher(key, buffer.data(), buffer.size());
    EXPECT_NE(buffer, text);
    // A second pass with the same key restores the text, since XOR undoes itself.
    DbfCipher(key, buffer.data(), buffer.size());
    EXPECT_EQ(buffer, text);
    DbfCipher("", buffer.data(), buffer.size());
    EXPECT_EQ(buffer, text);
}

class DbfEncryptionTest : public DbfTempDirTest {
protected:
    void SetUp() override {
        DbfTempDirTest::SetUp();
        TCreateDbfDataSet create;
        create.CreateFields = {"NAME;C;20;0", "SUM;N;10;2", "INFO;M;10;0"};
        ASSERT_TRUE(create.BuildTableFile(Path("P.DBF")));
        TDbfRecordFile t;
        t.Open(Path("P.DBF"), false, true);
        for (int i = 1; i <= 3; ++i) {
            t.BlankRecord();
            // Field 0 gets "plain name i", which the raw-byte search below looks for.
            t.Current().PutRaw(0, "plain name " + std::to_string(i));
            t.Current().PutNumber(1, i * 1.5);
            t.Current().PutMemo(2, "secret memo " + std::to_string(i));
            t.Append();
        }
    }
};

TEST_F(DbfEncryptionTest, SetPasswordEnciphersRecordsDescriptorsAndMemos) {
    const std::string path = Path("P.DBF");
    {
        TDbfRecordFile shared;
        // A shared open lacks full access, so SetPassword is refused with the file named.
        shared.Open(path, true, true);
        EXPECT_EQ(DbfMessageOf([&] { shared.SetPassword("k"); }),
                  "SetPassword requires full access to file " + path);
    }
    {
        TDbfRecordFile t;
        t.Open(path, false, true);
        ASSERT_TRUE(t.Go(2));
        // The whole file is rewritten, yet the current record stays 2 and still reads deciphered.
        t.SetPassword("key");
        EXPECT_EQ(t.RecNo(), 2);
        EXPECT_EQ(t.Current().GetFormatted(0), "plain name 2");
    }
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes[15], 1);
    // The count byte still reads 3, the number of records appended.
    EXPECT_EQ(bytes[4], 3);                                  // count readable
    EXPECT_EQ(bytes.back(), 0x1A);                           // end mark in clear
    EXPECT_EQ(bytes[32 + 3 * 32], 0x0D);                     // terminator in clear
    EXPECT_EQ(bytes.find("NAME"), std::string::npos);        // descriptors enciphered
    EXPECT_EQ(bytes.find("plain name"), std::string::npos);  // records enciphered
    const std::string fpt = ReadFileBytes(Path("P.FPT"));
    EXPECT_EQ(fpt.find("secret memo"), std::string::npos);
    EXPECT_EQ(fpt.substr(512, 8), std::string("\0\0\0\x01\0\0\0\x0D", 8));  // block header in clear

    TDbfRecordFile t;
    // Opening without a password fails with EDbfEncryption and leaves the table closed; a wrong
    // password does the same.
    EXPECT_EQ(DbfMessageOf<EDbfEncryption>([&] { t.Open(path, true, false); }),
              "No Password for encrypted file " + path);
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(DbfMessageOf<EDbfEncryption>([&] { t.Open(path, true, false, "wrong"); }),
              "Invalid Password for encrypted file " + path);
    EXPECT_FALSE(t.Active());
    t.Open(path, false, true, "key");
    ASSERT_TRUE(t.Go(3));
    EXPECT_EQ(t.Current().GetFormatted(0), "plain name 3");
    EXPECT_EQ(t.Current().GetNumber(1), 4.5);
    EXPECT_EQ(t.Current().GetMemo(2), "secret memo 3");
    t.BlankRecord();
    t.Current().PutRaw(0, "added");
    t.Current().PutMemo(2, "added memo");
    // The appended record and memo are enciphered with the same key.
    t.Append();
    int seen = 0;
    t.ForEachRecord([&](int, std::string_view rec) {
        // Byte 0 of each record is the deletion flag, so the name starts at 1; the bool adds 0 or
        // 1, and all four records read in clear.
        seen += rec.substr(1, 5) == "plain" || rec.substr(1, 5) == "added";
        return true;
    });
    EXPECT_EQ(seen, 4);

    // Back to a plain table.
    t.SetPassword("");
    t.Close();
    // Once the table is plain, giving a password is an error in its own right.
    EXPECT_EQ(DbfMessageOf<EDbfEncryption>([&] { t.Open(path, true, false, "key"); }),
              "A Password is included for unencrypted file " + path);
    t.Open(path, true, false);
    ASSERT_TRUE(t.Go(4));
    EXPECT_EQ(t.Current().GetFormatted(0), "added");
    EXPECT_EQ(t.Current().GetMemo(2), "added memo");
    // The records are stored as plain text again.
    EXPECT_NE(ReadFileBytes(path).find("plain name 1"), std::string::npos);
}

}  // namespace
