#include "common/SystemErrorText.h"

#include <cerrno>
#include <filesystem>

namespace {

// One row of the table; rows are matched by number alone.
struct ErrorWords {
    int number;
    const char* text;
};

// The errors a file-handling program meets; the wording follows the Russian
// system messages users know from other programs.
constexpr ErrorWords kErrorWords[] = {
    {EPERM, "Операция не позволена"},
    {ENOENT, "Нет такого файла или каталога"},
    {EIO, "Ошибка ввода-вывода"},
    {ENXIO, "Нет такого устройства или адреса"},
    {E2BIG, "Слишком длинный список аргументов"},
    {EBADF, "Неверный дескриптор файла"},
    {EAGAIN, "Ресурс временно недоступен"},
    {ENOMEM, "Недостаточно памяти"},
    {EACCES, "Отказано в доступе"},
    {EBUSY, "Устройство или ресурс занято"},
    {EEXIST, "Файл уже существует"},
    {EXDEV, "Недопустимая ссылка между устройствами"},
    {ENODEV, "Нет такого устройства"},
    {ENOTDIR, "Это не каталог"},
    {EISDIR, "Это каталог"},
    {EINVAL, "Недопустимый аргумент"},
    {ENFILE, "Слишком много открытых файлов в системе"},
    {EMFILE, "Слишком много открытых файлов"},
    {ETXTBSY, "Текстовый файл занят"},
    {EFBIG, "Файл слишком велик"},
    {ENOSPC, "Нет места на устройстве"},
    {ESPIPE, "Недопустимая операция позиционирования"},
    {EROFS, "Файловая система доступна только для чтения"},
    {EMLINK, "Слишком много ссылок"},
    {EPIPE, "Обрыв канала"},
    {EDEADLK, "Обнаружена взаимоблокировка ресурсов"},
    {ENAMETOOLONG, "Слишком длинное имя файла"},
    {ENOLCK, "Нет доступных блокировок"},
    {ENOSYS, "Функция не реализована"},
    {ENOTEMPTY, "Каталог не пуст"},
    {ELOOP, "Слишком много уровней символьных ссылок"},
    {EOVERFLOW, "Значение слишком велико для этого типа данных"},
    {EILSEQ, "Недопустимая последовательность байтов"},
    {ENOTSUP, "Операция не поддерживается"},
    {ETIMEDOUT, "Время ожидания соединения истекло"},
    {ECONNREFUSED, "В соединении отказано"},
    {ECONNRESET, "Соединение сброшено другой стороной"},
    {EHOSTUNREACH, "Нет маршрута до узла"},
    {ENETUNREACH, "Сеть недоступна"},
    {EDQUOT, "Превышена дисковая квота"},
    {ESTALE, "Устаревший дескриптор файла"},
    {ECANCELED, "Операция отменена"},
    {EINTR, "Прерван системный вызов"},
};

}  // namespace

std::string SystemErrorMessage(std::error_code code) {
    // Only codes of the generic or system category are looked up, and their value is compared with
    // errno numbers. A code of another category, such as std::future_category, gets the numbered
    // fallback even when its value equals an errno number. The table is scanned in order, so the
    // first row with a matching number wins.
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        for (const ErrorWords& words : kErrorWords) {
            if (words.number == code.value()) return words.text;
        }
    }
    // Also reached for numbers missing from the table; e.g. value 999 gives "Системная ошибка
    // 999".
    return "Системная ошибка " + std::to_string(code.value());
}

std::string SystemErrorText(std::error_code code, const std::string& path) {
    std::string text = SystemErrorMessage(code);
    // Callers without a file pass an empty path and get the bare message, with no trailing colon.
    if (!path.empty()) text += ": " + path;
    return text;
}

std::string FailureText(const std::exception& failure) {
    // filesystem_error derives from system_error, so it must be tested first or its paths would be
    // lost. A two-path error such as a rename reads "text: from -> to"; with an empty first path
    // the text ends in ": " only if path2 is set.
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
        std::string path = fs->path1().string();
        if (!fs->path2().empty()) path += " -> " + fs->path2().string();
        return SystemErrorText(fs->code(), path);
    }
    if (const auto* sys = dynamic_cast<const std::system_error*>(&failure)) {
        // Any other system_error has no path, so only its code's text is shown and its own what()
        // is dropped.
        return SystemErrorMessage(sys->code());
    }
    // Exceptions without an error code keep their own message unchanged.
    return failure.what();
}
