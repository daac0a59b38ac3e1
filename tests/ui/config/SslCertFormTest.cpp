// The certificate dialog: the subject from "openssl.cnf", the expiry date ten
// years on, the key and the certificate made with the system's openssl, and
// Cancel changing no file.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "common/DateTime.h"
#include "exchange/SslCertMaker.h"
#include "tests/ui/config/ConfigTestSupport.h"
#include "ui/config/SslCertForm.h"

namespace fs = std::filesystem;

namespace {

class SslCertFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test copy of openssl.cnf goes into the folder's openssl subfolder, where the form
        // reads the subject from.
        fs::copy_file(fs::path(MIRVAK_TEST_DATA) / "openssl" / "openssl.cnf",
                      f / "openssl" / "openssl.cnf");
        TTableProbe p(f.Folder(), "PARAMS.DBF");
        p->First();
        p->Edit();
        // The passphrase is stored before Create, so the module the form uses already has it.
        p->FieldByName("SSL_PAS").SetAsString("фраза пароля");
        p->Post();
        dm = &f.Create();
        f.Port().Clear();
    }
    TStoreFixture f{DemoInstallation(20)};
    TDM* dm = nullptr;
};

TEST_F(SslCertFormTest, MakesTheKeyAndCertificateWithTheSubjectTyped) {
    TSslCertForm form(*dm);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Параметры клиентского SSL-сертификата");
    // The expiry date starts ten years from today.
    EXPECT_EQ(form.dtpExpirationDate->date(), QDate::currentDate().addYears(10));
    // ReadSubject reads openssl.cnf from the data folder; the form's fields start from that
    // subject.
    const TSslCertSubject before = form.Maker().ReadSubject();
    EXPECT_EQ(form.edtCommonName->text().toStdString(), before.commonName);

    form.edtStateName->setText("Саратовская область");
    form.edtLocalityName->setText("Саратов");
    form.edtOrganizationName->setText("ООО Ромашка");
    form.edtCommonName->setText("romashka");
    form.edtEmailAddress->setText("zakaz@example.org");
    form.dtpExpirationDate->setDate(QDate::currentDate().addDays(30));
    SaveScreenshot(form, "ssl-cert-form");
    form.btnOk->click();
    // On failure, the boxes the form showed are printed to explain why.
    ASSERT_EQ(form.result(), QDialog::Accepted) << testing::PrintToString(BoxTexts(f.Port()));

    // OK writes the typed subject back to openssl.cnf as well as making the files.
    const TSslCertSubject written = form.Maker().ReadSubject();
    EXPECT_EQ(written.localityName, "Саратов");
    EXPECT_EQ(written.commonName, "romashka");
    ASSERT_TRUE(fs::exists(f / "openssl" / "certificate.key"));
    ASSERT_TRUE(fs::exists(f / "openssl" / "certificate.crt"));

    QProcess openssl;
    openssl.start("openssl",
                  {"x509", "-noout", "-subject", "-enddate", "-in",
                   QString::fromStdString((f / "openssl" / "certificate.crt").string())});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    const QString out = QString::fromUtf8(openssl.readAllStandardOutput());
    EXPECT_TRUE(out.contains("romashka")) << out.toStdString();
    // Valid for the 30 days chosen: still in 29 days, no longer in 31.
    auto validIn = [&](int days) {
        QProcess check;
        check.start("openssl",
                    {"x509", "-noout", "-checkend", QString::number(days * 86400), "-in",
                     QString::fromStdString((f / "openssl" / "certificate.crt").string())});
        check.waitForFinished(30000);
        return check.exitCode() == 0;
    };
    EXPECT_TRUE(validIn(29));
    EXPECT_FALSE(validIn(31));
}

TEST_F(SslCertFormTest, CancelChangesNoFile) {
    // Bytes of every file in the folder, taken before the dialog opens, so any change Cancel made
    // would show.
    const auto before = FolderBytes(f / "openssl");
    TSslCertForm form(*dm);
    form.show();
    form.edtCommonName->setText("другое имя");
    form.btnCancel->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(FolderBytes(f / "openssl"), before);
}

TEST_F(SslCertFormTest, AFailedRunKeepsTheDialogOpen) {
    TSslCertForm form(*dm);
    // "false" runs and exits non-zero, so the first openssl step, making the key, fails.
    form.Maker().OpensslProgram = "false";
    form.show();
    form.btnOk->click();
    EXPECT_EQ(BoxTexts(f.Port()), std::vector<std::string>{"Ошибка создания ключа"});
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
}

}  // namespace
