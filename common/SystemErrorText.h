#pragma once
// Operating-system errors as a person reads them: a Russian sentence for the
// error number followed by the file it happened to, e.g.
// "Нет такого файла или каталога: /home/u/mirvak/PARAMS.DBF". One table from the
// error number to text serves every layer, so the user never sees the C
// library's English text or an error without its file.

#include <exception>
#include <string>
#include <system_error>

// The Russian text of an error number alone ("Отказано в доступе"); an unknown
// number reads "Системная ошибка N".
std::string SystemErrorMessage(std::error_code code);

// The text with the path appended after a colon; without a path, the text alone.
std::string SystemErrorText(std::error_code code, const std::string& path);

// The message to show for any failure: std::filesystem errors and other
// std::system_error become SystemErrorText with their path; every other
// exception keeps its own message.
std::string FailureText(const std::exception& failure);
