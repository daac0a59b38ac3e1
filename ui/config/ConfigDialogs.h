#pragma once
// What the main window opens for the settings: the configuration dialog on a
// page, the client editor for the current client or for a new one. Each
// dialog is made for one use, shown modally and destroyed; each returns true
// when it was closed with OK.

#include <QWidget>

class TDM;
class TRasDialer;

// The pages of the configuration dialog.
enum class TConfigPage { Clients = 0, Connection = 1, WebServer = 2, Other = 3 };

// The configuration dialog ("Настройка") on the page: actGlobalConfig after
// its question opens it on Clients, the start-up dial-up check
// (ShowConnectionConfig) on Connection ("Соединение"). dialUp is the system's
// dial-up component (nullptr: no dial-up entries are listed).
bool ShowConfigDialog(TDM& dm, TRasDialer* dialUp, TConfigPage page, QWidget* parent = nullptr);

// The client editor ("Клиент") on the current client (actClientConfig).
bool EditClient(TDM& dm, QWidget* parent = nullptr);

// A new client record appended and edited; dropped again unless closed with OK.
bool NewClient(TDM& dm, QWidget* parent = nullptr);
