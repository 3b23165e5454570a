#pragma once
// "Chart Editor": the run chart object's kind, options, colours and bound
// unit, with a preview chart whose picture becomes the object's snapshot.

#include "config/ui/ObjectEditorForms.h"

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QWidget>

class QCheckBox;
class QGroupBox;

namespace scada {

// The preview chart ("ChartRun"), drawn with QPainter: line series of
// values over x, or one bar per series.
class ChartPreview : public QWidget {
    Q_OBJECT
public:
    struct Series {
        bool bar = false;
        QColor colour;
        QString label;
        QList<QPointF> points; // a bar series holds one point: (bar slot, value)
        bool marks = false;
    };

    explicit ChartPreview(QWidget *parent = nullptr);

    QString title;
    QColor background = QColor(192, 192, 192);
    QColor grid = QColor(0, 128, 0);
    bool view3D = true, walls = true, legend = true, axis = true;
    QList<Series> series;

    // Draws the chart into rect.
    void render(QPainter &p, const QRect &rect) const;
    // The chart drawn into an image of the given size.
    QImage renderImage(int width, int height) const;

protected:
    void paintEvent(QPaintEvent *) override;
};

// A colour swatch that opens a chooser on a click (or a double-click).
class ColourSwatch : public QFrame {
    Q_OBJECT
public:
    ColourSwatch(const QString &objectName, bool doubleClick, QWidget *parent);
    void setColour(uint32_t colour);
    uint32_t colour() const { return m_colour; }

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    bool m_doubleClick;
    uint32_t m_colour = 0;
};

class TRunChartEditor : public QDialog {
    Q_OBJECT
public:
    TRunChartEditor(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrRunChartView &obj);
    // Copies the settings back and sets the snapshot from the preview.
    void store(TfrRunChartView &obj);

    // The kind of each button SB1..SB6.
    static constexpr uint8_t kButtonKinds[6] = {0, 4, 1, 2, 3, 5};

    QTabWidget *Pages;
    QToolButton *SB[6];
    QCheckBox *Check3D, *CheckLegend, *CheckAxis, *CheckMultiColor, *CheckMarks, *CheckWalls;
    QLineEdit *TitleEdit;
    ColourSwatch *BackColorPanel, *GridColorPanel;
    QComboBox *StationBox, *UnitBox;
    QGroupBox *PointsGroup;
    QCheckBox *CheckBox[12];
    ColourSwatch *Shape[12];
    ChartPreview *ChartRun;
    QPushButton *OkBtn, *CancelBtn;
    PointSelection *selection;

    uint8_t chartKind = 0;
    // channels the bound unit gives (6 or 12)
    int channels = 6;

    // Applies the options and colours to the preview and rebuilds its series.
    void applyToPreview();
    // Rebuilds the preview's series from the ticked channels.
    void rebuildSeries();

private:
    void relabel(bool clearTicks);
    EditorContext m_ctx;
    QRandomGenerator m_random{20260101};
};

} // namespace scada
