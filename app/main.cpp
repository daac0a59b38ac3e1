// The program entry: the application object and the program's run on it
// (ui/main/ProgramRun.h).
#include <QApplication>

#include "ui/main/ProgramRun.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return RunProgram(app, QApplication::arguments());
}
