#pragma once
// TImageForm: a goods picture, at its natural size at first and scaled
// proportionally (centred) when the window is resized. Enter, Esc or a click
// closes it. Pictures are checked before they are decoded: a file that is no
// picture, or one too large to show, gives a message and takes no memory.

#include <filesystem>
#include <string>

#include <QDialog>
#include <QImage>

// Pictures with more pixels than this are refused (a 20000 x 20000 picture
// would take 1.6 GB decoded).
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

class TImageForm : public QDialog {
    Q_OBJECT
public:
    TImageForm(const QImage& image, const QString& caption, QWidget* parent = nullptr);
    const QImage& Image() const { return image_; }
    // Where the picture is drawn in the window now.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage image_;
};

// Reads the picture; raises path + ": " + what is wrong with it.
QImage LoadPicture(const std::filesystem::path& path);

// The goods picture of a row: data folder "images" + file name (the IMAGE
// field). A missing file (or an empty name) does nothing; a picture that does
// not load raises.
void ShowPicture(QWidget* parent, const std::filesystem::path& dataFolder,
                 const std::string& fileName, const std::string& caption);
