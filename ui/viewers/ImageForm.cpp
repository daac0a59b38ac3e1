/*
 * Loads a picture after checking its header, and shows it in a dialog that scales it to fit,
 * centred, and closes on Enter, Esc or a click. ShowPicture reduces the given name to its last
 * part and looks it up under the data folder's images directory.
 */
#include "ui/viewers/ImageForm.h"

#include <algorithm>

#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>

#include "common/Exceptions.h"
#include "engine/base/MessageFormat.h"
#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

TImageForm::TImageForm(const QImage& image, const QString& caption, QWidget* parent)
    : QDialog(parent), image_(image) {
    setObjectName("TImageForm");
    setWindowTitle(caption.trimmed().isEmpty() ? QStringLiteral("Изображение") : caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The window's client size is the picture's natural size, within
    // reason, and never so small that its caption cannot be read.
    const int captionWidth = fontMetrics().horizontalAdvance(windowTitle()) + 120;
    // The size is capped at 1600 x 1200, then raised to at least captionWidth and 240 high: a 100
    // x 50 picture with captionWidth 200 gives 200 x 240.
    resize(image_.size().boundedTo(QSize(1600, 1200)).expandedTo(QSize(std::min(captionWidth, 1600), 240)));
}

QRect TImageForm::PictureRect() const {
    if (image_.isNull()) return {};
    // A 400 x 200 picture in a 600 x 600 window scales to 600 x 300 and starts at (0, 150).
    const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TImageForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(), image_);
}

void TImageForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TImageForm::mousePressEvent(QMouseEvent*) {
    accept();
}

QImage LoadPicture(const fs::path& path) {
    const std::string name = path.string();
    QImageReader reader(QString::fromStdString(name));
    // The size is read from the header: nothing is decoded yet.
    if (!reader.canRead())
        throw Exception(name + ": файл не является изображением или повреждён");
    const QSize size = reader.size();
    // The product is taken in 64 bits so that large sides cannot overflow int; 8000 x 6000 is 48
    // million pixels and is refused. An invalid size skips the check.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels)
        throw Exception(FormatMessage("%s: изображение слишком велико (%d x %d точек)",
                                      name.c_str(), size.width(), size.height()));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw Exception(name + ": " + reader.errorString().toStdString());
    return image;
}

void ShowPicture(QWidget* parent, const fs::path& dataFolder, const std::string& fileName,
                 const std::string& caption) {
    std::string name = fileName;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
    // The name comes from the supplier's table: only its last part counts.
    for (char& c : name)
        if (c == '\\') c = '/';
    // Backslashes were made slashes, so filename() keeps "a.jpg" of " img\a.jpg " even where a
    // backslash is no separator.
    const fs::path file = fs::path(name).filename();
    if (file.empty() || file == "." || file == "..") return;
    const fs::path path = ResolveFileName(ResolveFileName(dataFolder / "images") / file);
    std::error_code ec;
    // A missing file does nothing, but a file that exists and does not load raises from
    // LoadPicture.
    if (!fs::is_regular_file(path, ec)) return;
    TImageForm form(LoadPicture(path), QString::fromStdString(caption), parent);
    form.exec();
}
