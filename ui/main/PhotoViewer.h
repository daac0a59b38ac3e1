#pragma once
// The picture of goods in a window of its own, captioned with their name.

#include <filesystem>

#include <QString>

class QWidget;

// Shows the picture file modally; a file that is missing or no picture is
// reported in a notice.
void ShowPhotoViewer(QWidget* parent, const std::filesystem::path& file, const QString& caption);
