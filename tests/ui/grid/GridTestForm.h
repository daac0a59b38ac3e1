#pragma once
// The window of the grid tests: the layout sections are named after its class.

#include <QWidget>

class TGridTestForm : public QWidget {
    Q_OBJECT

public:
    TGridTestForm();
};
