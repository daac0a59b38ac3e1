// The message browser (both encodings, text sizes, no network, links, save),
// the picture viewer (scaling, not a picture, too large), the About box and
// the user guide.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <zlib.h>

#include "common/Exceptions.h"
#include "engine/text/CodePages.h"
#include "tests/store/StoreTestSupport.h"
#include "ui/viewers/AboutForm.h"
#include "ui/viewers/BrowserForm.h"
#include "ui/viewers/HelpForm.h"
#include "ui/viewers/ImageForm.h"

namespace fs = std::filesystem;

namespace {

// Returns the text of any std::exception that action throws, or "" when it returns normally; other
// exception types pass through.
std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A BMP header that claims a picture of width x height (no pixels follow).
std::string BmpHeader(int width, int height) {
    // Only the 54-byte header is built, with fields written little-endian by put32. For 20000 x
    // 20000 the declared size is 54 + 20000 * 3 * 20000 = 1 200 000 054, which still fits in 32
    // bits.
    std::string b(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        // Writes v least significant byte first, one byte per loop.
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 54 + static_cast<uint32_t>(width) * 3 * static_cast<uint32_t>(height));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A PNG that claims a picture of width x height: the signature, IHDR and a
// broken IDAT.
std::string PngHeader(uint32_t width, uint32_t height) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        // Each chunk's CRC covers its type and data, as PNG requires, so the header passes the
        // reader's checks and the declared size is what gets judged; the two-byte IDAT cannot be
        // decoded.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
    };
    // Width and height go big-endian at the start of IHDR.
    const std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "xx");
}

}  // namespace

TEST(BrowserForm, Windows1251WithoutCharsetAndUtf8BothShowRight) {
    TStoreFolder folder;
    const std::string page = "<html><body><p>Уважаемые клиенты! Новые цены с 1 марта.</p></body></html>";
    // The Windows-1251 file has no charset declaration, so its encoding must be detected; the
    // UTF-8 file declares its charset in a meta tag.
    WriteFileBytes(folder / "cp1251.htm", Utf8ToCp1251(page));
    WriteFileBytes(folder / "utf8.html",
                   "<html><head><meta charset=\"utf-8\"></head><body><p>Уважаемые клиенты! "
                   "Новые цены с 1 марта.</p></body></html>");
    for (const char* name : {"cp1251.htm", "utf8.html"}) {
        // A fresh form for each file, so nothing from the first page carries over to the second.
        TBrowserForm form;
        form.Navigate(folder / name);
        EXPECT_TRUE(form.Browser()->toPlainText().contains("Уважаемые клиенты! Новые цены")) << name;
    }
}

TEST(BrowserForm, FiveTextSizesFromTheMenu) {
    TBrowserForm form;
    // The five items run from smallest to largest and the default is index 2, the middle. Each
    // trigger must set TextSize to the item's index and make the default font strictly larger than
    // before; previous starts at 0, so the first item only needs a positive size.
    ASSERT_EQ(form.ZoomMenu()->actions().size(), 5);
    EXPECT_EQ(form.ZoomButton()->text(), "Размер");
    EXPECT_EQ(form.TextSize(), 2);
    qreal previous = 0;
    const char* names[] = {"Самый мелкий", "Мелкий", "Средний", "Крупный", "Самый крупный"};
    for (int level = 0; level < 5; ++level) {
        QAction* item = form.ZoomMenu()->actions()[level];
        EXPECT_EQ(item->text(), names[level]);
        item->trigger();
        EXPECT_EQ(form.TextSize(), level);
        const qreal size = form.Browser()->document()->defaultFont().pointSizeF();
        EXPECT_GT(size, previous);
        previous = size;
    }
}

TEST(BrowserForm, NoNetworkAndLinksGoToTheDesktop) {
    TStoreFolder folder;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(QString::fromStdString((folder / "logo.png").string()));
    WriteFileBytes(folder / "message.htm",
                   "<p><img src=\"http://127.0.0.1:9/track.png\"><img src=\"logo.png\">"
                   "<a href=\"https://shop.example/akcii\">Акции</a></p>");
    TBrowserForm form;
    form.Navigate(folder / "message.htm");
    TMessageBrowser* browser = form.Browser();
    // Images on a remote host, even loopback, come back as invalid resources, while a relative
    // name resolves next to the message file and loads.
    EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl("http://127.0.0.1:9/track.png")).isValid());
    EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl("https://shop.example/x.png")).isValid());
    EXPECT_TRUE(browser->loadResource(QTextDocument::ImageResource, QUrl("logo.png")).isValid());

    std::vector<QUrl> opened;
    // SetLinkHandler returns the handler it replaces; restoring that handler afterwards keeps the
    // test's lambda from outliving its captured vector.
    const auto previous = TBrowserForm::SetLinkHandler([&](const QUrl& url) { opened.push_back(url); });
    const QUrl source = browser->source();
    // Emitting anchorClicked directly takes the place of a mouse click on the link.
    emit browser->anchorClicked(QUrl("https://shop.example/akcii"));
    TBrowserForm::SetLinkHandler(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "https://shop.example/akcii");
    EXPECT_EQ(browser->source(), source);  // the message stays in the window
}

TEST(BrowserForm, SaveWritesThePageAsItCame) {
    TStoreFolder folder;
    const std::string bytes = Utf8ToCp1251("<p>Сообщение</p>");
    WriteFileBytes(folder / "message.htm", bytes);
    TBrowserForm form;
    form.Navigate(folder / "message.htm");
    // SaveTo writes the bytes as they were read, so the Windows-1251 file comes back byte for
    // byte, not re-encoded.
    form.SaveTo(folder / "copy.htm");
    EXPECT_EQ(ReadFileBytes(folder / "copy.htm"), bytes);
    EXPECT_THROW(form.SaveTo(folder / "missing" / "copy.htm"), EOSError);
}

TEST(ImageForm, ScalesProportionallyAndCentres) {
    // Worked: the picture is 200 x 100. In a 400 x 400 window the scale is 400 / 200 = 2, giving
    // 400 x 200 placed at top (400 - 200) / 2 = 100. In 100 x 300 the scale is 0.5, giving 100 x
    // 50 at top (300 - 50) / 2 = 125.
    TImageForm form(QImage(200, 100, QImage::Format_RGB32), "Кофе");
    EXPECT_EQ(form.windowTitle(), "Кофе");
    form.resize(400, 400);
    EXPECT_EQ(form.PictureRect(), QRect(0, 100, 400, 200));
    form.resize(100, 300);
    EXPECT_EQ(form.PictureRect(), QRect(0, 125, 100, 50));
}

TEST(ImageForm, NotAPictureOrTooLargeGivesAMessage) {
    TStoreFolder folder;
    WriteFileBytes(folder / "text.jpg", "это не картинка");
    WriteFileBytes(folder / "huge.png", PngHeader(20000, 20000));
    WriteFileBytes(folder / "huge.bmp", BmpHeader(20000, 20000));
    WriteFileBytes(folder / "cut.png", std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
    QImage small(30, 20, QImage::Format_RGB32);
    small.fill(Qt::blue);
    small.save(QString::fromStdString((folder / "ok.png").string()));

    // The message must begin with the file's path followed by ": "; rfind at position 0 tests for
    // that prefix.
    const std::string text = ErrorText([&] { LoadPicture(folder / "text.jpg"); });
    EXPECT_EQ(text.rfind((folder / "text.jpg").string() + ": ", 0), 0u) << text;
    const std::string huge = ErrorText([&] { LoadPicture(folder / "huge.png"); });
    // The PNG header states its size, so the picture is refused by size with the dimensions in the
    // message.
    EXPECT_NE(huge.find("слишком велико (20000 x 20000"), std::string::npos) << huge;
    // A format that does not tell its size first is stopped by the reader's
    // allocation limit.
    EXPECT_NE(ErrorText([&] { LoadPicture(folder / "huge.bmp"); }), "");
    EXPECT_NE(ErrorText([&] { LoadPicture(folder / "cut.png"); }), "");
    EXPECT_EQ(LoadPicture(folder / "ok.png").size(), QSize(30, 20));
}

TEST(ImageForm, MissingOrEmptyNameOpensNothing) {
    TStoreFolder folder;
    fs::create_directories(folder / "images");
    bool opened = false;
    // A zero-delay timer fires inside a modal dialog's event loop if ShowPicture opens one. When
    // no dialog opens, the processEvents below runs it and it finds no modal widget.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    ShowPicture(nullptr, folder.Path(), "", "x");
    ShowPicture(nullptr, folder.Path(), "nothing.jpg", "x");
    // A name that climbs out of the images folder must open nothing, just like an empty or missing
    // name.
    ShowPicture(nullptr, folder.Path(), "../../etc/passwd", "x");
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST(ImageForm, GoodsPictureOpensWithItsCaption) {
    TStoreFolder folder;
    fs::create_directories(folder / "images");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // The file is saved as "Kofe.JPG" but asked for as "kofe.jpg " with a trailing space, so the
    // lookup must ignore case and surrounding spaces for the picture to open.
    picture.save(QString::fromStdString((folder / "images" / "Kofe.JPG").string()));
    QString caption;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            caption = modal->windowTitle();
            // Escape closes the dialog, so ShowPicture returns and the caption can be checked.
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    ShowPicture(nullptr, folder.Path(), "kofe.jpg ", "Кофе в зёрнах");
    EXPECT_EQ(caption, "Кофе в зёрнах");
}

TEST(AboutForm, ShowsFirmProductVersionMailAndPhones) {
    TAboutForm form({"ООО «Демо-поставщик»", "sales@demo.example", "(495) 123-45-67", "3.5.7.0"});
    EXPECT_EQ(form.windowTitle(), "О программе");
    EXPECT_EQ(form.size(), QSize(305, 278));
    EXPECT_EQ(form.FirmName()->text(), "ООО «Демо-поставщик»");
    EXPECT_EQ(form.ProductName()->text(), "Мирвак");
    EXPECT_EQ(form.Version()->text(), "Версия 3.5.7");
    EXPECT_EQ(form.FirmInfo()->title(), "ООО «Демо-поставщик»");
    // The mail label links to a mailto URL with an empty Subject.
    EXPECT_TRUE(form.FirmEMail()->text().contains("mailto:sales@demo.example?Subject="));
    EXPECT_EQ(form.FirmPhones()->text(), "(495) 123-45-67");
    EXPECT_EQ(TAboutForm::VersionText("2"), "Версия 2.0.0");
    EXPECT_EQ(TAboutForm::MailUrl("a@b.ru").toString(), "mailto:a@b.ru?Subject=");
}

TEST(AboutForm, TakesTheFirmFromParams) {
    TStoreFixture f(DemoInstallation(10));
    TDM& dm = f.Create();
    // AboutInfoOf reads the firm name from the store's parameters, and the version must not be
    // empty.
    const TAboutInfo info = AboutInfoOf(dm);
    EXPECT_EQ(info.firmName, "ООО «Демо-поставщик»");
    EXPECT_FALSE(info.version.empty());
}

TEST(Help, EveryPageOfTheGuideIsBuiltInAndLinked) {
    THelpForm form("index.html");
    EXPECT_TRUE(form.Browser()->toPlainText().contains("Получение прайс-листа"));
    // Topics 0 to 5 each name a page built into the ":/help/" resources. Every page has an h2
    // heading, and every page except index links back to index.
    for (int topic = 0; topic <= 5; ++topic) {
        const QString page = HelpTopicPage(topic);
        QFile file(":/help/" + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains("<h2>")) << page.toStdString();
        if (page != "index.html") {
            EXPECT_TRUE(text.contains("href=\"index.html\"")) << page.toStdString();
        }
    }
    EXPECT_EQ(HelpTopicPage(5), "search.html");
    // A link between pages stays in the window.
    emit form.Browser()->anchorClicked(QUrl("order.html"));
    EXPECT_TRUE(form.Browser()->toPlainText().contains("Ввод количеств"));
}
