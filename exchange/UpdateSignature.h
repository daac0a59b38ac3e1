#pragma once
// The check that a received program update was made by the supplier: a
// detached Ed25519 signature of the whole package, checked against the
// supplier's public key (PEM "PUBLIC KEY") that the installation carries.
//
// Ed25519 leaves nothing to choose (no padding, salt or digest that a
// supplier's signing command and this check could disagree on), its key is a
// few lines of PEM and its signature 64 bytes; OpenSSL's command line makes
// both ("openssl pkeyutl -sign -rawin"). It signs the message itself, not a
// digest, so the package is read whole: packages are bounded (MaxUpdateBytes).

#include <cstdint>
#include <filesystem>
#include <string>

enum class TSignatureCheck {
    Good,         // made by the key's owner over exactly this file
    Bad,          // another key, another file, or not a signature at all
    KeyUnusable,  // the key file is missing, unreadable or not an Ed25519 key
    FileUnusable  // the file is missing, unreadable or larger than MaxUpdateBytes
};

// The largest update package taken.
constexpr int64_t MaxUpdateBytes = int64_t{512} << 20;
// An Ed25519 signature file holds 64 bytes; anything far larger is refused
// before it is fetched.
constexpr int64_t MaxSignatureBytes = 4096;

// True when `publicKeyPem` holds a public key that signatures can be checked
// against (PEM "PUBLIC KEY", Ed25519).
bool IsUpdateKeyFile(const std::filesystem::path& publicKeyPem);

// Checks `signature` (the raw bytes of the detached signature file) of `file`
// against the public key in `publicKeyPem`. Never raises.
TSignatureCheck CheckDetachedSignature(const std::filesystem::path& file,
                                       const std::string& signature,
                                       const std::filesystem::path& publicKeyPem);
