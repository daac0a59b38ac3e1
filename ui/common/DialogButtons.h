#pragma once
// The row of "ОК" (the default button) and "Отмена" at the right of a dialog's
// foot. "Отмена" rejects the dialog; the caller connects "ОК".

class QDialog;
class QHBoxLayout;
class QPushButton;

QHBoxLayout* OkCancelRow(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel);
