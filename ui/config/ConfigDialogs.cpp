/*
 * Gives the settings dialogs thin entry points: the configuration dialog's page enum becomes its
 * index, and NewClient appends a record before the client editor opens on it.
 */
#include "ui/config/ConfigDialogs.h"

#include "store/DModule.h"
#include "ui/config/ClientForm.h"
#include "ui/config/ConfigForm.h"

bool ShowConfigDialog(TDM& dm, TRasDialer* dialUp, TConfigPage page, QWidget* parent) {
    return ShowConfigForm(dm, dialUp, static_cast<int>(page), parent);
}

bool EditClient(TDM& dm, QWidget* parent) {
    return ShowClientForm(dm, parent);
}

bool NewClient(TDM& dm, QWidget* parent) {
    dm.hdsClients.Append();
    return ShowClientForm(dm, parent);
}
