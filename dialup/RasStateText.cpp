/*
 * Turns dial states into status texts and maps the network manager's state words onto dial states.
 * RasStateText searches a fixed code table. The two Nm functions compare the whole given word
 * against exact strings, so a different case, extra spaces or an unlisted word gives -1.
 */
#include "dialup/RasStateText.h"

#include <array>
#include <utility>

std::string RasStateText(int state) {
    // Codes missing from the table (for example 22 or 4100) fall through to the empty result, and
    // several codes share the same text; the search is linear over all 28 pairs.
    static const std::array<std::pair<int, const char*>, 28> texts{{
        {0, "Открывается порт"},
        {1, "Порт открыт"},
        {2, "Подключение устройства связи"},
        {3, "Устройство связи подключено"},
        {4, "Все устройства связи подключены"},
        {5, "Авторизация пользователя"},
        {6, "Авторизация пользователя"},
        {7, "Авторизация: повтор"},
        {8, "Авторизация пользователя"},
        {9, "Изменение пароля"},
        {10, "Авторизация пользователя"},
        {11, "Авторизация пользователя"},
        {12, "Авторизация успешно завершена"},
        {13, "Авторизация: повтор"},
        {14, "Авторизация успешно завершена"},
        {15, "Подкотовка к коллбэку"},
        {16, "Ожидание инициализации модема"},
        {17, "Ожидание коллбэка"},
        {18, "Проектирование завершено"},
        {19, "Авторизация пользователя"},
        {20, "Коллбэк завершен"},
        {21, "Вход в сеть"},
        {4096, "Пауза"},
        {4097, "Авторизация: повтор"},
        {4098, "Коллбэк установлен вызывающим"},
        {4099, "Срок действия пароля истек"},
        {8192, "Соединение установлено"},
        {8193, "Отключение соединения"},
    }};
    for (const auto& [code, text] : texts)
        if (code == state) return text;
    return {};
}

// Only these four words map; "deactivating" and "deactivated" both give RASCS_Disconnected (8193).
int NmActivationToRasState(std::string_view state) {
    if (state == "activating") return RASCS_ConnectDevice;
    if (state == "activated") return RASCS_Connected;
    if (state == "deactivating" || state == "deactivated") return RASCS_Disconnected;
    return -1;
}

int NmDeviceToRasState(std::string_view deviceState) {
    // Matching is on the whole string: "connecting (prepare)" gives RASCS_OpenPort (0), while
    // plain "connecting" or "disconnected" gives -1; two different words both give
    // RASCS_Projected.
    static const std::array<std::pair<const char*, int>, 8> states{{
        {"connecting (prepare)", RASCS_OpenPort},
        {"connecting (configuring)", RASCS_ConnectDevice},
        {"connecting (need authentication)", RASCS_Authenticate},
        {"connecting (getting IP configuration)", RASCS_Authenticated},  // the link is up
        {"connecting (checking IP connectivity)", RASCS_Projected},
        {"connecting (starting secondary connections)", RASCS_Projected},
        {"connected", RASCS_Connected},
        {"deactivating", RASCS_Disconnected},
    }};
    for (const auto& [word, state] : states)
        if (deviceState == word) return state;
    return -1;
}
