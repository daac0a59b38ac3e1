#pragma once
// Helpers of the common layer's tests: a scratch folder removed afterwards, raw
// file bytes, and the process switched to a Russian locale (decimal comma).

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TTestFolder {
public:
    TTestFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("mirvak-common-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TTestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Switches LC_ALL to a locale with a decimal comma, as QApplication does on a
// Russian desktop, and back to "C" afterwards. Active() is false when the
// machine has no such locale.
class TCommaLocale {
public:
    TCommaLocale() {
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU", "de_DE.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~TCommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool Active() const { return active_; }

private:
    bool active_ = false;
};
