/*
 * Verifies detached Ed25519 signatures through OpenSSL's EVP interface. ReadPublicKey loads a PEM
 * public key and rejects every other key type. ReadWhole reads the signed file into memory within
 * MaxUpdateBytes. CheckDetachedSignature feeds both to a one-shot verify. The deleters let
 * unique_ptr free each OpenSSL and stdio object on every early return.
 */
#include "exchange/UpdateSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TPkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TMdCtxFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct TFileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::unique_ptr<EVP_PKEY, TPkeyFree> ReadPublicKey(const fs::path& pem) {
    std::unique_ptr<FILE, TFileClose> file(std::fopen(pem.c_str(), "rb"));
    if (!file) return nullptr;
    std::unique_ptr<EVP_PKEY, TPkeyFree> key(
        PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
    // A well-formed PEM holding an RSA or EC key still yields nullptr here, so the caller reports
    // KeyUnusable rather than Bad.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

bool ReadWhole(const fs::path& path, std::vector<unsigned char>& bytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    const uintmax_t size = fs::file_size(path, ec);
    // The size bound is checked before any allocation, so a larger file is refused unread: a 600
    // MiB package gives FileUnusable.
    if (ec || size > static_cast<uintmax_t>(MaxUpdateBytes)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that changed size meanwhile is not the file that was signed.
    return in.gcount() == static_cast<std::streamsize>(bytes.size()) && in.peek() == EOF;
}

}  // namespace

bool IsUpdateKeyFile(const fs::path& publicKeyPem) {
    return ReadPublicKey(publicKeyPem) != nullptr;
}

TSignatureCheck CheckDetachedSignature(const fs::path& file, const std::string& signature,
                                       const fs::path& publicKeyPem) {
    const auto key = ReadPublicKey(publicKeyPem);
    if (!key) return TSignatureCheck::KeyUnusable;
    std::vector<unsigned char> message;
    if (!ReadWhole(file, message)) return TSignatureCheck::FileUnusable;
    std::unique_ptr<EVP_MD_CTX, TMdCtxFree> context(EVP_MD_CTX_new());
    if (!context) return TSignatureCheck::Bad;
    // Ed25519 takes no digest of its own: the message goes in whole.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return TSignatureCheck::Bad;
    // EVP_DigestVerify returns 1 only for a match; 0 and negative results (a signature of the
    // wrong length, an internal error) all count as Bad.
    const int verdict = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
        message.data(), message.size());
    return verdict == 1 ? TSignatureCheck::Good : TSignatureCheck::Bad;
}
