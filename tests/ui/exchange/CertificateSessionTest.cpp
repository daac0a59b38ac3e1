// A whole HTTPS exchange with the customer's own certificate: made in the
// certificate dialog, signed by the authority the supplier's server trusts
// for its customers, then the price list comes in and an order goes out over
// a server that refuses clients without a certificate.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "common/ChildProcess.h"
#include "exchange/ClientCertificateChoice.h"
#include "store/DModule.h"
#include "tests/exchange/ArchiveWriter.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/SessionTestSupport.h"
#include "ui/config/SslCertForm.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CertificateSession, CertificateMadeInTheDialogCarriesAWholeExchange) {
    TSessionFixture f("s32", DemoInstallation(30), TServerKind::Secure);
    TDM& dm = f.DM();
    fs::copy_file(fs::path(MIRVAK_TEST_DATA) / "openssl" / "openssl.cnf",
                  f.Folder() / "openssl" / "openssl.cnf", fs::copy_options::overwrite_existing);
    f.SetParams({"SSL_PAS=фраза пароля"});

    // The customer makes the key and the certificate.
    {
        TSslCertForm form(dm);
        form.show();
        form.edtCommonName->setText("shop s32");
        form.btnOk->click();
        ASSERT_EQ(form.result(), QDialog::Accepted);
    }
    // The supplier signs it with the authority its server trusts.
    const fs::path ssl = ServerRoot(TServerKind::Secure) / "ssl";
    const fs::path crt = f.Folder() / "openssl" / "certificate.crt";
    const TChildProcessResult sign = RunChildProcess(
        "openssl", {"x509", "-in", crt.string(), "-CA", (ssl / "client-ca.crt").string(), "-CAkey",
                    (ssl / "client-ca.key").string(), "-set_serial", "3232", "-days", "30", "-out",
                    crt.string()});
    ASSERT_EQ(sign.exitCode, 0) << sign.errors;
    // Made, the certificate is presented only once the customer turns it on.
    ChooseClientCertificate(f.Folder(), true);

    // An order of the current client, and a price list waiting on the server.
    const fs::path price = dm.PriceFile();
    dm.NewOrder(false);
    dm.hdsOrder.First();
    const int box = dm.hdsOrder.FieldByName("BOX").AsInteger();
    const bool boxRule = dm.hdsOrder.FieldByName("BOX_MULT").AsBoolean() && box > 0;
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(boxRule ? 2 * box : 2);
    dm.hdsOrder.Post();
    const std::string order = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    const std::string priceBytes = ReadFile(price);
    f.ServerText("info/params.inf", {"OLD_PERIOD=30", "MIN_SUM=0"});
    WriteZip(f.ServerHome() / "prices" / "price.zip", {{price.filename().string(), priceBytes}});
    fs::remove(price);

    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice | ExchangeAction::SendOrders);
    ASSERT_EQ(outcome.result, TModalResult::Ok) << outcome.error << "\n" << f.Log();
    EXPECT_TRUE(Has(outcome.resultLines, "Отправлен заказ " + order)) << f.Log();
    EXPECT_TRUE(Has(outcome.resultLines, "Получен прайс-лист price")) << f.Log();
    EXPECT_EQ(ReadFile(price), priceBytes);
    EXPECT_TRUE(fs::exists(f.ServerHome() / "orders" / (order + ".dbf")));
    EXPECT_FALSE(fs::exists(f.Folder() / "orders" / (order + ".dbf")));
    EXPECT_EQ(f.Log().find("Ошибка"), std::string::npos) << f.Log();
    // The HTTPS server itself served every request.
    EXPECT_GE(f.ServerRequests().size(), 4u);
}

}  // namespace
