#pragma once
// A small JSON reader for the test fixtures' manifests.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TestJson {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // String: UTF-8; Number: the literal
    std::vector<TestJson> items;
    std::map<std::string, TestJson> members;

    const TestJson& operator[](const std::string& key) const;
    const TestJson& operator[](size_t index) const { return items.at(index); }
    bool Has(const std::string& key) const { return members.count(key) != 0; }

    // Throws std::runtime_error on malformed input.
    static TestJson Parse(std::string_view text);
    static TestJson ParseFile(const std::string& path);
};
