#pragma once
// The program taking its own picture (for a demo on a machine without a
// display, under a virtual X server): once the window is up, each question
// shown at start is saved as a picture of the screen and answered with its
// default button, and when the start-up is over the main window is saved and
// the program ends.

#include <QString>

class QWidget;

// Starts watching; file is the main window's picture (PNG); the questions go
// beside it as file-question1.png, file-question2.png ...
void StartScreenshotMode(QWidget& window, const QString& file);
