/*
 * Fills a new data folder with a demo supplier. A seeded generator invents price rows, which are
 * written byte by byte into price.dbf and then copied to price3.dbf, where the copy is enciphered
 * with the second demo client's password. The same rows also get descriptions in the info table
 * and small BMP pictures that several rows share. One TDemoRandom drives every choice, first in
 * MakeRows and then in Description, so the same seed and row count give the same rows, pictures
 * and descriptions. AddDemoClients, AddDemoFilters and AddDemoTypes append fixed records to data
 * sets the caller supplies, and the type numbers 1 to 4 they colour are the ones MakeRows hands
 * out.
 */
#include "store/DemoSupplier.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/FixedFormat.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/DbfText.h"
#include "engine/text/FileNameCase.h"
#include "store/InstallTable.h"
#include "store/LocalTables.h"
#include "store/TableSchemas.h"

namespace fs = std::filesystem;

namespace {

// The demo clients' settings; the third client's price list is enciphered
// with its password.
constexpr const char* kSecondPassword = "vasiliev";

// splitmix64: the same numbers on every machine, unlike the standard
// distributions.
class TDemoRandom {
public:
    explicit TDemoRandom(uint64_t seed) : state_(seed) {}
    // Each call first advances the state by a fixed step and then scrambles a copy of it, so the
    // sequence depends only on the seed and on how many numbers were drawn before.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // True for 'percent' of the 100 equally likely results of Below(100); for example, Chance(10)
    // is true when the draw is 0 to 9.
    bool Chance(int percent) { return Below(100) < percent; }
    // N is deduced from the array, so adding entries to any of the lists below widens the choice
    // without touching the callers.
    template <size_t N>
    const char* Pick(const char* const (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }

private:
    uint64_t state_;
};

// Goods with the packings they come in.
struct TGoods {
    const char* name;
    const char* sizes[3];
};
// Every entry has exactly three sizes, which MakeRows relies on when it draws Below(3).
const TGoods kGoods[] = {
    {"Молоко", {"0,5 л", "1 л", "1,5 л"}},
    {"Кефир", {"0,5 л", "1 л", "0,9 л"}},
    {"Йогурт питьевой", {"270 г", "0,5 л", "1 л"}},
    {"Сыр полутвёрдый", {"200 г", "400 г", "1 кг"}},
    {"Масло сливочное", {"180 г", "200 г", "400 г"}},
    {"Творог 9%", {"200 г", "400 г", "1 кг"}},
    {"Сметана 20%", {"200 г", "300 г", "400 г"}},
    {"Хлеб ржаной", {"300 г", "500 г", "700 г"}},
    {"Печенье овсяное", {"200 г", "400 г", "1 кг"}},
    {"Вафли", {"150 г", "200 г", "300 г"}},
    {"Шоколад горький", {"90 г", "100 г", "200 г"}},
    {"Конфеты шоколадные", {"200 г", "500 г", "1 кг"}},
    {"Чай чёрный", {"25 пак.", "100 г", "250 г"}},
    {"Чай зелёный", {"25 пак.", "100 г", "200 г"}},
    {"Кофе молотый", {"250 г", "500 г", "1 кг"}},
    {"Кофе в зёрнах", {"250 г", "500 г", "1 кг"}},
    {"Сок яблочный", {"0,2 л", "1 л", "2 л"}},
    {"Сок томатный", {"0,2 л", "1 л", "2 л"}},
    {"Вода минеральная", {"0,5 л", "1,5 л", "5 л"}},
    {"Макароны", {"400 г", "450 г", "1 кг"}},
    {"Рис круглозёрный", {"800 г", "900 г", "5 кг"}},
    {"Крупа гречневая", {"800 г", "900 г", "5 кг"}},
    {"Мука пшеничная", {"1 кг", "2 кг", "10 кг"}},
    {"Сахар-песок", {"1 кг", "5 кг", "10 кг"}},
    {"Соль поваренная", {"1 кг", "1,5 кг", "500 г"}},
    {"Масло подсолнечное", {"0,9 л", "1 л", "5 л"}},
    {"Кетчуп томатный", {"300 г", "500 г", "1 кг"}},
    {"Майонез", {"200 мл", "400 мл", "800 мл"}},
    {"Горошек зелёный", {"400 г", "425 мл", "720 мл"}},
    {"Кукуруза сладкая", {"340 г", "425 мл", "720 мл"}},
    {"Зубная паста", {"50 мл", "75 мл", "100 мл"}},
    {"Шампунь", {"250 мл", "400 мл", "750 мл"}},
    {"Мыло туалетное", {"90 г", "100 г", "4 шт."}},
    {"Стиральный порошок", {"400 г", "3 кг", "6 кг"}},
    {"Губки для посуды", {"5 шт.", "10 шт.", "20 шт."}},
    {"Салфетки бумажные", {"50 шт.", "100 шт.", "250 шт."}},
};
const char* const kBrands[] = {"«Домик в деревне»",
                               "«Простоквашино»",
                               "«Весёлый молочник»",
                               "«Бабаевский»",
                               "«Красный Октябрь»",
                               "«Ахмад»",
                               "«Якобс»",
                               "«Добрый»",
                               "«Макфа»",
                               "«Увелка»",
                               "«Мистраль»",
                               "«Слобода»",
                               "«Хайнц»",
                               "«Бондюэль»",
                               "«Главпродукт»",
                               "«Сплат»",
                               "«Чистая линия»",
                               "«Миф»",
                               "«Зева»",
                               "«Ёлочка»"};
const char* const kCountries[] = {"Россия", "Беларусь", "Казахстан", "Германия",
                                  "Италия", "Франция",  "Финляндия", "Турция",
                                  "Китай",  "Сербия",   "Армения",   "Узбекистан"};
const char* const kComments[] = {"акция",          "под заказ",
                                 "новая упаковка", "ограниченная партия",
                                 "хит продаж",     "скидка от 10 коробок"};
// The value 1 is listed twice, so a box of one comes up in 2 of 9 draws and every other size in 1
// of 9.
const int kBoxes[] = {1, 1, 6, 10, 12, 20, 24, 30, 48};

// Truncates longer text as well as padding shorter text with spaces, so the result is always
// exactly 'width' bytes; for example, Pad("abc", 5) gives "abc  ".
std::string Pad(std::string bytes, size_t width) {
    bytes.resize(width, ' ');
    return bytes;
}

// A right-aligned number of the field's width (the value must fit).
std::string Number(int64_t value, size_t width) {
    // For example, Number(42, 5) gives "   42".
    std::string text = FixedFormat::IntToStr(value);
    return std::string(width - text.size(), ' ') + text;
}

// Whole roubles, a dot, then two kopeck digits. For example, 123405 gives "1234.05", which is then
// right-aligned in the field.
std::string Money(int64_t kopecks, size_t width) {
    std::string text = FixedFormat::IntToStr(kopecks / 100) + "." +
                       (kopecks % 100 < 10 ? "0" : "") + FixedFormat::IntToStr(kopecks % 100);
    return std::string(width - text.size(), ' ') + text;
}

// Text members hold UTF-8; they are converted to the stored code page only when WritePriceTable
// lays out the record.
struct TPriceRow {
    std::string id, article, name, comments, country, image;
    int64_t priceKopecks = 0;
    int box = 1, type = 0, rest = 0, priceMark = 0;
    bool boxMultiple = false, isNew = false;
};

// The number is zero-padded to five digits; for example, 7 gives "img00007.bmp". Both
// WritePicture's file names and the rows' IMAGE values come from here, so they match.
std::string ImageName(int number) {
    std::string digits = FixedFormat::IntToStr(number);
    return "img" + std::string(5 - digits.size(), '0') + digits + ".bmp";
}

// A small 24-bit picture: a frame in the type's colour, a diagonal of its own.
void WritePicture(const fs::path& file, int number) {
    // 32 pixels at 3 bytes each make a 96-byte row. The file is the 54-byte header (14-byte file
    // header plus 40-byte info header) followed by 32 such rows.
    constexpr int kSide = 32;
    constexpr int kRow = kSide * 3;  // a multiple of 4: no padding
    constexpr int kSize = 54 + kRow * kSide;
    std::string bytes(kSize, '\0');
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // In the BMP headers: the file size at 2, the pixel data offset at 10, the info header size at
    // 14, width and height at 18 and 22, one plane at 26, 24 bits per pixel at 28, and the pixel
    // data size at 34, all little-endian.
    put32(2, kSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, kRow * kSide);
    // The colour is derived from the picture number, wrapping modulo 256. For example, number 3
    // gives r=159, g=35 (291-256) and b=197 (453-256).
    const uint8_t r = static_cast<uint8_t>(number * 53), g = static_cast<uint8_t>(number * 97),
                  b = static_cast<uint8_t>(number * 151);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool frame = x < 2 || y < 2 || x >= kSide - 2 || y >= kSide - 2;
            // Marks every eighth anti-diagonal, shifted by the number so that pictures with the
            // same colour still differ.
            const bool line = (x + y + number) % 8 == 0;
            const size_t at = 54 + static_cast<size_t>(y) * kRow + static_cast<size_t>(x) * 3;
            // BMP stores each pixel as blue, green, red. The frame is the colour at half strength,
            // the stripes are its inverse, and the rest is the plain colour.
            bytes[at] = static_cast<char>(frame ? b / 2 : line ? 255 - b : b);
            bytes[at + 1] = static_cast<char>(frame ? g / 2 : line ? 255 - g : g);
            bytes[at + 2] = static_cast<char>(frame ? r / 2 : line ? 255 - r : r);
        }
    }
    // Truncating replaces any picture left over from an earlier run; a failed open or write leaves
    // the stream failed and is reported with the file name.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) RaiseOSError(errno ? errno : EIO, file.string());
}

// Draws the fields of each row in a fixed order. Changing that order or adding a draw changes
// every later row and every description for the same seed.
std::vector<TPriceRow> MakeRows(TDemoRandom& random, int rows, int images) {
    std::vector<TPriceRow> result(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        TPriceRow& row = result[static_cast<size_t>(i)];
        const std::string number = FixedFormat::IntToStr(i + 1);
        // The ID is the 1-based row number zero-padded to 11 characters, and the article is "A-"
        // plus at least six digits. For example, row 1 gets "00000000001" and "A-000001".
        row.id = std::string(11 - number.size(), '0') + number;
        row.article = "A-" + std::string(number.size() < 6 ? 6 - number.size() : 0, '0') + number;
        const TGoods& goods = kGoods[random.Below(static_cast<int>(std::size(kGoods)))];
        row.name = std::string(goods.name) + " " + random.Pick(kBrands) + " " +
                   goods.sizes[random.Below(3)];
        row.country = random.Pick(kCountries);
        if (random.Chance(10)) row.comments = random.Pick(kComments);
        row.box = kBoxes[random.Below(static_cast<int>(std::size(kBoxes)))];
        // Only boxes larger than one can demand multiples.
        row.boxMultiple = row.box > 1 && random.Chance(30);
        // Type is 0 for 60 percent of rows and 1 to 4 otherwise, matching the four entries of
        // AddDemoTypes.
        row.type = random.Chance(60) ? 0 : 1 + random.Below(4);
        row.rest = random.Below(6);
        // The price mark is 0 in 90 percent of rows and 1 or 2 otherwise.
        row.priceMark = random.Chance(90) ? 0 : 1 + random.Below(2);
        row.isNew = random.Chance(5);
        // From 1000 to 999999 kopecks, that is 10.00 to 9999.99.
        row.priceKopecks = 1000 + random.Below(999000);
        // With 'images' pictures, a 15 percent chance links the row to one of them, numbered 1 to
        // 'images', so several rows can point at the same file.
        if (images > 0 && random.Chance(15)) row.image = ImageName(1 + random.Below(images));
    }
    return result;
}

// Writes the price table in one go: the header of an empty table made by the
// engine, then every record (text in code page 866), then the end mark.
void WritePriceTable(const fs::path& file, const std::vector<TPriceRow>& rows) {
    // The engine writes an empty table with the price schema, and its header is reused as is.
    CreateInstallTable(file, TableSchemas::Price(), "");
    std::vector<TDbfField> fields;
    int headerLength = 0, recordLength = 0;
    {
        // Scoped so that the table is closed before its file is read back and overwritten.
        TDbfRecordFile table;
        table.Open(file.string(), false, false);
        fields = table.Fields();
        headerLength = table.HeaderLength();
        recordLength = table.RecordLength();
    }
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Keeps only the header, dropping whatever the empty table had after it, so the records can
    // follow directly.
    bytes.resize(static_cast<size_t>(headerLength));
    const uint32_t count = static_cast<uint32_t>(rows.size());
    // Stores the record count in header bytes 4 to 7, little-endian, as the dBase format expects.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    bytes.reserve(bytes.size() + rows.size() * static_cast<size_t>(recordLength) + 1);

    // Looks up field widths by name and throws if the schema lacks one, so a renamed field fails
    // loudly instead of shifting the layout.
    auto width = [&](const char* name) -> size_t {
        for (const TDbfField& f : fields)
            if (f.name == name) return static_cast<size_t>(f.width);
        throw Exception(std::string("no field ") + name);
    };
    const size_t wId = width("ID"), wArticle = width("ARTICLE"), wName = width("NAME"),
                 wOrder = width("ORDER"), wPrice = width("PRICE"), wComments = width("COMMENTS"),
                 wBox = width("BOX"), wType = width("TYPE"), wCountry = width("COUNTRY"),
                 wRest = width("REST"), wMark = width("PRICE_FL"), wImage = width("IMAGE");
    for (const TPriceRow& row : rows) {
        const size_t start = bytes.size();
        // The leading byte is the dBase deletion flag; a space marks a live record.
        bytes += ' ';
        // The appends follow the schema's field order; the two single 'T'/'F' bytes are
        // one-character logical fields placed by position.
        bytes += Pad(row.id, wId);
        bytes += Pad(row.article, wArticle);
        bytes += Pad(Utf8ToStored(row.name, true), wName);
        bytes += Number(0, wOrder);
        bytes += Money(row.priceKopecks, wPrice);
        bytes += Pad(Utf8ToStored(row.comments, true), wComments);
        bytes += Number(row.box, wBox);
        bytes += row.boxMultiple ? 'T' : 'F';
        bytes += Number(row.type, wType);
        bytes += Pad(Utf8ToStored(row.country, true), wCountry);
        bytes += Number(row.rest, wRest);
        bytes += Number(row.priceMark, wMark);
        bytes += Pad(row.image, wImage);
        bytes += row.isNew ? 'T' : 'F';
        // Any mismatch between these appends and the schema's total record length stops the write
        // before a corrupt file reaches the disk.
        if (bytes.size() - start != static_cast<size_t>(recordLength))
            throw Exception("price record layout does not match its table");
    }
    // 0x1A is the dBase end-of-file mark after the last record.
    bytes += '\x1A';
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) RaiseOSError(errno ? errno : EIO, file.string());
}

// Builds a description with CRLF line breaks: the name, the country, one to four sentences drawn
// with repeats allowed, each followed by a space, and the box size.
std::string Description(TDemoRandom& random, const TPriceRow& row) {
    static const char* const kSentences[] = {
        "Товар сертифицирован и соответствует требованиям ГОСТ.",
        "Хранить в сухом прохладном месте.",
        "Поставляется в фирменной упаковке производителя.",
        "Срок годности указан на упаковке.",
        "Рекомендуем к постоянному ассортименту.",
        "Минимальная партия — одна коробка.",
        "Пользуется устойчивым спросом у покупателей.",
    };
    std::string text = row.name + ".\r\nПроизводство: " + row.country + ".\r\n";
    const int sentences = 1 + random.Below(4);
    for (int i = 0; i < sentences; ++i) text += std::string(random.Pick(kSentences)) + " ";
    text += "\r\nВ коробке: " + FixedFormat::IntToStr(row.box) + " шт.";
    return text;
}

}  // namespace

// Appends the two demo clients with every field set. Client 3 uses the "price3" list and the
// password that MakeDemoPriceList uses to encipher price3.dbf.
void AddDemoClients(TDbfDataSet& clients) {
    struct TClient {
        int id;
        const char* name;
        const char* address;
        const char* phones;
        const char* mail;
        int office, markup, delay;
        double retail;
        const char* formula;
        const char* priceNames;
        const char* priceName;
        const char* password;
    };
    // PRICENAMES holds quoted "name=title" pairs, and PRICE_NAME selects one of those names. The
    // formulas are stored as text for later evaluation.
    const TClient demo[] = {
        {2, "ООО «Ромашка»", "г. Тверь, ул. Садовая, д. 5", "(4822) 55-12-34",
         "romashka@example.ru", 1, 10, 14, 20.0, "ROUND(PRICE*FORCOUNT_K,2)",
         "\"price=Основной прайс-лист\"", "price", ""},
        {3, "ИП Васильев А. П.", "г. Клин, Ленинградское ш., д. 12", "(49624) 2-33-44",
         "vasiliev@example.ru", 2, -5, 30, 25.0, "ROUND(PRICE*FORCOUNT_K*(1+DELAY/1000),2)",
         "\"price3=Прайс-лист для постоянных клиентов\"", "price3", kSecondPassword},
    };
    for (const TClient& c : demo) {
        clients.Append();
        clients.FieldByName("ID").SetAsInteger(c.id);
        clients.FieldByName("NAME").SetAsString(c.name);
        clients.FieldByName("ADDRESS").SetAsString(c.address);
        clients.FieldByName("PHONES").SetAsString(c.phones);
        clients.FieldByName("E_MAIL").SetAsString(c.mail);
        clients.FieldByName("OFFICE_ID").SetAsInteger(c.office);
        clients.FieldByName("PASSWORD").SetAsString(c.password);
        // Enciphered-price mode follows from the password alone, so only the client with a
        // non-empty password gets it.
        clients.FieldByName("CRYPTPRICE").SetAsBoolean(*c.password != '\0');
        clients.FieldByName("FORCOUNT").SetAsInteger(c.markup);
        clients.FieldByName("DELAY").SetAsInteger(c.delay);
        clients.FieldByName("RET_FORCT").SetAsFloat(c.retail);
        clients.FieldByName("PRICE_EXPR").SetAsString(c.formula);
        clients.FieldByName("PRICENAMES").SetAsString(c.priceNames);
        clients.FieldByName("PRICE_NAME").SetAsString(c.priceName);
        clients.FieldByName("ORDER_NUMB").SetAsInteger(0);
        clients.FieldByName("NO_VISIBLE").SetAsBoolean(false);
        clients.FieldByName("NO_DELAY").SetAsBoolean(false);
        clients.FieldByName("NO_RET_FOR").SetAsBoolean(false);
        // Each Append is paired with a Post, which stores the record before the next one starts.
        clients.Post();
    }
}

// The expressions keep the literal %s placeholder inside the asterisks.
void AddDemoFilters(TDbfDataSet& filters) {
    const struct {
        int id;
        const char* name;
        const char* expression;
    } demo[] = {
        {4, "По артикулу", "UPPER(ARTICLE)=UPPER(\"*%s*\")"},
        {5, "По стране", "UPPER(COUNTRY)=UPPER(\"*%s*\")"},
    };
    for (const auto& f : demo) {
        filters.Append();
        filters.FieldByName("ID").SetAsInteger(f.id);
        filters.FieldByName("NAME").SetAsString(f.name);
        filters.FieldByName("EXPRESSION").SetAsString(f.expression);
        filters.Post();
    }
}

void AddDemoTypes(TDbfDataSet& types) {
    // Colours as blue x 65536 + green x 256 + red.
    const struct {
        int type, font, back;
    } demo[] = {
        {1, 0x000000, 0xCCFFCC},  // pale green rows
        {2, 0x0000C0, 0xFFFFFF},  // dark red text
        {3, 0xC00000, 0xFFF0E0},  // blue text on light blue
        {4, 0x000000, 0x99FFFF},  // pale yellow rows
    };
    for (const auto& t : demo) {
        types.Append();
        types.FieldByName("TYPE").SetAsInteger(t.type);
        types.FieldByName("FONT_COLOR").SetAsInteger(t.font);
        types.FieldByName("BACK_COLOR").SetAsInteger(t.back);
        types.Post();
    }
}

namespace {

// The supplier's message to its customers ("Информация", Ctrl+I).
void WriteDemoMessage(const fs::path& file) {
    // Truncates any earlier message. The text is UTF-8, which the meta tag declares.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<html><head><meta charset=\"utf-8\"><title>Сообщение поставщика</title></head>\n"
           "<body><h2>ООО «Демо-поставщик»</h2>\n"
           "<p>Уважаемые клиенты! Заказы, отправленные до 14:00, отгружаются в тот же день.</p>\n"
           "<p>Товары можно отобрать по артикулу и по стране: фильтры «По артикулу» и «По стране».</p>\n"
           "</body></html>\n";
    // Closing flushes the buffer first, so the check below also catches a write error that only
    // shows when the data is flushed.
    out.close();
    if (!out) RaiseOSError(errno ? errno : EIO, file.string());
}

}  // namespace

// Images come first, then price.dbf, the enciphered copy and the info table, and finally the
// message. The descriptions draw from the same generator after MakeRows has finished.
TDemoReport MakeDemoPriceList(const fs::path& dir, const TInstallationOptions& options) {
    TDemoReport report;
    TDemoRandom random(options.seed);
    // One picture per 40 rows, at most 500; rows share them.
    const int images = std::min(500, options.rows / 40 + 1);
    // One picture per 40 rows plus one, capped at 500. For example, 1000 rows give 26 pictures, 0
    // rows give 1, and 20000 rows give 500.
    const std::vector<TPriceRow> rows = MakeRows(random, options.rows, images);

    const fs::path imageFolder = ResolveFileName(dir / "images");
    // Pictures are numbered from 1, matching ImageName(1 + Below(images)) in MakeRows.
    for (int i = 1; i <= images; ++i) WritePicture(imageFolder / ImageName(i), i);
    report.images = images;

    report.priceFile = ResolveFileName(dir / "price.dbf");
    WritePriceTable(report.priceFile, rows);
    report.rows = options.rows;

    // The third client's list: the same rows, enciphered with its password.
    const fs::path secured = ResolveFileName(dir / "price3.dbf");
    // The copy already has the full header and records; overwriting replaces a price3.dbf left
    // from an earlier run.
    fs::copy_file(report.priceFile, secured, fs::copy_options::overwrite_existing);
    {
        TDbfRecordFile table;
        table.Open(secured.string(), false, true);
        // The password is the one stored for client 3 in AddDemoClients, so the two must be kept
        // equal.
        table.SetPassword(kSecondPassword);
        table.Close();
    }
    // Counts price.dbf and price3.dbf; the info table below raises the count to three.
    report.tables = 2;

    // Descriptions of every fifth row, at most 5000.
    TInstallTable info(dir, LocalTables::Info(), TableSchemas::Info(), "");
    TDbfDataSet& infoSet = info.DataSet();
    int described = 0;
    // Every fifth row starting with the first, up to 5000 rows. For example, 12 rows describe rows
    // 0, 5 and 10.
    for (size_t i = 0; i < rows.size() && described < 5000; i += 5, ++described) {
        infoSet.Append();
        infoSet.FieldByName("ID").SetAsString(rows[i].id);
        infoSet.FieldByName("INFO").SetAsString(Description(random, rows[i]));
        infoSet.Post();
    }
    // Called only after the last Post, once all descriptions are in the data set.
    info.Finish();
    ++report.tables;
    WriteDemoMessage(ResolveFileName(dir / "message.htm"));
    return report;
}
