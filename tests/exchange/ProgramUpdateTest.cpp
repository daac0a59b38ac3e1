// Program updates: the signature check, where the supplier's key is kept and
// that nothing received can replace it, the hand-over to the package
// installer, and whole sessions against the reference server with an update
// signed right, signed by another key, unsigned and missing.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "SessionTestSupport.h"
#include "common/Exceptions.h"
#include "common/MainWindowPort.h"
#include "common/ScriptedPort.h"
#include "exchange/UpdateKey.h"
#include "exchange/UpdateSignature.h"
#include "exchange/UpdateStart.h"
#include "exchange/Unpacker.h"
#include "store/StartUp.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

// The price table from the test data; the session test serves it zipped from the server and
// expects it unpacked unchanged.
const std::string PriceTable = ReadFile(fs::path(MIRVAK_TEST_DATA) / "dbf" / "price_small.dbf");

// A key pair made for the test, signing as the supplier does.
class TSupplierKey {
public:
    // Makes a fresh key of the given type. RSA needs a size, 1024 bits here, and is used only as a
    // key of the wrong type.
    explicit TSupplierKey(const char* type = "ED25519")
        : key_(std::string(type) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{1024})
                                          : EVP_PKEY_Q_keygen(nullptr, nullptr, type)) {}
    // Owns the EVP_PKEY and frees it here; copying is deleted so the key is freed exactly once.
    ~TSupplierKey() { EVP_PKEY_free(key_); }
    TSupplierKey(const TSupplierKey&) = delete;
    TSupplierKey& operator=(const TSupplierKey&) = delete;

    // Writes the public key as a PEM "PUBLIC KEY" block into a memory BIO and copies the text out;
    // the unique_ptr frees the BIO.
    std::string PublicPem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key_);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return std::string(data, static_cast<size_t>(size));
    }

    // One-shot signing with no digest, as Ed25519 requires. The first EVP_DigestSign call only
    // reports the size, the second writes the signature, and the resize keeps the length actually
    // written, 64 bytes for Ed25519.
    std::string Sign(const std::string& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_);
        const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
        size_t size = 0;
        EVP_DigestSign(context.get(), nullptr, &size, bytes, message.size());
        std::string signature(size, '\0');
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       bytes, message.size());
        signature.resize(size);
        return signature;
    }

private:
    EVP_PKEY* key_;
};

// Filled with generated bytes to at least 200000, so the check covers a large file and the altered
// copy differs from it only in its last byte.
const std::string Package = [] {
    std::string bytes = "!<arch>\ndebian-binary   ";
    for (int i = 0; bytes.size() < 200000; ++i) bytes += static_cast<char>(i * 7 + i / 256);
    return bytes;
}();

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Joins the lines so that a failed expectation prints all result lines.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A fake "pkexec" first in PATH that notes its arguments, one a line, in
// `record`; the PATH is restored when the object goes.
class TFakeInstaller {
public:
    // The script writes its arguments to record.part and then renames it, so Arguments never reads
    // a half-written record.
    explicit TFakeInstaller(const fs::path& folder) : record(folder / "installer-called") {
        fs::create_directories(folder / "bin");
        WriteFile(folder / "bin" / "pkexec",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".part'\nmv '" +
                      record.string() + ".part' '" + record.string() + "'\n");
        fs::permissions(folder / "bin" / "pkexec", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        // The fake's bin folder goes before the old PATH, so this pkexec is found first.
        setenv("PATH", ((folder / "bin").string() + ":" + oldPath_).c_str(), 1);
    }
    ~TFakeInstaller() { setenv("PATH", oldPath_.c_str(), 1); }
    TFakeInstaller(const TFakeInstaller&) = delete;
    TFakeInstaller& operator=(const TFakeInstaller&) = delete;

    // The arguments it was called with; empty when it was not (waits a little:
    // the installer is started without waiting for it).
    std::string Arguments(bool expectCall) const {
        // When a call is expected, waits up to 250 × 20 ms = 5 s for the record; otherwise it
        // looks once without waiting.
        for (int i = 0; expectCall && i < 250 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(record) ? ReadFile(record) : std::string{};
    }

    const fs::path record;

private:
    std::string oldPath_;
};

class TClosingWindow : public TMainWindowPort {
public:
    void CloseMainWindow() override { ++closed; }
    int closed = 0;
};

}  // namespace

TEST(UpdateSignature, OnlyTheSuppliersKeyOverTheWholeFileHolds) {
    const fs::path scratch = ScratchFolder();
    const TSupplierKey supplier, other, rsa("RSA");
    WriteFile(scratch / "update.deb", Package);
    WriteFile(scratch / "altered.deb", Package.substr(0, Package.size() - 1) + "!");
    WriteFile(scratch / "supplier.pem", supplier.PublicPem());
    WriteFile(scratch / "other.pem", other.PublicPem());
    WriteFile(scratch / "rsa.pem", rsa.PublicPem());
    WriteFile(scratch / "garbage.pem", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    const std::string right = supplier.Sign(Package);
    // Ed25519 signatures are 64 bytes; the cut-short and one-byte-more cases below rely on this
    // length.
    ASSERT_EQ(right.size(), 64u);

    struct TCase {
        const char* what;
        const char* file;
        std::string signature;
        const char* key;
        TSignatureCheck expected;
    };
    // Bad covers a wrong signer, altered data or a wrong length. KeyUnusable covers a missing key
    // file, a key that is not Ed25519 and a file holding no key. FileUnusable covers a missing
    // package.
    const TCase cases[] = {
        {"signed right", "update.deb", right, "supplier.pem", TSignatureCheck::Good},
        {"another key signed", "update.deb", other.Sign(Package), "supplier.pem",
         TSignatureCheck::Bad},
        {"checked against another key", "update.deb", right, "other.pem", TSignatureCheck::Bad},
        {"one byte altered", "altered.deb", right, "supplier.pem", TSignatureCheck::Bad},
        {"signature cut short", "update.deb", right.substr(0, 63), "supplier.pem",
         TSignatureCheck::Bad},
        {"signature with a byte more", "update.deb", right + "\n", "supplier.pem",
         TSignatureCheck::Bad},
        {"no signature", "update.deb", "", "supplier.pem", TSignatureCheck::Bad},
        {"no key file", "update.deb", right, "missing.pem", TSignatureCheck::KeyUnusable},
        {"an RSA key", "update.deb", right, "rsa.pem", TSignatureCheck::KeyUnusable},
        {"no key in the file", "update.deb", right, "garbage.pem", TSignatureCheck::KeyUnusable},
        {"no package", "missing.deb", right, "supplier.pem", TSignatureCheck::FileUnusable},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckDetachedSignature(scratch / c.file, c.signature, scratch / c.key),
                  c.expected);
    }
}

TEST(UpdateKey, KeptInTheDataFoldersOpensslFolder) {
    const fs::path data = ScratchFolder() / "data";
    fs::create_directories(data / "OpenSSL");
    const auto found = [&] { return FindUpdateKey(data).value_or("none").string(); };
    EXPECT_EQ(found(), "none");
    // A key file in the data folder itself, beside the tables, is not picked up.
    WriteFile(data / "update-key.pem", "beside the tables is not where it is kept");
    EXPECT_EQ(found(), "none");
    WriteFile(data / "OpenSSL" / "Update-Key.pem", "key");
    // Capitalised folder and file names are accepted and returned as they are on disk.
    EXPECT_EQ(found(), (data / "OpenSSL" / "Update-Key.pem").string());
}

// Price lists and descriptions unpack into the data folder: none of their
// entries may reach the folder that holds the keys and certificates.
TEST(UpdateKey, NoArchiveUnpacksIntoTheOpensslFolder) {
    const fs::path scratch = ScratchFolder();
    const fs::path data = scratch / "data";
    fs::create_directories(data / "openssl");
    WriteFile(data / "openssl" / "update-key.pem", "the supplier's key");
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    // Names that would reach the key folder through other capitals or a "./" prefix, plus an entry
    // named just "openssl".
    for (const char* name : {"openssl/update-key.pem", "OpenSSL/server.crt", "./OPENSSL/openssl",
                             "openssl"}) {
        SCOPED_TRACE(name);
        const fs::path archive = scratch / "price.zip";
        WriteZip(archive, {{"price.dbf", "new prices"}, {name, "the attacker's"}});
        try {
            // The whole archive is refused. Besides the key staying unchanged, price.dbf, the
            // valid entry beside the bad one, is not unpacked either.
            unpacker.Unpack(archive, TArchiveKind::Zip, data);
            ADD_FAILURE() << "unpacked";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), std::string("Недопустимое имя в архиве: «") + name + "»");
        }
        EXPECT_EQ(ReadFile(data / "openssl" / "update-key.pem"), "the supplier's key");
        EXPECT_FALSE(fs::exists(data / "price.dbf"));
    }
}

TEST(UpdateStart, ThePackageIsCheckedAgainBeforeTheInstallerGetsIt) {
    const fs::path scratch = ScratchFolder();
    const fs::path data = scratch / "data";
    fs::create_directories(data / "openssl");
    const TSupplierKey supplier;
    WriteFile(data / "openssl" / "update-key.pem", supplier.PublicPem());
    WriteFile(data / "update.deb", Package);
    WriteFile(data / "update.deb.sig", supplier.Sign(Package));
    // The installer is run through pkexec as apt-get install --yes with the package's full path.
    EXPECT_EQ(UpdateInstallerCommand(data / "update.deb"),
              (std::vector<std::string>{"pkexec", "apt-get", "install", "--yes",
                                        (data / "update.deb").string()}));

    // Changed after the session checked it: refused, nothing started.
    {
        TFakeInstaller installer(scratch / "changed");
        // The package is changed after signing and is refused; then the signature is removed and
        // it is refused again. Neither call reaches the fake installer.
        WriteFile(data / "update.deb", Package + "more");
        EXPECT_THROW(StartReceivedUpdate(data), Exception);
        WriteFile(data / "update.deb", Package);
        fs::remove(data / "update.deb.sig");
        EXPECT_THROW(StartReceivedUpdate(data), Exception);
        EXPECT_EQ(installer.Arguments(false), "");
    }
    // No installer to be found: the system's text, naming it.
    {
        WriteFile(data / "update.deb.sig", supplier.Sign(Package));
        const char* path = std::getenv("PATH");
        const std::string oldPath = path ? path : "";
        // PATH points at a folder that does not exist, so pkexec cannot be found and the EOSError
        // text must name it. PATH is restored afterwards for later tests.
        setenv("PATH", (scratch / "nothing-here").c_str(), 1);
        try {
            StartReceivedUpdate(data);
            ADD_FAILURE() << "started";
        } catch (const EOSError& e) {
            EXPECT_NE(e.Message().find("pkexec"), std::string::npos) << e.Message();
        }
        setenv("PATH", oldPath.c_str(), 1);
    }
}

// The four ways an offered update can come, and an installation without the
// supplier's key: only the update signed right is handed on, and then the
// session ends as for any update (no price lists, the main window closes);
// every other one leaves a result line naming the file and the rest of the
// exchange runs.
TEST(ProgramUpdate, OnlyAnUpdateSignedRightIsHandedToTheInstaller) {
    enum class TServerUpdate { SignedRight, OtherKey, Unsigned, Missing, NoKeyInstalled };
    struct TCase {
        const char* what;
        TServerUpdate update;
        const char* resultLine;
    };
    const TCase cases[] = {
        {"signed right", TServerUpdate::SignedRight, "Получено обновление программы"},
        {"signed by another key", TServerUpdate::OtherKey,
         "Обновление программы update.deb не установлено: подпись неверна"},
        {"unsigned", TServerUpdate::Unsigned,
         "Обновление программы update.deb не установлено: оно не подписано (нет файла "
         "update.deb.sig)"},
        {"missing", TServerUpdate::Missing,
         "Новая версия программы 401 не найдена: на сервере нет файла update.deb"},
        {"no key in the installation", TServerUpdate::NoKeyInstalled,
         "Обновление программы update.deb не установлено: нет ключа поставщика update-key.pem "
         "для проверки подписи"},
    };
    const TSupplierKey supplier, other;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSessionFixture f("s11");
        TFakeInstaller installer(ScratchFolder() / "installer");
        // Program 400 against a server offering 401, so every case goes looking for the update.
        f.programVersion = "400";
        f.ServerText("info/params.inf", {"OLD_PERIOD=30", "VERSION=401"});
        // The key is installed unless the case lacks it. The package is present unless Missing.
        // The supplier signs for SignedRight and NoKeyInstalled, so the latter fails only for want
        // of the key; OtherKey gets a foreign signature, and Unsigned gets none.
        if (c.update != TServerUpdate::NoKeyInstalled)
            WriteFile(f.Folder() / "openssl" / "update-key.pem", supplier.PublicPem());
        if (c.update != TServerUpdate::Missing) f.ServerBytes("in/update.deb", Package);
        if (c.update == TServerUpdate::SignedRight || c.update == TServerUpdate::NoKeyInstalled)
            f.ServerBytes("in/update.deb.sig", supplier.Sign(Package));
        if (c.update == TServerUpdate::OtherKey)
            f.ServerBytes("in/update.deb.sig", other.Sign(Package));
        // The rest of the exchange: a price list, pictures and a user file.
        fs::create_directories(f.ServerHome() / "images");
        WriteZip(f.ServerHome() / "prices" / "price.zip", {{"price.dbf", PriceTable}});
        WriteZip(f.ServerHome() / "images" / "images1.zip", {{"1.png", "picture"}});
        WriteFile(f.Folder() / "out" / "note.txt", "for the supplier");
        TClosingWindow main;
        // The window is a local of the loop body and is detached right after Run.
        f.DM().SetMainWindow(&main);
        const TExchangeOutcome outcome =
            f.Run(ExchangeAction::GetPrice | ExchangeAction::GetInfo | ExchangeAction::SendFiles);
        f.DM().SetMainWindow(nullptr);
        EXPECT_EQ(outcome.result, TModalResult::Ok) << outcome.error;
        // A single attempt: a refused update does not make the session fail or retry.
        EXPECT_EQ(outcome.attempts, 1);
        EXPECT_TRUE(Has(outcome.resultLines, c.resultLine)) << Lines(outcome.resultLines);

        if (c.update == TServerUpdate::SignedRight) {
            EXPECT_TRUE(outcome.updateStarted);
            EXPECT_EQ(main.closed, 1);
            EXPECT_FALSE(f.window.resultShown);
            // Only the update line is reported. price.zip never reaches the in folder and note.txt
            // stays unsent, because the session ends at the update check.
            EXPECT_EQ(outcome.resultLines.size(), 1u);
            EXPECT_EQ(ReadFile(f.Folder() / "update.deb"), Package);
            EXPECT_EQ(installer.Arguments(true),
                      "apt-get\ninstall\n--yes\n" + (f.Folder() / "update.deb").string() + "\n");
            // Nothing after the update check ran.
            EXPECT_FALSE(fs::exists(f.Folder() / "in" / "price.zip"));
            EXPECT_TRUE(fs::exists(f.Folder() / "out" / "note.txt"));
            continue;
        }
        EXPECT_FALSE(outcome.updateStarted);
        EXPECT_EQ(main.closed, 0);
        EXPECT_TRUE(f.window.resultShown);
        // A refused update leaves no copy in the data folder and no installer call.
        EXPECT_FALSE(fs::exists(f.Folder() / "update.deb"));
        EXPECT_EQ(installer.Arguments(false), "");
        for (const char* line : {"Получен прайс-лист price", "Получен файл изображений images1.zip",
                                 "Отправлены пользовательские файлы:", "    note.txt"})
            EXPECT_TRUE(Has(outcome.resultLines, line)) << line;
        EXPECT_EQ(ReadFile(f.Folder() / "price.dbf"), PriceTable);
        EXPECT_EQ(ReadFile(f.Folder() / "images" / "1.png"), "picture");
        EXPECT_EQ(ReadFile(f.ServerHome() / "out" / "note.txt"), "for the supplier");
        // The result line is also written to the log, indented by three spaces.
        EXPECT_NE(f.Log().find(std::string("   ") + c.resultLine), std::string::npos);
    }
}

// The version text is compared as characters; the program's own version,
// that of a fresh installation, is not taken for older than the texts
// suppliers publish.
TEST(ProgramUpdate, VersionTextsCompareAsCharacters) {
    const std::string own = ProgramVersionString();
    // The cases below assume the program's own version is three digits.
    ASSERT_EQ(own.size(), 3u) << own;
    EXPECT_TRUE(std::all_of(own.begin(), own.end(), [](char c) { return c >= '0' && c <= '9'; }));
    struct TCase {
        std::string program;
        std::string supplier;
        bool looksForUpdate;
    };
    // Versions compare character by character. "357" against "36" looks for an update because '5'
    // < '6'; against "356" or itself it does not, and an empty supplier text never does. For own
    // against "99" and "401", the expected result uses the same string comparison.
    const TCase cases[] = {
        {"357", "36", true},   {"357", "357", false}, {"357", "356", false}, {"357", "", false},
        {own, "", false},      {own, own, false},     {own, "357", false},   {own, "36", false},
        {own, "99", own < "99"}, {own, "401", own < "401"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.program + " / " + c.supplier);
        TSessionFixture f("s12");
        f.programVersion = c.program;
        f.ServerText("info/params.inf", {"OLD_PERIOD=30", "VERSION=" + c.supplier});
        // Only SendFiles is requested, yet the version check still runs on params.inf.
        const TExchangeOutcome outcome = f.Run(ExchangeAction::SendFiles);
        EXPECT_EQ(outcome.result, TModalResult::Ok) << outcome.error;
        EXPECT_EQ(f.Log().find("Поиск новой версии программы") != std::string::npos,
                  c.looksForUpdate);
        // The server holds no update.deb, so every search ends in the not-found line naming the
        // supplier's version.
        EXPECT_EQ(Has(outcome.resultLines, "Новая версия программы " + c.supplier +
                                               " не найдена: на сервере нет файла update.deb"),
                  c.looksForUpdate);
        EXPECT_FALSE(outcome.updateStarted);
    }
}
