#pragma once
// Where the installation keeps the supplier's public key that program updates
// are checked against ("update-key.pem", PEM "PUBLIC KEY", Ed25519):
//
//   1. beside the installed program: <program folder>/../share/mirvak/,
//      where the supplier's own package puts it (owned by the system);
//   2. the data folder's "openssl" folder, where the supplier's setup or
//      mirvak-init puts it for a portable installation.
//
// The first that exists is the key; the other is not consulted. The exchange
// never writes either place: no received file is saved there and no archive
// may unpack into the data folder's "openssl" folder.

#include <filesystem>
#include <optional>

inline constexpr const char* UpdateKeyFileName = "update-key.pem";

// The key file, or nullopt when the installation carries none.
std::optional<std::filesystem::path> FindUpdateKey(const std::filesystem::path& dataFolder);

// Puts the supplier's public key into the data folder's "openssl" folder, as
// a supplier's setup does (mirvak-init --update-key). Raises Exception for a
// file that is not an Ed25519 public key, EOSError when it cannot be copied.
void InstallUpdateKey(const std::filesystem::path& dataFolder,
                      const std::filesystem::path& publicKeyPem);
