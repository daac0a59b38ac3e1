/*
 * Checks each TUnpackKind's status text and target folder: price lists and descriptions go into
 * the data folder itself, images into its "images" subfolder, or into an existing "Images" folder
 * under that spelling.
 */
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "exchange/UnpackKinds.h"

namespace fs = std::filesystem;

TEST(UnpackKinds, StatusTextsAndTargets) {
    const fs::path data = exchange_test::ScratchFolder();
    EXPECT_EQ(UnpackStatusText(TUnpackKind::PriceList), "Распаковка прайс-листа");
    EXPECT_EQ(UnpackStatusText(TUnpackKind::Descriptions), "Распаковка описаний");
    EXPECT_EQ(UnpackStatusText(TUnpackKind::Images), "Распаковка изображений");
    EXPECT_EQ(UnpackTargetFolder(TUnpackKind::PriceList, data), data);
    EXPECT_EQ(UnpackTargetFolder(TUnpackKind::Descriptions, data), data);
    EXPECT_EQ(UnpackTargetFolder(TUnpackKind::Images, data), data / "images");
    fs::create_directories(data / "Images");
    EXPECT_EQ(UnpackTargetFolder(TUnpackKind::Images, data), data / "Images");
}
