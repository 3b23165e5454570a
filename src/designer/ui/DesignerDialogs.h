#pragma once
// The designer's small windows: "Option", "Page option", "Picture option"
// and "About......". Each is loaded with values, shown with open() and read
// back when accepted, so that no nested event loop runs.

#include "designer/DesignerEditing.h"
#include "designer/DesignerTools.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace scada {

struct DesignerOptions {
    bool GridShow = true;
    bool GridAlign = true;
    int GridSize = kDefaultGridSize;
    int Units = 0;
    bool GrayButtons = false;
    bool EditAfterInsert = true;
};

// Chooses a colour starting from current; nothing when cancelled.
using ColorChooser = std::function<std::optional<uint32_t>(QWidget *parent, uint32_t current)>;
// The standard colour dialog.
std::optional<uint32_t> DialogColor(QWidget *parent, uint32_t current);

// "Option": grid shown, snapping, grid size (1 to 100), units, grey buttons,
// editor after inserting.
class DesignerOptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit DesignerOptionDialog(QWidget *parent = nullptr);
    void load(const DesignerOptions &o);
    DesignerOptions values() const;

private:
    QCheckBox *m_gridShow, *m_gridAlign, *m_grayButtons, *m_editAfterInsert;
    QSpinBox *m_gridSize;
    QComboBox *m_units;
};

// "Page option": paper size (the known sizes and a user-defined one),
// orientation, margins and column gap in millimetres, two options and the
// background colour.
class PageOptionDialog : public QDialog {
    Q_OBJECT
public:
    PageOptionDialog(ColorChooser colors, QWidget *parent = nullptr);
    void load(const PageOptionValues &v);
    PageOptionValues values() const;

private:
    void paperChanged();
    void showColor();

    ColorChooser m_colors;
    QComboBox *m_paper;
    QLineEdit *m_width, *m_height, *m_margins[4], *m_columnGap;
    QRadioButton *m_portrait, *m_landscape;
    QCheckBox *m_option1, *m_option2;
    QToolButton *m_color;
    uint32_t m_colorValue = 0xFFFFFF;
};

// "Picture option" (menu "Chart Option"): two options and the printer. The
// first check box shows option word 1 inverted, the second option word 2.
class PictureOptionDialog : public QDialog {
    Q_OBJECT
public:
    PictureOptionDialog(const QStringList &printers, QWidget *parent = nullptr);
    void load(uint16_t optionWord1, uint16_t optionWord2, const QString &printer);
    uint16_t optionWord1() const;
    uint16_t optionWord2() const;
    QString printer() const;

private:
    QCheckBox *m_check1, *m_check2;
    QComboBox *m_printers;
};

// "About......": the application's icon, "Draw Tool", "Version 3.24", OK.
class DesignerAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit DesignerAboutDialog(QWidget *parent = nullptr);
};

} // namespace scada
