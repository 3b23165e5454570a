#pragma once
// The instrument dialog of instrument objects: the kind of a new
// instrument, its settings through the instrument editor, and its binding to
// an analog channel ("Link") or to a block of the unit's program ("Block
// Link").

#include "acquisition/PointModel.h"
#include "config/ui/ObjectEditorForms.h"

#include <QDialog>
#include <QPointer>

class QFrame;
class QListWidget;
class QSpinBox;
class QDoubleSpinBox;

namespace scada {

class TiInstrument;

// The editor of an instrument's own settings over a live preview; the
// binding page of the dialog is shown in it as its active page.
class TInstrumentEditor : public QDialog {
    Q_OBJECT
public:
    TInstrumentEditor(int kind, const QVariantMap &settings, EditorChoosers &choosers, QWidget *parent = nullptr);
    // The caption of a kind's editor ("Switch Rocker Editor", ...).
    static QString CaptionOf(int kind);
    QVariantMap Settings() const;

    QTabWidget *Pages;
    TiInstrument *Preview;
    QDoubleSpinBox *MinBox;
    QDoubleSpinBox *MaxBox;
    QSpinBox *PrecisionBox;
    QLineEdit *UnitsEdit;
    QLineEdit *TitleEdit;
    QLineEdit *LabelsEdit;
    QPushButton *ColorBtn;
    QPushButton *FontBtn;
    QPushButton *OkBtn;

private:
    void refreshPreview();
    EditorChoosers &m_choosers;
    FontAttrs m_font;
};

class TDlgIoCompProperty : public QDialog {
    Q_OBJECT
public:
    TDlgIoCompProperty(const EditorContext &ctx, QWidget *parent = nullptr);
    ~TDlgIoCompProperty() override;

    // Copies the object in (numbers, size, its instrument when it has one).
    void load(const TfrIoCompView &obj);
    // Copies numbers, kind and instrument settings back, sized as the object.
    void store(TfrIoCompView &obj) const;

    // A tool button: a new instrument of that kind in the frame.
    void chooseKind(int kind);
    void propertyClick();
    void okClick();
    // The kinds whose binding is a block of the unit's program.
    static bool BlockKind(int kind) { return kind == 3 || kind == 11; }

    int BindStation = 1, BindUnit = 1, BindPoint = 1;
    int Kind = 0;
    int ObjWidth = 0, ObjHeight = 0;
    TiInstrument *Instrument = nullptr;
    QFrame *InstrumentFrame;
    QWidget *ToolBar;
    QPushButton *btProperty;
    QPushButton *OKBtn;
    QTabWidget *PageControl;
    QWidget *TabSheetLink;
    QWidget *TabSheetBlock;
    QComboBox *LinkStation, *LinkUnit, *BlockStation, *BlockUnit;
    QTableView *LinkGrid;
    QListWidget *BlockList;
    QPointer<TInstrumentEditor> Editor;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override {} // only "OK" ends the dialog

private:
    void fillBlocks();
    void refreshBlockPage();
    void preselect();
    EditorContext m_ctx;
    std::vector<TBlocks> m_blocks;
    PointSelection *m_link;
    PointSelection *m_block;
    int m_tagChoice = 0; // LED bar: the chosen block, 1-based
    bool m_prepared = false;
};

} // namespace scada
