/*
 * Reads a picture file with its orientation tag applied and shows it in a modal dialog titled with
 * the caption. The picture is shrunk to fit within three quarters of the primary screen. A file
 * that cannot be read as a picture gives an information notice instead.
 */
#include "ui/main/PhotoViewer.h"

#include <QDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "common/MessageBox.h"

void ShowPhotoViewer(QWidget* parent, const std::filesystem::path& file, const QString& caption) {
    QImageReader reader(QString::fromStdString(file.string()));
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        ShowMessageBox("Фото не найдено: " + file.filename().string(), MsgBox::IconInformation);
        return;
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PhotoViewer"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(&dialog);
    QPixmap picture = QPixmap::fromImage(image);
    // At most three quarters of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Example: an available area of 1920x1040 gives a limit of 1440x780, and a 2000x1000 photo
        // is scaled to 1440x720, keeping its 2:1 shape. A picture already inside the limit keeps
        // its size and is never enlarged.
        const QSize limit = screen->availableSize() * 3 / 4;
        if (picture.width() > limit.width() || picture.height() > limit.height())
            picture = picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    dialog.exec();
}
