#pragma once
// "Shape Form": eight buttons, each showing one shape kind; a click chooses
// the kind and closes the dialog.

#include <QDialog>

class QToolButton;

namespace scada {

class TFormShapeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFormShapeDlg(QWidget *parent = nullptr);

    // The button of row r and column c is sbShape[2r + c] and chooses that
    // kind.
    QToolButton *sbShape[8];
    // The kind shown when the dialog opened, replaced by a click.
    uint8_t shapeKind = 0;
};

} // namespace scada
