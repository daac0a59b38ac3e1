#pragma once
// Ground of the report, export and viewer tests: a demo data folder with an
// open order of client 2 ("ООО «Ромашка»", prices with its markup) holding
// quantities in three rows, and small helpers to run the PDF tools.

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/DataSetHelpers.h"
#include "tests/store/StoreTestSupport.h"

// The quantity: `boxes` whole boxes of the row with that record number.
inline int SetBoxes(TDM& dm, int recNo, int boxes) {
    dm.hdsOrder.GotoBookmark(std::to_string(recNo));
    const int box = std::max(1, dm.hdsOrder.FieldByName("BOX").AsInteger());
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(box * boxes);
    dm.hdsOrder.Post();
    return box * boxes;
}

class TOrderGround {
public:
    explicit TOrderGround(int rows = 60) : f(DemoInstallation(rows)), dm(f.Create()) {
        AssignFieldValues(dm.hdsParams, {"E_MAIL=sales@demo.example", "PHONES=(495) 123-45-67"});
        dm.SetCurrentClient(2);
        dm.NewOrder(false);
        for (int recNo : kOrderedRows) SetBoxes(dm, recNo, 2);
    }
    static constexpr std::array<int, 3> kOrderedRows{3, 7, 12};

    TStoreFixture f;
    TDM& dm;
};

// A folder under the build folder that keeps what a test leaves for people
// to look at (PDF and PNG pages).
inline std::filesystem::path KeptOutput(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(MIRVAK_BINARY_DIR) / "ui-test-output";
    std::filesystem::create_directories(folder);
    return folder / name;
}

// The standard output of a command ("" when it could not run).
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

inline bool HaveCommand(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The PDF's text laid out as on the page, no-break spaces made plain.
inline std::string PdfText(const std::filesystem::path& pdf) {
    std::string text = CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    for (size_t pos; (pos = text.find("\u00A0")) != std::string::npos;) text.replace(pos, 2, " ");
    return text;
}

// Keeps PNG pages of the PDF beside it (the first pages only).
inline void KeepPngPages(const std::filesystem::path& pdf, int pages = 2) {
    std::filesystem::path prefix = pdf;
    prefix.replace_extension();
    CommandOutput("pdftoppm -png -r 70 -l " + std::to_string(pages) + " '" + pdf.string() + "' '" +
                  prefix.string() + "'");
}
