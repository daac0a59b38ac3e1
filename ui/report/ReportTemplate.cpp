/*
 * Loads a report template from disk and vets it before anything renders it. LoadReportTemplate
 * checks that the path is a regular file within kMaxTemplateBytes, reads it whole, refuses binary
 * content, converts the bytes to UTF-8 and finally runs CheckTemplateTags. That check walks the
 * Mustache tags with a stack of open sections and collects the names used. Tag faults are raised
 * with the 1-based line of the tag, and LoadReportTemplate puts the path in front of them.
 */
#include "ui/report/ReportTemplate.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "engine/base/MessageFormat.h"
#include "engine/text/CodePages.h"
#include "engine/text/Utf8.h"

namespace fs = std::filesystem;

namespace {

bool IsUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        char32_t code = 0;
        size_t length = 0;
        // A zero length counts as invalid too, so a decoder that does not advance cannot loop
        // forever. Empty input counts as UTF-8.
        if (!DecodeUtf8(bytes, pos, code, length) || length == 0) return false;
        pos += length;
    }
    return true;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

int LineOf(std::string_view text, size_t pos) {
    // The line is 1 plus the count of line feeds before pos.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
}

[[noreturn]] void TagFault(std::string_view text, size_t pos, const std::string& what) {
    throw Exception(FormatMessage("Ошибка в шаблоне отчёта, строка %d: %s", LineOf(text, pos),
                                  what.c_str()));
}

}  // namespace

bool LooksBinary(std::string_view bytes) {
    // Only the first 4096 bytes are looked at.
    const std::string_view head = bytes.substr(0, 4096);
    size_t control = 0;
    for (unsigned char c : head) {
        if (c == 0) return true;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') ++control;
    }
    // More than one control byte in 20 means binary: a 4096-byte head with 205 of them gives 4100
    // > 4096 and is refused, while 204 passes. Empty input is text.
    return control * 20 > head.size();
}

std::string HtmlBytesToUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Pure ASCII is valid UTF-8 and stays as it is.
    if (IsUtf8(bytes)) return std::string(bytes);
    return Cp1251ToUtf8(bytes);
}

void CheckTemplateTags(std::string_view text, std::set<std::string>& tags) {
    struct TOpen {
        std::string name;
        size_t pos;
    };
    std::vector<TOpen> open;
    size_t pos = 0;
    while ((pos = text.find("{{", pos)) != std::string_view::npos) {
        // "{{{name}}}" is closed only by three braces. It is handled as kind '&', with the whole
        // trimmed body as the name.
        const bool triple = text.substr(pos, 3) == "{{{";
        const size_t start = pos + (triple ? 3 : 2);
        const size_t end = text.find(triple ? "}}}" : "}}", start);
        // An opening without its closing braces stays text, as it renders.
        if (end == std::string_view::npos) break;
        std::string body = Trimmed(text.substr(start, end - start));
        const size_t tagPos = pos;
        pos = end + (triple ? 3 : 2);
        // Empty tags such as "{{ }}" are skipped; pos has already moved past them.
        if (body.empty()) continue;
        const char kind = triple ? '&' : body[0];
        std::string name = kind == '#' || kind == '^' || kind == '/' || kind == '&' || kind == '!' ||
                                   kind == '>' || kind == '='
                               ? Trimmed(std::string_view(body).substr(triple ? 0 : 1))
                               : body;
        switch (kind) {
        case '!':
        case '>':
            // Comments and partials are neither checked nor collected.
            break;
        case '=':
            // Other delimiters: the renderer follows them; the check stops here.
            return;
        case '#':
        case '^':
            // The depth is checked before the push, so 32 nested levels pass and opening a 33rd
            // fails.
            if (static_cast<int>(open.size()) >= kMaxSectionDepth)
                TagFault(text, tagPos,
                         FormatMessage("разделы вложены глубже %d уровней", kMaxSectionDepth));
            tags.insert(name);
            open.push_back({name, tagPos});
            break;
        case '/':
            if (open.empty())
                TagFault(text, tagPos, "раздел {{/" + name + "}} закрыт, но не открыт");
            // Sections must close innermost first: "{{#a}}{{#b}}{{/a}}" fails at "{{/a}}", naming
            // section b and closing tag a.
            if (open.back().name != name)
                TagFault(text, tagPos,
                         "раздел {{#" + open.back().name + "}} закрыт тегом {{/" + name + "}}");
            open.pop_back();
            break;
        default:
            tags.insert(name);
            break;
        }
    }
    // After the loop, even when an unclosed "{{" stopped it, the innermost section left open is
    // reported at its own line.
    if (!open.empty())
        TagFault(text, open.back().pos, "раздел {{#" + open.back().name + "}} не закрыт");
}

TReportTemplate LoadReportTemplate(const fs::path& path) {
    std::error_code ec;
    // An error while checking the path also leads to the not-found message.
    if (!fs::is_regular_file(path, ec)) throw Exception("Файл не найден:\r" + path.string());
    const auto size = fs::file_size(path, ec);
    if (ec) RaiseOSError(ec, path.string());
    // The limit is checked against the size on disk before any reading, and the message shows the
    // limit in whole MB.
    if (size > kMaxTemplateBytes)
        throw Exception("Шаблон отчёта " + path.string() + " слишком велик (" +
                        std::to_string(size) + " байт); шаблон не может быть больше " +
                        std::to_string(kMaxTemplateBytes / (1024 * 1024)) + " МБ");
    std::ifstream in(path, std::ios::binary);
    // errno may be 0 after a failed open, so EACCES is used then.
    if (!in) RaiseOSError(errno ? errno : EACCES, path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The binary check runs on the raw bytes, before conversion. A UTF-16 file, whose ASCII
    // characters carry NUL bytes, is refused here too.
    if (LooksBinary(bytes))
        throw Exception("Шаблон отчёта " + path.string() +
                        " записан в формате другой программы отчётов (двоичный файл) и не может "
                        "быть показан. Нужен шаблон в виде страницы HTML.");
    TReportTemplate result;
    result.path = path;
    result.text = HtmlBytesToUtf8(bytes);
    try {
        CheckTemplateTags(result.text, result.tags);
    } catch (const Exception& e) {
        // Tag faults get the path in front, set apart from the message by CR.
        throw Exception(path.string() + ":\r" + e.what());
    }
    return result;
}
