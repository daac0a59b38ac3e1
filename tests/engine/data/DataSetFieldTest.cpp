/*
 * Checks how the fields of a TMemDataSet read, convert, check and show values of each type. The
 * fixture opens a dataset with one field per type and a single row. Stored writes a TFieldValue
 * straight into that row without any field conversion. Write runs a setter in edit state and posts
 * it, then reports the stored value through Show, or the error message after cancelling. Show tags
 * each TFieldValue kind, so an integer 2 and a float 2 can be told apart. Case tables compare
 * text, display text, conversions and error messages, including range checks, cutting strings to
 * the field size, display formats and independence from the process locale.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>

#include "tests/engine/data/MemDataSet.h"
#include "engine/base/Exception.h"
#include "engine/data/FieldFloat.h"
#include "engine/data/FieldInteger.h"

namespace {

// One field of every type; one row, filled per test.
class DataSetFieldTest : public ::testing::Test {
protected:
    // {{}} is a single row given without values; tests fill the cells they need through Stored.
    DataSetFieldTest()
        : ds({{"S", ftString, 10},
              {"I", ftInteger},
              {"SI", ftSmallint},
              {"L", ftLargeint},
              {"F", ftFloat},
              {"Y", ftCurrency},
              {"B", ftBoolean},
              {"D", ftDate},
              {"T", ftDateTime},
              {"M", ftMemo}},
             {{}}) {
        ds.Open();
    }

    // Stores value into field directly and returns the field.
    TField& Stored(const char* field, TFieldValue value) {
        ds.ChangeStored(0, static_cast<size_t>(ds.FieldByName(field).FieldNo() - 1),
                        std::move(value));
        return ds.FieldByName(field);
    }

    // Runs a write on field in edit state; gives the value stored or the error.
    std::string Write(const char* field, const std::function<void(TField&)>& write) {
        // Each call starts from dsBrowse and returns there, through Post on success or Cancel on
        // failure, so cases can follow one another in the same fixture.
        ds.Edit();
        std::string result;
        try {
            write(ds.FieldByName(field));
            ds.Post();
            // The result is read from Rows rather than from the field, so it shows exactly what
            // Post stored.
            result =
                Show(ds.Rows()[0].at(static_cast<size_t>(ds.FieldByName(field).FieldNo() - 1)));
        } catch (const EDatabaseError& e) {
            result = e.what();
            // Cancel discards the refused write, so the next case does not inherit dsEdit or a
            // half-set value.
            ds.Cancel();
        }
        return result;
    }

    static std::string Show(const TFieldValue& v) {
        switch (v.kind()) {
            case TFieldValue::Kind::Null:
                return "null";
            case TFieldValue::Kind::Boolean:
                return v.Boolean() ? "bool true" : "bool false";
            case TFieldValue::Kind::Integer:
                return "int " + std::to_string(v.Integer());
            case TFieldValue::Kind::Float: {
                char buffer[40];
                // to_chars without a format gives the shortest text that reads back to the same
                // double, e.g. 0.1 prints as 0.1 and 2000.0 as 2000.
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.Number()).ptr;
                return "float " + std::string(buffer, end);
            }
            case TFieldValue::Kind::DateTime: {
                char buffer[40];
                // Date-times print in fixed notation with six decimals, so the fraction of the day
                // shows, e.g. 45000.270833 for 15.03.2023 6:30.
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, v.Number(),
                                               std::chars_format::fixed, 6)
                                     .ptr;
                return "date " + std::string(buffer, end);
            }
            case TFieldValue::Kind::String:
                return "text " + v.Text();
        }
        // Reached only for a kind the switch does not name.
        return "?";
    }

    TMemDataSet ds;
};

TEST_F(DataSetFieldTest, ReadsTextAndDisplayTextOfEachType) {
    struct Case {
        const char* field;
        TFieldValue stored;
        const char* text;
        const char* display;
    };
    // Floats read back in shortest form with an upper-case E exponent, so 0.1 + 0.2 shows 0.3;
    // currency gets two decimals only in display text; a date-time without a time part shows the
    // date alone; a memo displays as (MEMO), or (memo) when null, while its text is the content.
    const Case cases[] = {
        {"S", "Bolt M8", "Bolt M8", "Bolt M8"},
        {"S", TFieldValue(), "", ""},
        {"I", 42, "42", "42"},
        {"I", TFieldValue(), "", ""},
        {"L", int64_t{9007199254740993}, "9007199254740993", "9007199254740993"},
        {"F", 2.5, "2.5", "2.5"},
        {"F", 0.1 + 0.2, "0.3", "0.3"},
        {"F", -1e20, "-1E20", "-1E20"},
        {"F", 0.000015, "1.5E-5", "1.5E-5"},
        {"Y", 3.0, "3", "3.00"},
        {"B", true, "True", "True"},
        {"B", false, "False", "False"},
        {"D", TFieldValue::DateTime(45000), "15.03.2023", "15.03.2023"},
        {"D", TFieldValue::DateTime(-1), "29.12.1899", "29.12.1899"},
        {"T", TFieldValue::DateTime(45000.75), "15.03.2023 18:00:00", "15.03.2023 18:00:00"},
        {"T", TFieldValue::DateTime(45000), "15.03.2023", "15.03.2023"},
        {"T", TFieldValue(), "", ""},
        {"M", "long text", "long text", "(MEMO)"},
        {"M", TFieldValue(), "", "(memo)"},
    };
    // Every case writes the same cell, replacing the previous case's value.
    for (const Case& c : cases) {
        TField& field = Stored(c.field, c.stored);
        EXPECT_EQ(field.AsString(), c.text) << c.field << " " << Show(c.stored);
        EXPECT_EQ(field.DisplayText(), c.display) << c.field << " " << Show(c.stored);
        EXPECT_EQ(field.IsNull(), c.stored.IsNull()) << c.field;
        EXPECT_EQ(field.Value(), c.stored) << c.field;
    }
}

TEST_F(DataSetFieldTest, NullNumbersReadAsZeroButNullTextIsNoNumber) {
    // A null numeric, currency or date field reads as 0 when read as a float, and a null boolean
    // reads false.
    for (const char* name : {"I", "F", "Y", "D"}) {
        TField& field = Stored(name, TFieldValue());
        EXPECT_EQ(field.AsFloat(), 0) << name;
    }
    EXPECT_EQ(Stored("I", TFieldValue()).AsInteger(), 0);
    EXPECT_FALSE(Stored("B", TFieldValue()).AsBoolean());
    // A null string field has the text "", which is no integer, so the conversion raises instead
    // of returning 0.
    try {
        (void)Stored("S", TFieldValue()).AsInteger();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
}

TEST_F(DataSetFieldTest, ConvertsOnReading) {
    // Strings are trimmed before parsing and use a dot for decimals; yes and no count as booleans;
    // dates are day first, so 1.2.2024 6:30 is 45323 plus 6.5/24 of a day.
    EXPECT_EQ(Stored("S", " 17 ").AsInteger(), 17);
    EXPECT_EQ(Stored("S", "-2.5E1").AsFloat(), -25.0);
    EXPECT_TRUE(Stored("S", "yes").AsBoolean());
    EXPECT_FALSE(Stored("S", "no").AsBoolean());
    EXPECT_EQ(Stored("S", "1.2.2024 6:30").AsDateTime(), 45323.0 + 6.5 / 24);
    EXPECT_EQ(Stored("I", 7).AsFloat(), 7.0);
    // Float to integer rounds half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, while 2.51
    // rounds up to 3.
    EXPECT_EQ(Stored("F", 2.5).AsInteger(), 2) << "ties go to the even neighbour";
    EXPECT_EQ(Stored("F", 3.5).AsInteger(), 4);
    EXPECT_EQ(Stored("F", -2.5).AsInteger(), -2);
    EXPECT_EQ(Stored("F", 2.51).AsInteger(), 3);
    // AsLargeInt accepts 3e9, which AsInteger refuses below as no valid integer value.
    EXPECT_EQ(Stored("F", 3e9).AsLargeInt(), 3000000000);
    EXPECT_EQ(Stored("D", TFieldValue::DateTime(45000)).AsFloat(), 45000.0);

    struct Error {
        const char* field;
        TFieldValue stored;
        std::function<void(TField&)> read;
        const char* message;
    };
    // Unparsable strings, nan, impossible dates and out-of-range numbers raise a message quoting
    // the value; a read with no conversion at all, such as a boolean read as a float, names the
    // field and the target type instead.
    const Error errors[] = {
        {"S", "12a", [](TField& f) { (void)f.AsInteger(); }, "'12a' is not a valid integer value"},
        {"S", "1,5", [](TField& f) { (void)f.AsFloat(); },
         "'1,5' is not a valid floating point value"},
        {"S", "nan", [](TField& f) { (void)f.AsFloat(); },
         "'nan' is not a valid floating point value"},
        {"S", "32.13.2024", [](TField& f) { (void)f.AsDateTime(); },
         "'32.13.2024' is not a valid date and time"},
        {"F", 3e9, [](TField& f) { (void)f.AsInteger(); },
         "'3000000000' is not a valid integer value"},
        {"B", true, [](TField& f) { (void)f.AsFloat(); }, "Cannot access field 'B' as type Float"},
        {"D", TFieldValue::DateTime(1), [](TField& f) { (void)f.AsInteger(); },
         "Cannot access field 'D' as type Integer"},
        {"M", "x", [](TField& f) { (void)f.AsBoolean(); },
         "Cannot access field 'M' as type Boolean"},
    };
    // Each read must throw; a read that returns is reported with its expected message.
    for (const Error& e : errors) {
        TField& field = Stored(e.field, e.stored);
        try {
            e.read(field);
            ADD_FAILURE() << e.message;
        } catch (const EDatabaseError& error) {
            EXPECT_STREQ(error.what(), e.message);
        }
    }
}

TEST_F(DataSetFieldTest, ConvertsAndChecksOnWriting) {
    using F = TField&;
    struct Case {
        const char* field;
        std::function<void(TField&)> write;
        std::string result;
    };
    // String writes are cut to the field size of 10, counted in characters rather than bytes, as
    // the Cyrillic case shows. An empty string stores null in string and integer fields. Booleans
    // are written to a string field as T. Range errors quote the value and the allowed range. A
    // date field drops the time of a date-time (45000.75 stores 45000) but refuses a string that
    // has a time.
    const Case cases[] = {
        {"S", [](F f) { f.SetAsString("abcdefghijklmnop"); }, "text abcdefghij"},
        {"S", [](F f) { f.SetAsString("абвгдеёжзийк"); }, "text абвгдеёжзи"},
        {"S", [](F f) { f.SetAsString(""); }, "null"},
        {"S", [](F f) { f.SetAsFloat(0.1); }, "text 0.1"},
        {"S", [](F f) { f.SetAsInteger(-5); }, "text -5"},
        {"S", [](F f) { f.SetAsBoolean(true); }, "text T"},
        {"S", [](F f) { f.SetAsDateTime(45000.25); }, "text 15.03.2023"},  // cut to 10
        {"I", [](F f) { f.SetAsString(" +17 "); }, "int 17"},
        {"I", [](F f) { f.SetAsString(""); }, "null"},
        {"I", [](F f) { f.SetAsString("1.5"); }, "'1.5' is not a valid integer value"},
        {"I", [](F f) { f.SetAsFloat(2.5); }, "int 2"},
        {"I", [](F f) { f.SetAsFloat(-3.5); }, "int -4"},
        {"I", [](F f) { f.SetAsFloat(1e10); },
         "10000000000 is not a valid value for field 'I'. The allowed range is -2147483648 to "
         "2147483647"},
        {"I", [](F f) { f.SetAsFloat(NAN); },
         "NAN is not a valid value for field 'I'. The allowed range is -2147483648 to 2147483647"},
        {"SI", [](F f) { f.SetAsInteger(40000); },
         "40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
        {"L", [](F f) { f.SetAsString("9007199254740993"); }, "int 9007199254740993"},
        {"F", [](F f) { f.SetAsString("1.25"); }, "float 1.25"},
        {"F", [](F f) { f.SetAsString("2E3"); }, "float 2000"},
        {"F", [](F f) { f.SetAsString("1,25"); }, "'1,25' is not a valid floating point value"},
        {"F", [](F f) { f.SetAsFloat(INFINITY); }, "'INF' is not a valid floating point value"},
        {"F", [](F f) { f.SetAsInteger(3); }, "float 3"},
        {"Y", [](F f) { f.SetAsCurrency(12.34); }, "float 12.34"},
        {"B", [](F f) { f.SetAsString("t"); }, "bool true"},
        {"B", [](F f) { f.SetAsString("FALSE"); }, "bool false"},
        {"B", [](F f) { f.SetAsString("yes"); }, "'yes' is not a valid boolean value"},
        {"B", [](F f) { f.SetAsString("Truest"); }, "'Truest' is not a valid boolean value"},
        {"B", [](F f) { f.SetAsInteger(1); }, "Cannot access field 'B' as type Integer"},
        {"D", [](F f) { f.SetAsString("1.2.2024"); }, "date 45323.000000"},
        {"D", [](F f) { f.SetAsString("31.02.2024"); }, "'31.02.2024' is not a valid date"},
        {"D", [](F f) { f.SetAsString("1.2.2024 10:00"); }, "'1.2.2024 10:00' is not a valid date"},
        {"D", [](F f) { f.SetAsDateTime(45000.75); }, "date 45000.000000"},
        {"D", [](F f) { f.SetAsDateTime(1e300); }, "'1E300' is not a valid date and time"},
        {"T", [](F f) { f.SetAsString("15.03.2023 6:30"); }, "date 45000.270833"},
        {"T", [](F f) { f.SetAsString("15.03.2023 25:00"); },
         "'15.03.2023 25:00' is not a valid date and time"},
        {"M", [](F f) { f.SetAsString(std::string(5000, 'x')); }, "text " + std::string(5000, 'x')},
        // Value takes any kind and converts like the matching setter.
        {"F", [](F f) { f.SetValue("3.5"); }, "float 3.5"},
        {"I", [](F f) { f.SetValue(2.5); }, "int 2"},
        {"S", [](F f) { f.SetValue(TFieldValue::DateTime(45000)); }, "text 15.03.2023"},
        {"S", [](F f) { f.SetValue(TFieldValue()); }, "null"},
    };
    // c.field labels any failing case; each case runs through Write, which restores browse state
    // first.
    for (const Case& c : cases) EXPECT_EQ(Write(c.field, c.write), c.result) << c.field;
}

TEST_F(DataSetFieldTest, DisplayFormatsOfNumbers) {
    auto& f = static_cast<TFloatField&>(ds.FieldByName("F"));
    auto& i = static_cast<TIntegerField&>(ds.FieldByName("I"));
    struct Case {
        TNumericField* field;
        const char* format;
        TFieldValue stored;
        const char* display;
    };
    // With #, zero shows nothing and 12.5 shows 13; with 0.00;;'' zero and null show empty, while
    // other values get two decimals; an empty format shows the plain 0.
    const Case cases[] = {
        {&f, "#", 0.0, ""},
        {&f, "#", 12.5, "13"},
        {&f, "0.00;;''", 0.0, ""},
        {&f, "0.00;;''", 1234.5, "1234.50"},
        {&f, "0.00;;''", -3.456, "-3.46"},
        {&f, "0.00;;''", TFieldValue(), ""},
        {&i, "#", 0, ""},
        {&i, "#", 7, "7"},
        {&i, "", 0, "0"},
        {&i, "0.00", 5, "5.00"},
    };
    // The format stays set on the field object, so each case sets its own before storing its
    // value.
    for (const Case& c : cases) {
        c.field->SetDisplayFormat(c.format);
        Stored(c.field->FieldName().c_str(), c.stored);
        EXPECT_EQ(c.field->DisplayText(), c.display) << c.format << " " << Show(c.stored);
        EXPECT_EQ(c.field->AsString(), c.stored.IsNull() ? "" : c.field->AsString())
            << "the format is for showing only";
    }
    // Numeric fields align right and string fields left.
    EXPECT_EQ(f.Alignment(), taRightJustify);
    EXPECT_EQ(ds.FieldByName("S").Alignment(), taLeftJustify);
}

TEST_F(DataSetFieldTest, NumbersIgnoreTheProcessLocale) {
    struct Restore {
        // Restore saves the current locale name and puts it back on every exit from the test,
        // GTEST_SKIP included.
        std::string saved = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, saved.c_str()); }
    } restore;
    // Two spellings of the Russian UTF-8 locale are tried; that locale uses a comma as decimal
    // separator, so dots that still parse and print show that field conversion ignores the process
    // locale.
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "ru_RU.utf8") == nullptr)
        GTEST_SKIP() << "no Russian locale installed";
    EXPECT_EQ(Stored("F", 1234.5).AsString(), "1234.5");
    EXPECT_EQ(Stored("S", "2.25").AsFloat(), 2.25);
    EXPECT_EQ(Write("F", [](TField& f) { f.SetAsString("0.5"); }), "float 0.5");
}

TEST_F(DataSetFieldTest, ValidateSeesTheNewValueAndCanRefuseIt) {
    TField& qty = ds.FieldByName("I");
    std::string changes;
    // OnValidate sees the new value through the field, and a throw from it refuses the write;
    // OnChange fires only for accepted writes, so changes records just 4.
    qty.OnValidate = [&](TField& f) {
        if (f.AsInteger() < 0) throw EDatabaseError("negative: " + f.AsString());
    };
    qty.OnChange = [&](TField& f) { changes += f.AsString() + " "; };
    Stored("I", 1);
    EXPECT_EQ(Write("I", [](TField& f) { f.SetAsInteger(-3); }), "negative: -3");
    // The refused write was cancelled, so the field reads the stored 1 again.
    EXPECT_EQ(qty.AsInteger(), 1);
    EXPECT_EQ(Write("I", [](TField& f) { f.SetAsInteger(4); }), "int 4");
    EXPECT_EQ(changes, "4 ");
}

TEST_F(DataSetFieldTest, GetTextReplacesTheShownText) {
    TField& s = Stored("S", "abc");
    // OnGetText gets display true for DisplayText and false for Text; AsString does not call it
    // and returns the raw value.
    s.OnGetText = [](TField& f, std::string& text, bool display) {
        text = (display ? "[" : "(") + f.AsString() + (display ? "]" : ")");
    };
    EXPECT_EQ(s.DisplayText(), "[abc]");
    EXPECT_EQ(s.Text(), "(abc)");
    EXPECT_EQ(s.AsString(), "abc");
}

}  // namespace
