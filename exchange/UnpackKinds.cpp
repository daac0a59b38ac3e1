/*
 * Maps each unpack kind to the status line shown while it unpacks and to the folder it unpacks
 * into.
 */
#include "exchange/UnpackKinds.h"

#include "engine/text/FileNameCase.h"

// A requested file has no status line. The final return covers values outside the enumerators.
std::string UnpackStatusText(TUnpackKind kind) {
    switch (kind) {
        case TUnpackKind::PriceList:
            return "Распаковка прайс-листа";
        case TUnpackKind::Descriptions:
            return "Распаковка описаний";
        case TUnpackKind::Images:
            return "Распаковка изображений";
        case TUnpackKind::RequestedFile:
            return {};
    }
    return {};
}

// Price lists and descriptions go straight into the data folder itself.
std::filesystem::path UnpackTargetFolder(TUnpackKind kind,
                                         const std::filesystem::path& dataFolder) {
    if (kind == TUnpackKind::Images) return ResolveFileName(dataFolder / "images");
    if (kind == TUnpackKind::RequestedFile) return ResolveFileName(dataFolder / "in");
    return dataFolder;
}
