/*
 * Parses JSON text into a TestJson tree by recursive descent. Parser walks a string_view with one
 * cursor i. Value dispatches on the first non-space character and recurses for array items and
 * object members, while String decodes escapes. Errors throw std::runtime_error carrying the
 * cursor offset. Parse reads one value from the start of the text, ParseFile loads the whole file
 * and parses it the same way, and numbers keep their literal in text beside the parsed double.
 */
#include "tests/engine/table/TestJson.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/text/Utf8.h"

namespace {

struct Parser {
    std::string_view s;
    size_t i = 0;

    // Reports the offset where parsing stopped, e.g. "bad JSON at 7".
    [[noreturn]] void Fail() { throw std::runtime_error("bad JSON at " + std::to_string(i)); }
    void Space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // Skips whitespace first, so callers may leave spaces before any punctuation. It consumes c
    // only on a match.
    bool Take(char c) {
        Space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail();
    }
    unsigned Hex4() {
        if (i + 4 > s.size()) Fail();
        unsigned v = 0;
        std::from_chars(s.data() + i, s.data() + i + 4, v, 16);
        i += 4;
        return v;
    }
    std::string String() {
        Expect('"');
        std::string out;
        // A string with no closing quote runs to the end of the input and fails at the check after
        // the loop.
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) Fail();
            c = s[i++];
            switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    char32_t cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i] == '\\' &&
                        s[i + 1] == 'u') {
                        i += 2;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    out += c;
            }
        }
        if (i >= s.size()) Fail();
        ++i;
        return out;
    }
    TestJson Value() {
        Space();
        if (i >= s.size()) Fail();
        TestJson v;
        const char c = s[i];
        if (c == '{') {
            ++i;
            v.kind = TestJson::Kind::Object;
            // An empty object returns right after its brace; arrays do the same below.
            if (Take('}')) return v;
            do {
                Space();
                std::string key = String();
                Expect(':');
                // A repeated key keeps its last value.
                v.members[key] = Value();
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++i;
            v.kind = TestJson::Kind::Array;
            if (Take(']')) return v;
            do {
                v.items.push_back(Value());
            } while (Take(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = TestJson::Kind::String;
            v.text = String();
        } else if (s.substr(i, 4) == "true") {
            v.kind = TestJson::Kind::Bool;
            v.boolean = true;
            i += 4;
        } else if (s.substr(i, 5) == "false") {
            v.kind = TestJson::Kind::Bool;
            i += 5;
        } else if (s.substr(i, 4) == "null") {
            // null leaves the default Kind::Null.
            i += 4;
        } else {
            // Takes the longest run of sign, digit, dot and exponent characters, e.g. -1.5e3. It
            // keeps the run as text and parses it as a double; an empty run or a from_chars error
            // fails.
            const size_t start = i;
            while (i < s.size() &&
                   std::string_view("+-0123456789.eE").find(s[i]) != std::string_view::npos)
                ++i;
            v.kind = TestJson::Kind::Number;
            v.text = std::string(s.substr(start, i - start));
            const auto res = std::from_chars(s.data() + start, s.data() + i, v.number);
            if (res.ec != std::errc() || start == i) Fail();
        }
        return v;
    }
};

}  // namespace

// Throws on a missing key instead of inserting one; Has can test for the key first.
const TestJson& TestJson::operator[](const std::string& key) const {
    auto it = members.find(key);
    if (it == members.end()) throw std::runtime_error("no member " + key);
    return it->second;
}

TestJson TestJson::Parse(std::string_view text) {
    Parser p{text};
    TestJson v = p.Value();
    return v;
}

// Throws if the file cannot be opened. Otherwise it reads the whole file into memory and parses
// that.
TestJson TestJson::ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Parse(buffer.str());
}
