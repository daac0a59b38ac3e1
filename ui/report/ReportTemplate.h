#pragma once
// A report template: an HTML page with Mustache tags ("{{NAME}}",
// "{{#frdsOrder}}...{{/frdsOrder}}"), kept under the names the program looks
// for ("Order.frf", "Price.frf", "Archiv.frf", "message.frf").
//
// Loading checks what a supplier may have sent: a missing file, a binary
// template of another report program, a file too large to be a template,
// and sections that do not close. Each is refused with a message; a template
// that passes renders without surprises (unknown tags render as nothing).

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

// Templates are small pages; anything larger is refused before it is read.
inline constexpr std::size_t kMaxTemplateBytes = 2 * 1024 * 1024;
// Sections nest at most this deep.
inline constexpr int kMaxSectionDepth = 32;

struct TReportTemplate {
    std::filesystem::path path;
    std::string text;            // UTF-8
    std::set<std::string> tags;  // every name a tag or section uses
};

// Reads and checks the template. Raises Exception with "Файл не найден:" CR
// and the path for a missing file, and with a clear text for a binary
// template, a file over kMaxTemplateBytes and broken sections.
TReportTemplate LoadReportTemplate(const std::filesystem::path& path);

// True for bytes that are no text page: a NUL byte or many control bytes
// among the first kilobytes (the binary templates of other report programs).
bool LooksBinary(std::string_view bytes);

// Text of an HTML page as UTF-8: UTF-8 stays (a byte-order mark removed),
// anything else is read as Windows-1251.
std::string HtmlBytesToUtf8(std::string_view bytes);

// Checks the tags of a template and collects their names into tags; raises
// Exception naming the line of the first fault (a section closed that is not
// open, a section left open, sections nested deeper than kMaxSectionDepth).
// A template that changes the tag delimiters is not checked further.
void CheckTemplateTags(std::string_view text, std::set<std::string>& tags);
