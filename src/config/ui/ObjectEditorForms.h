#pragma once
// The editors the picture designer opens for text, digital, hot-spot,
// pulse and unit objects. Each copies the object's settings in, is shown
// modally, and writes them back only when it ends with "Ok".

#include "pictures/PictureObjects.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace scada {

class EditorChoosers;
class ObjectEditorRegistry;
class PointSelection;
class Prompt;
class TDataModule1;

struct EditorContext {
    TDataModule1 *data = nullptr;
    QString programDir;
    Prompt *prompt = nullptr;
    EditorChoosers *choosers = nullptr;
};

// Registers the editors of this folder by type code. The context's objects
// must outlive the registry.
void RegisterConfigEditors(ObjectEditorRegistry &registry, const EditorContext &context);

// "Text or Analog". The designer keeps one and reuses it.
class TfrEditorForm : public QDialog {
    Q_OBJECT
public:
    TfrEditorForm(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrMemoView &obj);
    void store(TfrMemoView &obj) const;

    QPlainTextEdit *Input;
    QComboBox *KindBox;
    QTabWidget *Pages;
    QComboBox *StationBox;
    QComboBox *UnitBox;
    QTableView *Grid;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    PointSelection *selection;
    // the point name the last clicked row left (at most 12 characters)
    QString rememberedPoint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void okClick();
    void kindChanged();
    bool m_rowClicked = false;
    QStringList m_lines;
};

// "Design Digital".
class TFormYxEditor : public QDialog {
    Q_OBJECT
public:
    TFormYxEditor(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrYxView &obj);
    void store(TfrYxView &obj) const;

    QComboBox *StationBox;
    QComboBox *UnitBox;
    QTableView *Grid;
    QRadioButton *RectRadio;
    QRadioButton *CircleRadio;
    QToolButton *RectShape;
    QToolButton *CircleShape;
    QPushButton *OnColorBtn;
    QPushButton *OffColorBtn;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    PointSelection *selection;
    uint32_t onColor = 255, offColor = 0xC0C0C0;

private:
    void paintSwatches();
    EditorContext m_ctx;
    uint8_t m_shape = 1;
};

// "Design Hot".
class TFormHotEditor : public QDialog {
    Q_OBJECT
public:
    TFormHotEditor(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrHotView &obj);
    void store(TfrHotView &obj) const;
    // The file choice of the label and the "..." button.
    void chooseFile();

    QLineEdit *NameEdit;
    QLineEdit *PathEdit;
    QPushButton *FileLabel;
    QPushButton *BrowseBtn;
    QPushButton *FontPanel;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    FontAttrs font;

private:
    EditorContext m_ctx;
    QString m_chosenFile; // empty until a file was chosen
};

// "Design Ym".
class TFormYmEditor : public QDialog {
    Q_OBJECT
public:
    TFormYmEditor(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrYmView &obj);
    void store(TfrYmView &obj) const;

    QComboBox *StationBox;
    QComboBox *UnitBox;
    QTableView *Grid;
    QToolButton *Styles[4];
    QComboBox *FormatBox;
    QPushButton *FontBtn;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    PointSelection *selection;
    FontAttrs font;
    QString pointName;

private:
    EditorContext m_ctx;
    int m_style = 0;
};

// "Edit Smart".
class TFormFtuEditor : public QDialog {
    Q_OBJECT
public:
    TFormFtuEditor(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrFtuView &obj);
    void store(TfrFtuView &obj) const;

    QComboBox *StationBox;
    QComboBox *UnitBox;
    QPushButton *OnlineBtn;
    QPushButton *OfflineBtn;
    QPushButton *ErrorBtn;
    QLabel *Preview;
    QPushButton *LoadBtn;
    QPushButton *ClearBtn;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    PointSelection *selection;
    uint32_t online = 0, offline = 0, error = 0;
    Graphic symbol;

private:
    void showSymbol();
    EditorContext m_ctx;
};

} // namespace scada
