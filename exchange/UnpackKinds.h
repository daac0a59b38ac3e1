#pragma once
// What the exchange does with each received file it notes for unpacking: the
// kind says which status line shows while it unpacks and which folder it
// unpacks into. A requested file is noted too, but stays in the in folder
// as it came: nothing the supplier asks the customer to take is unpacked
// anywhere.

#include <filesystem>
#include <string>

enum class TUnpackKind {
    PriceList = 1,     // into the data folder
    Descriptions = 3,  // into the data folder
    Images = 4,        // pictures: into the images subfolder
    RequestedFile = 5, // stays in the in subfolder, never unpacked
};

// One entry of the exchange's unpack list: a file name of the in subfolder.
struct TUnpackEntry {
    std::string name;
    TUnpackKind kind = TUnpackKind::PriceList;
};

// "Распаковка прайс-листа", "Распаковка описаний", "Распаковка изображений".
std::string UnpackStatusText(TUnpackKind kind);

// The data folder, or its "images" subfolder (an existing one in any letter
// case); the "in" subfolder for a requested file.
std::filesystem::path UnpackTargetFolder(TUnpackKind kind, const std::filesystem::path& dataFolder);
