// The column layout: the stored value's format and forgiving reading, and a
// grid's layout saved and loaded through the placement storage.
#include <QHeaderView>
#include <fstream>

#include "common/IniFile.h"
#include "tests/ui/grid/GridTestSupport.h"
#include "ui/grid/ColumnLayout.h"
#include "ui/grid/PlacementStorage.h"

// Each part of the value that is not a whole int leaves the old value: x,50 keeps position 3 but
// takes width 50, and 2,3x takes 2 but keeps 77. A blank separates as a comma does, a third part
// is ignored, -1 is taken as it stands, and 99999999999 overflows an int and is dropped.
TEST(ColumnLayout, ParsesForgivingly) {
    struct TCase {
        const char* value;
        int position;
        int width;
    };
    // The column stands at 3 with width 77 before reading.
    const TCase cases[] = {
        {"2,230", 2, 230}, {"0,55", 0, 55},     {"x,50", 3, 50},
        {",50", 3, 50},    {"2", 2, 77},        {"2,", 2, 77},
        {"2 230", 2, 230}, {"2, 230", 2, 230},  {" 1 ,40", 1, 40},
        {"a,b", 3, 77},    {"", 3, 77},         {"2,3x", 2, 77},
        {"-1,20", -1, 20}, {"2,230,1", 2, 230}, {"99999999999,5", 3, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value);
        int position = 3;
        int width = 77;
        ParseColumnLayout(c.value, position, width);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(width, c.width);
    }
    EXPECT_EQ(FormatColumnLayout(2, 230), "2,230");
    // The field form adds a third part, 0 for false.
    EXPECT_EQ(FormatFieldLayout(1, 40, false), "1,40,0");
}

TEST(ColumnLayout, MovesColumnsToTheirStoredPositionsInTurn) {
    struct TCase {
        const char* what;
        std::vector<int> stored;
        std::vector<int> order;
    };
    // A -1 marks an unknown position and 9 lies past four columns; both leave the column where it
    // stands.
    const TCase cases[] = {
        {"nothing stored", {-1, -1, -1, -1}, {0, 1, 2, 3}},
        {"last to the front", {1, 2, 3, 0}, {3, 0, 1, 2}},
        {"one moved, others unknown", {-1, -1, -1, 0}, {3, 0, 1, 2}},
        {"reversed", {3, 2, 1, 0}, {3, 2, 1, 0}},
        {"two claim one place: the first wins", {1, 1, 0, -1}, {2, 0, 1, 3}},
        {"out of range is ignored", {9, -1, -1, -1}, {0, 1, 2, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ApplyStoredPositions({0, 1, 2, 3}, c.stored), c.order);
    }
}

namespace {

class GridLayout : public GridTestBase {
protected:
    std::filesystem::path IniPath() const { return Folder() / "Mirvak.ini"; }

    // Lists field names in on-screen order by mapping each visual index back to its logical
    // column.
    std::vector<std::string> VisualFields(TSearchDBGrid& grid) {
        std::vector<std::string> fields;
        QHeaderView* titles = grid.horizontalHeader();
        for (int v = 0; v < titles->count(); ++v) {
            fields.push_back(
                grid.Columns()[static_cast<size_t>(titles->logicalIndex(v))].fieldName);
        }
        return fields;
    }
};

}  // namespace

TEST_F(GridLayout, SavedAndLoadedThroughTheStorage) {
    OpenTable();
    TPlacementStorage storage(IniPath());
    TSearchDBGrid& grid = MakeGrid();
    grid.SetIniStorage(&storage);
    EXPECT_EQ(grid.LayoutSection(), "TGridTestForm.Grid");
    // "Заказ" to the front, a wider name.
    QHeaderView* titles = grid.horizontalHeader();
    // ORDER is logical column 3. Moving it to visual 0 shifts the other three one place right, and
    // width 300 goes to logical column 1, NAME.
    titles->moveSection(titles->visualIndex(3), 0);
    titles->resizeSection(1, 300);
    storage.Save();

    TIniFile ini(IniPath());
    // Each value is visual position and width; ID 50, COUNTRY 123 and ORDER 55 are the declared
    // widths, untouched.
    EXPECT_EQ(ini.ReadSectionValues("TGridTestForm.Grid"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"ID", "1,50"}, {"NAME", "2,300"}, {"COUNTRY", "3,123"}, {"ORDER", "0,55"}}));

    // A fresh grid in the declared order and widths takes the stored layout.
    form_.reset();
    TSearchDBGrid& again = MakeGrid();
    EXPECT_EQ(VisualFields(again), (std::vector<std::string>{"ID", "NAME", "COUNTRY", "ORDER"}));
    // The storage must know the grid before Load, which moves and resizes the fresh grid's
    // columns.
    again.SetIniStorage(&storage);
    storage.Load();
    EXPECT_EQ(VisualFields(again), (std::vector<std::string>{"ORDER", "ID", "NAME", "COUNTRY"}));
    EXPECT_EQ(again.columnWidth(1), 300);
    EXPECT_EQ(again.columnWidth(3), 55);

    // The layout stays over the dataset closing and opening again.
    Data().Close();
    Data().Open();
    QApplication::processEvents();
    EXPECT_EQ(VisualFields(again), (std::vector<std::string>{"ORDER", "ID", "NAME", "COUNTRY"}));
    EXPECT_EQ(again.columnWidth(1), 300);
}

TEST_F(GridLayout, AHandEditedValueKeepsWhatIsNoNumber) {
    OpenTable();
    {
        std::ofstream out(IniPath(), std::ios::binary);
        // Written in binary with CRLF so the file holds exactly these bytes. NAME has no numeric
        // position, ID no width, COUNTRY neither.
        out << "[TGridTestForm.Grid]\r\nNAME=x,50\r\nID=3\r\nCOUNTRY=,\r\n";
    }
    TPlacementStorage storage(IniPath());
    TSearchDBGrid& grid = MakeGrid();
    grid.SetIniStorage(&storage);
    storage.Load();
    EXPECT_EQ(grid.columnWidth(1), 50);
    EXPECT_EQ(grid.columnWidth(0), 50);
    EXPECT_EQ(grid.columnWidth(2), 123);
    // ID, stored at 3, moves from the front to the end, giving NAME, COUNTRY, ORDER, ID; the
    // others have no usable position.
    EXPECT_EQ(VisualFields(grid), (std::vector<std::string>{"NAME", "COUNTRY", "ORDER", "ID"}));
}

TEST_F(GridLayout, NothingWithoutANameOrAFile) {
    OpenTable();
    // This storage is built without a path; its Save and Load must neither fail nor write the ini
    // file.
    TPlacementStorage noFile;
    TSearchDBGrid& grid = MakeGrid();
    grid.SetIniStorage(&noFile);
    noFile.Save();
    noFile.Load();
    TPlacementStorage storage(IniPath());
    grid.SetIniStorage(&storage);
    // With no object name the grid has no section, so Save writes no file at all.
    grid.setObjectName("");
    storage.Save();
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    // A root section of the storage comes first.
    grid.setObjectName("Grid");
    storage.SetIniSection("Windows");
    // The root section and the grid's own section are joined with a backslash.
    EXPECT_EQ(grid.LayoutSection(), "Windows\\TGridTestForm.Grid");
}

TEST_F(GridLayout, AGridOfTheDatasetsFieldsKeepsIndexWidthAndVisibility) {
    OpenTable();
    TPlacementStorage storage(IniPath());
    storage.SetIniSection("Grids");
    // This grid shows the dataset's four fields, and its section is the dataset name under the
    // root Grids.
    TSearchDBGrid& grid = MakeGrid(false);
    grid.SetDataSetName("hdsOrder");
    grid.SetIniStorage(&storage);
    ASSERT_EQ(grid.model()->columnCount(), 4);
    EXPECT_EQ(grid.LayoutSection(), "Grids\\hdsOrder");
    QHeaderView* titles = grid.horizontalHeader();
    titles->moveSection(2, 0);
    titles->resizeSection(1, 99);
    storage.Save();
    TIniFile ini(IniPath());
    // Keys join the dataset name and the field name, and values carry a third part, 1 for a
    // visible column. COUNTRY has no declared width here, so the expected width is read from the
    // grid.
    EXPECT_EQ(ini.ReadString("Grids\\hdsOrder", "hdsOrderCOUNTRY"),
              "0," + std::to_string(grid.columnWidth(2)) + ",1");
    // After COUNTRY moves to the front, NAME stands at visual 2 with the new width 99.
    EXPECT_EQ(ini.ReadString("Grids\\hdsOrder", "hdsOrderNAME"), "2,99,1");

    form_.reset();
    TSearchDBGrid& again = MakeGrid(false);
    again.SetDataSetName("hdsOrder");
    again.SetIniStorage(&storage);
    storage.Load();
    EXPECT_EQ(VisualFields(again), (std::vector<std::string>{"COUNTRY", "ID", "NAME", "ORDER"}));
    EXPECT_EQ(again.columnWidth(1), 99);
}

TEST_F(GridLayout, NewColumnsStartFromTheirDeclaredWidths) {
    OpenTable();
    TSearchDBGrid& grid = MakeGrid();
    grid.horizontalHeader()->resizeSection(1, 400);
    // New columns take their declared widths: the 400 set on NAME before does not carry over.
    grid.SetColumns({{"NAME", "Наименование", 111}, {"ORDER", "Заказ", 44}});
    EXPECT_EQ(grid.columnWidth(0), 111);
    EXPECT_EQ(grid.columnWidth(1), 44);
    // A hidden column keeps its width for the layout.
    TGridColumn comments("COUNTRY", "Информация", 66);
    comments.visible = false;
    grid.SetColumns({{"NAME", "Наименование", 111}, comments});
    EXPECT_TRUE(grid.isColumnHidden(1));
    TPlacementStorage storage(IniPath());
    grid.SetIniStorage(&storage);
    storage.Save();
    TIniFile ini(IniPath());
    // The hidden COUNTRY is stored in the two-part form, with its declared width 66 at position 1.
    EXPECT_EQ(ini.ReadString("TGridTestForm.Grid", "COUNTRY"), "1,66");
}
