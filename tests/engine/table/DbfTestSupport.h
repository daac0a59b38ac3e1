#pragma once
// Shared helpers of the table-engine tests: a fresh temporary folder per
// test, whole-file reads and writes, and catching an engine message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/base/Exception.h"

class DbfTempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("dbf_") + info->test_suite_name() + "_" + info->name() + "_" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The message of the EDbfError (or subclass E) that action raises; "" when none.
template <class E = EDbfError, class F>
std::string DbfMessageOf(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}

// Named apart from the index tests' TestDataPath, which returns a path: two
// functions of one name and argument list are one function to the linker.
inline std::string DbfTestDataPath(const std::string& name) {
    return std::string(MIRVAK_TEST_DATA) + "/" + name;
}
