/*
 * Tests calculated fields on an in-memory dataset: when OnCalcFields runs, what it may write, and
 * how fields created before Open bind to the data. The fixture adds SUM = QTY * PRICE and counts
 * handler calls in calcs; Sums walks every record and lists each name with its SUM. Later cases
 * check recalculation during edits, filtering on SUM, and the errors raised when created fields do
 * not fit the records.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/engine/data/MemDataSet.h"
#include "engine/base/Exception.h"
#include "engine/data/FieldFloat.h"

namespace {

// NAME, QTY, PRICE and the calculated SUM = QTY x PRICE.
class DataSetCalcFieldsTest : public ::testing::Test {
protected:
    DataSetCalcFieldsTest()
        : ds({{"NAME", ftString, 10}, {"QTY", ftInteger}, {"PRICE", ftFloat}},
             {{"A", 1, 2.5}, {"B", 2, 10.0}, {"C", 0, 7.0}, {"D", 4, 1.0}}) {
        sum = &ds.CreateField("SUM", ftFloat, 0, fkCalculated);
        // Each call asserts the dataset is in dsCalcFields state while the handler runs and counts
        // itself in calcs.
        ds.OnCalcFields = [this](TDataSet& d) {
            ++calcs;
            EXPECT_EQ(d.State(), dsCalcFields);
            d.FieldByName("SUM").SetAsFloat(d.FieldByName("QTY").AsFloat() *
                                            d.FieldByName("PRICE").AsFloat());
        };
    }

    std::string Sums() {
        std::string text;
        for (ds.First(); !ds.Eof(); ds.Next())
            text += ds.FieldByName("NAME").AsString() + "=" + sum->AsString() + " ";
        return text;
    }

    TMemDataSet ds;
    TField* sum = nullptr;
    int calcs = 0;
};

TEST_F(DataSetCalcFieldsTest, CalculatedFieldsFollowTheCurrentRecord) {
    ds.Open();
    // Open positions on A, so SUM is 1 * 2.5.
    EXPECT_EQ(sum->AsFloat(), 2.5);
    EXPECT_EQ(Sums(), "A=2.5 B=20 C=0 D=4 ");
    EXPECT_EQ(sum->AsString(), "4") << "running off the end keeps the last record's values";
    ds.Prior();
    EXPECT_EQ(sum->AsString(), "0");
    EXPECT_EQ(ds.Fields(ds.FieldCount() - 1).FieldName(), "SUM") << "after the data fields";
    // Calculated fields get FieldNo 0, while data fields are numbered from 1.
    EXPECT_EQ(sum->FieldNo(), 0);
    EXPECT_EQ(sum->FieldKind(), fkCalculated);

    EXPECT_THROW(sum->SetAsFloat(1), EDatabaseError) << "not writable while browsing";
    // A handler that writes a data field makes First throw, and the state still returns to
    // dsBrowse afterwards.
    ds.OnCalcFields = [](TDataSet& d) { d.FieldByName("QTY").SetAsInteger(1); };
    try {
        ds.First();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode")
            << "OnCalcFields writes calculated fields only";
    }
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(DataSetCalcFieldsTest, EditingRecalculatesAfterEachChange) {
    ds.Open();
    ds.Next();
    // Record B has QTY 2 and PRICE 10.
    ds.Edit();
    // Each field change recalculates: 3 * 10 = 30, then 3 * 1.5 = 4.5.
    ds.FieldByName("QTY").SetAsInteger(3);
    EXPECT_EQ(sum->AsFloat(), 30);
    ds.FieldByName("PRICE").SetAsFloat(1.5);
    EXPECT_EQ(sum->AsFloat(), 4.5);
    ds.Cancel();
    EXPECT_EQ(sum->AsFloat(), 20) << "Cancel brings back the values of the stored record";

    ds.SetAutoCalcFields(false);
    ds.Edit();
    ds.FieldByName("QTY").SetAsInteger(3);
    EXPECT_EQ(sum->AsFloat(), 20) << "without AutoCalcFields only a read recalculates";
    // Post rereads the record and recalculates 3 * 10 = 30.
    ds.Post();
    EXPECT_EQ(sum->AsFloat(), 30);

    ds.Append();
    // A new record with empty QTY and PRICE calculates to 0.
    EXPECT_EQ(sum->AsFloat(), 0) << "a new record is calculated too";
    ds.Cancel();
}

TEST_F(DataSetCalcFieldsTest, FilterHandlerSeesCalculatedFieldsOfTheCandidate) {
    // Only SUM >= 4 passes: A (2.5) and C (0) are skipped, B (20) and D (4) are kept.
    ds.OnFilterRecord = [this](TDataSet&, bool& accept) { accept = sum->AsFloat() >= 4; };
    ds.SetFiltered(true);
    ds.Open();
    EXPECT_EQ(Sums(), "B=20 D=4 ");
    // After running off the end, Prior skips back over D to B.
    ds.Prior();
    EXPECT_EQ(sum->AsString(), "20");
    calcs = 0;
    // From B, Next calculates C, rejects it, then calculates and accepts D.
    ds.Next();
    EXPECT_EQ(calcs, 2) << "C rejected, D accepted: each calculated once";
    // No accepted record follows D, so the cursor stays on D.
    ds.Next();
    EXPECT_EQ(sum->AsString(), "4") << "values of the record the cursor went back to";
}

TEST_F(DataSetCalcFieldsTest, FieldsMadeBeforeOpenSurviveAndBindByName) {
    // The lower-case name still binds to PRICE, since lookup ignores case.
    TField& price = ds.CreateField("price", ftFloat);
    price.SetDisplayLabel("Цена");
    static_cast<TFloatField&>(price).SetDisplayFormat("0.00");
    ds.Open();
    EXPECT_EQ(&ds.FieldByName("PRICE"), &price);
    // FieldNo counts data columns from 1, while Index is the 0-based position in Fields.
    EXPECT_EQ(price.FieldNo(), 3);
    EXPECT_EQ(price.Index(), 2);
    // The display format turns record A's 2.5 into "2.50".
    EXPECT_EQ(price.DisplayText(), "2.50");
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 2) << "SUM and PRICE stay, the others go";
    ds.Open();
    EXPECT_EQ(&ds.FieldByName("PRICE"), &price);
    EXPECT_EQ(price.DisplayLabel(), "Цена");
    EXPECT_EQ(ds.FieldCount(), 4);

    try {
        ds.CreateField("X", ftString, 5);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
    }
    ds.Close();
    // The duplicate check ignores case, so "sum" clashes with the existing SUM.
    EXPECT_THROW(ds.CreateField("sum", ftFloat), EDatabaseError) << "duplicate name";
}

TEST_F(DataSetCalcFieldsTest, FieldsMadeBeforeOpenMustMatchTheRecords) {
    struct Case {
        const char* name;
        TFieldType type;
        const char* error;
    };
    const Case cases[] = {
        {"QTY", ftString, "Type mismatch for field 'QTY', expecting: String actual: Integer"},
        {"TOTAL", ftFloat, "Field 'TOTAL' not found"},
    };
    for (const Case& c : cases) {
        // A fresh one-column dataset per case, so one failed Open cannot affect the next.
        TMemDataSet other({{"QTY", ftInteger}}, {{1}});
        other.CreateField(c.name, c.type, 5);
        try {
            other.Open();
            ADD_FAILURE() << c.name;
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        // A failed Open leaves the dataset closed and keeps only the created field.
        EXPECT_FALSE(other.Active());
        EXPECT_EQ(other.FieldCount(), 1);
    }
}

}  // namespace
