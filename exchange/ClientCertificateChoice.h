#pragma once
// Whether the customer presents its client certificate on HTTPS: the check
// box "Использовать сертификат клиента" of the configuration dialog. Off until
// the customer turns it on; making a certificate does not turn it on, so a
// server that only asks for one optionally keeps working. Kept in the data
// folder's program settings ("mirvak.ini", section [Exchange], key
// ClientCertificate), so the window and mirvak-exchange agree.

#include <filesystem>

bool ClientCertificateChosen(const std::filesystem::path& dataFolder);
// Raises EIniFileError when the settings cannot be written.
void ChooseClientCertificate(const std::filesystem::path& dataFolder, bool on);
