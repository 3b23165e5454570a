/*
 * Implements the chart-object editor dialog and its preview. TRunChartEditor has three pages:
 * chart kind and options, a link to a station, a unit and up to twelve channels with colours, and
 * a live view. load copies a TfrRunChartView into the widgets, and relabel names the channels from
 * the unit's analog rows. applyToPreview copies the settings into ChartPreview, and rebuildSeries
 * fills the preview with random sample values. store writes the widgets back and renders the
 * preview into the object's metafile snapshot. ChartPreview draws every series on a fixed data
 * range of 0 to 350 across and 0 to 100 up.
 */
#include "config/ui/ChartEditor.h"

#include "common/Colour.h"
#include "config/ui/ConfigWidgets.h"
#include "config/ui/EditorChoosers.h"
#include "config/ui/PointSelection.h"
#include "store/DataModule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace scada {

// ---- preview ---------------------------------------------------------------

ChartPreview::ChartPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChartRun"));
    setMinimumSize(360, 220);
}

void ChartPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Painting on screen and renderImage share render, so the preview and the stored snapshot
    // always match.
    render(p, rect());
}

QImage ChartPreview::renderImage(int width, int height) const
{
    // A width or height below 1 is raised to 1, so QImage never gets an empty size.
    QImage img(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    render(p, img.rect());
    return img;
}

void ChartPreview::render(QPainter &p, const QRect &rect) const
{
    // save and restore keep the clip and pen changes from leaking into the caller's painter. The
    // title strip, the legend box, the axis label margins and the 3D depth are cut from area in
    // that order before the plot rectangle is formed.
    p.save();
    p.setClipRect(rect);
    p.fillRect(rect, background);
    const QFontMetrics fm = p.fontMetrics();
    QRect area = rect.adjusted(4, 4, -4, -4);
    if (!title.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QRect(area.left(), area.top(), area.width(), fm.height()), Qt::AlignHCenter, title);
        area.setTop(area.top() + fm.height() + 2);
    }
    if (legend && !series.isEmpty()) {
        int w = 0;
        for (const Series &s : series)
            w = qMax(w, fm.horizontalAdvance(s.label));
        // The legend is the widest label plus 22 pixels for the swatch and margins, capped at a
        // third of the area; its height grows by one text line per series but never exceeds the
        // area.
        const int legendWidth = qMin(w + 22, area.width() / 3);
        const QRect box(area.right() - legendWidth + 1, area.top(), legendWidth,
                        qMin(area.height(), int(series.size()) * (fm.height() + 2) + 4));
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(box.adjusted(0, 0, -1, -1));
        int y = box.top() + 2;
        for (const Series &s : series) {
            p.fillRect(QRect(box.left() + 4, y + 2, 10, fm.height() - 4), s.colour);
            p.drawText(QRect(box.left() + 18, y, box.width() - 20, fm.height()), Qt::AlignVCenter, s.label);
            y += fm.height() + 2;
        }
        area.setRight(box.left() - 6);
    }
    const int labelW = axis ? fm.horizontalAdvance(QStringLiteral("100")) + 4 : 0;
    const int labelH = axis ? fm.height() + 2 : 0;
    // Depth is a sixteenth of the shorter side, capped at 10: an area 120 pixels high gives 7,
    // while 220 high gives 13, capped to 10.
    const int depth = view3D ? qBound(0, qMin(area.width(), area.height()) / 16, 10) : 0;
    // The plot is lowered and narrowed by depth so that its back copy, shifted right and up by
    // depth, still fits in area. When the space is under 4 pixels either way, only the background,
    // title and legend are drawn.
    QRect plot(area.left() + labelW, area.top() + depth, area.width() - labelW - depth, area.height() - labelH - depth);
    if (plot.width() < 4 || plot.height() < 4) {
        p.restore();
        return;
    }
    const QRect back = plot.translated(depth, -depth);
    if (view3D && walls) {
        // back wall, left wall and floor in shades of the background
        p.setPen(background.darker(150));
        p.setBrush(background.lighter(110));
        p.drawRect(back.adjusted(0, 0, -1, -1));
        p.setBrush(background.darker(115));
        p.drawPolygon(QPolygon{plot.topLeft(), back.topLeft(), back.bottomLeft(), plot.bottomLeft()});
        p.drawPolygon(QPolygon{plot.bottomLeft(), back.bottomLeft(), back.bottomRight(), plot.bottomRight()});
    }
    // grid of the left and bottom axes
    const double maxX = 350, maxY = 100;
    // Grid lines lie on the back plane, every 20 up and every 50 across. Example: with a plot 101
    // high, the value 40 lands 40 * 100 / 100 = 40 pixels above the bottom.
    p.setPen(QPen(grid, 1, Qt::DotLine));
    for (int v = 0; v <= 100; v += 20) {
        const int y = plot.bottom() - int(v * (plot.height() - 1) / maxY);
        p.drawLine(back.left(), y - depth, back.right(), y - depth);
    }
    for (int x = 0; x <= 350; x += 50) {
        const int px = plot.left() + int(x * (plot.width() - 1) / maxX);
        p.drawLine(px + depth, back.top(), px + depth, back.bottom());
    }
    if (axis) {
        p.setPen(Qt::black);
        p.drawLine(plot.bottomLeft(), plot.topLeft());
        p.drawLine(plot.bottomLeft(), plot.bottomRight());
        for (int v = 0; v <= 100; v += 20) {
            const int y = plot.bottom() - int(v * (plot.height() - 1) / maxY);
            // Value labels are right-aligned in the margin left of the plot and centred on their
            // grid line.
            p.drawText(QRect(rect.left(), y - fm.height() / 2, plot.left() - rect.left() - 3, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        }
    }
    // Maps data coordinates to pixels with y growing upward: (350, 100) lands on the plot's
    // top-right corner.
    const auto toPixel = [&](QPointF v) {
        return QPointF(plot.left() + v.x() * (plot.width() - 1) / maxX,
                       plot.bottom() - v.y() * (plot.height() - 1) / maxY);
    };
    int bars = 0;
    for (const Series &s : series)
        bars += s.bar ? 1 : 0;
    // Bar series split the plot width into equal slots, and each bar takes 60% of its slot
    // starting 20% in. Example: 3 bars over 300 pixels give a slot of 100, and the second bar
    // starts at plot.left + 120 and is 60 wide. Only a bar's first y value sets its height.
    const double slot = bars ? double(plot.width()) / bars : 0;
    int barIndex = 0;
    for (const Series &s : series) {
        if (s.bar) {
            // An empty bar series is still counted in bars but takes no slot index, so the bars
            // after it move left and the last slot stays blank.
            if (s.points.isEmpty())
                continue;
            const double value = s.points.first().y();
            const int h = int(value * (plot.height() - 1) / maxY);
            const int left = plot.left() + int(barIndex * slot + slot * 0.2);
            const int width = qMax(1, int(slot * 0.6));
            const QRect bar(left, plot.bottom() - h, width, h);
            // The top and side faces are drawn before the front rectangle, so the front covers
            // their edges.
            if (view3D && depth > 0) {
                p.setPen(s.colour.darker(160));
                p.setBrush(s.colour.darker(130));
                p.drawPolygon(QPolygon{bar.topLeft(), bar.topLeft() + QPoint(depth, -depth),
                                       bar.topRight() + QPoint(depth, -depth), bar.topRight()});
                p.drawPolygon(QPolygon{bar.topRight(), bar.topRight() + QPoint(depth, -depth),
                                       bar.bottomRight() + QPoint(depth, -depth), bar.bottomRight()});
            }
            p.setPen(s.colour.darker(160));
            p.setBrush(s.colour);
            p.drawRect(bar);
            if (axis) {
                p.setPen(Qt::black);
                p.drawText(QRect(int(plot.left() + barIndex * slot), plot.bottom() + 2, int(slot), fm.height()),
                           Qt::AlignHCenter, s.label);
            }
            if (s.marks) {
                p.setPen(Qt::black);
                p.drawText(QRect(left - 10, bar.top() - fm.height() - depth, width + 20, fm.height()), Qt::AlignHCenter,
                           QString::number(int(value)));
            }
            ++barIndex;
        } else {
            QPolygonF line;
            for (const QPointF &v : s.points)
                line << toPixel(v);
            p.setPen(QPen(s.colour, view3D ? 2 : 1));
            p.drawPolyline(line);
            if (s.marks) {
                p.setPen(Qt::black);
                // Marks label every fifth point: for the 36 sample points at x 0 to 350, that is x
                // 0, 50, ..., 350.
                for (int i = 0; i < s.points.size(); i += 5)
                    p.drawText(line[i] + QPointF(2, -2), QString::number(int(s.points[i].y())));
            }
        }
    }
    p.restore();
}

// ---- colour swatch ---------------------------------------------------------

ColourSwatch::ColourSwatch(const QString &objectName, bool doubleClick, QWidget *parent)
    : QFrame(parent), m_doubleClick(doubleClick)
{
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumSize(24, 18);
    setAutoFillBackground(true);
    setColour(0);
}

void ColourSwatch::setColour(uint32_t colour)
{
    // The colour is shown through the palette's Window role, which autofill paints as the frame's
    // background.
    m_colour = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(colour));
    setPalette(pal);
}

void ColourSwatch::mousePressEvent(QMouseEvent *e)
{
    // doubleClick chooses the gesture that emits activated. The background and grid panels are
    // built with double-click, while the channel swatches react to a single left press.
    if (!m_doubleClick && e->button() == Qt::LeftButton)
        emit activated();
}

void ColourSwatch::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (m_doubleClick && e->button() == Qt::LeftButton)
        emit activated();
}

// ---- editor ----------------------------------------------------------------

namespace {

// Caps the side of the image that store renders into the snapshot.
constexpr int kMaxSnapshotSide = 4096;

QCheckBox *namedCheck(const QString &name, const QString &caption, QWidget *parent)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// The icon of a kind button: a small line or bar chart, or a blank for the
// kinds that give no series.
QIcon kindIcon(uint8_t kind)
{
    QPixmap pm(32, 24);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawLine(2, 21, 30, 21);
    p.drawLine(2, 21, 2, 2);
    // Kind 0 shows a line chart and kind 2 a bar chart; any other kind shows its number.
    if (kind == 0) {
        p.setPen(QPen(Qt::red, 2));
        p.drawPolyline(QPolygon{QPoint(3, 18), QPoint(10, 8), QPoint(17, 14), QPoint(24, 5), QPoint(30, 10)});
    } else if (kind == 2) {
        p.fillRect(6, 10, 5, 11, Qt::blue);
        p.fillRect(14, 5, 5, 16, Qt::red);
        p.fillRect(22, 13, 5, 8, Qt::darkGreen);
    } else {
        p.drawText(QRect(4, 2, 26, 18), Qt::AlignCenter, QString::number(kind));
    }
    return QIcon(pm);
}

} // namespace

TRunChartEditor::TRunChartEditor(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TRunChartEditor"));
    setWindowTitle(QStringLiteral("Chart Editor"));
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages);

    // "Type"
    auto *typePage = new QWidget(Pages);
    auto *tl = new QGridLayout(typePage);
    auto *typeGroup = new QGroupBox(QStringLiteral("Type"), typePage);
    auto *tg = new QGridLayout(typeGroup);
    auto *kinds = new QButtonGroup(this);
    // There are six kind buttons in two rows of three. A click writes kButtonKinds[i] into
    // chartKind, which rebuildSeries and store read, and the exclusive group keeps only one button
    // checked.
    for (int i = 0; i < 6; ++i) {
        SB[i] = new QToolButton(typeGroup);
        SB[i]->setObjectName(QStringLiteral("SB%1").arg(i + 1));
        SB[i]->setCheckable(true);
        SB[i]->setAutoRaise(true);
        SB[i]->setIcon(kindIcon(kButtonKinds[i]));
        SB[i]->setIconSize(QSize(32, 24));
        kinds->addButton(SB[i], i);
        tg->addWidget(SB[i], i / 3, i % 3);
        connect(SB[i], &QToolButton::clicked, this, [this, i] { chartKind = kButtonKinds[i]; });
    }
    kinds->setExclusive(true);
    tl->addWidget(typeGroup, 0, 0);
    auto *optionGroup = new QGroupBox(QStringLiteral("Option"), typePage);
    auto *og = new QVBoxLayout(optionGroup);
    Check3D = namedCheck(QStringLiteral("Check3D"), QStringLiteral("3D"), optionGroup);
    CheckLegend = namedCheck(QStringLiteral("CheckLegend"), QStringLiteral("Show legend"), optionGroup);
    CheckAxis = namedCheck(QStringLiteral("CheckAxis"), QStringLiteral("Show axis"), optionGroup);
    CheckMultiColor = namedCheck(QStringLiteral("CheckMultiColor"), QStringLiteral("Multi-color"), optionGroup);
    CheckMarks = namedCheck(QStringLiteral("CheckMarks"), QStringLiteral("Show marks"), optionGroup);
    CheckWalls = namedCheck(QStringLiteral("CheckWalls"), QStringLiteral("Walls"), optionGroup);
    for (QCheckBox *c : {Check3D, CheckLegend, CheckAxis, CheckMultiColor, CheckMarks, CheckWalls})
        og->addWidget(c);
    tl->addWidget(optionGroup, 0, 1, 2, 1);
    auto *titleGroup = new QGroupBox(QStringLiteral("Title Property"), typePage);
    auto *tf = new QFormLayout(titleGroup);
    TitleEdit = new QLineEdit(titleGroup);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    tf->addRow(QStringLiteral("Title"), TitleEdit);
    tl->addWidget(titleGroup, 1, 0);
    auto *colourGroup = new QGroupBox(QStringLiteral("Options"), typePage);
    auto *cf = new QFormLayout(colourGroup);
    BackColorPanel = new ColourSwatch(QStringLiteral("BackColorPanel"), true, colourGroup);
    GridColorPanel = new ColourSwatch(QStringLiteral("GridColorPanel"), true, colourGroup);
    cf->addRow(QStringLiteral("BackColor"), BackColorPanel);
    cf->addRow(QStringLiteral("GridColor"), GridColorPanel);
    tl->addWidget(colourGroup, 2, 0, 1, 2);
    Pages->addTab(typePage, QStringLiteral("Type"));

    // "Link"
    auto *linkPage = new QWidget(Pages);
    auto *ll = new QVBoxLayout(linkPage);
    auto *lf = new QFormLayout;
    StationBox = new QComboBox(linkPage);
    StationBox->setObjectName(QStringLiteral("StationBox"));
    UnitBox = new QComboBox(linkPage);
    UnitBox->setObjectName(QStringLiteral("UnitBox"));
    lf->addRow(QStringLiteral("Station"), StationBox);
    lf->addRow(QStringLiteral("Controler"), UnitBox);
    ll->addLayout(lf);
    PointsGroup = new QGroupBox(QStringLiteral("Points"), linkPage);
    auto *pg = new QGridLayout(PointsGroup);
    // The twelve channels sit in two column pairs of six rows: i % 6 picks the row and i / 6 the
    // pair. For example, i 7 goes to row 1, swatch in column 2 and check box in column 3.
    for (int i = 0; i < 12; ++i) {
        CheckBox[i] = namedCheck(QStringLiteral("CheckBox%1").arg(i + 1), QString(), PointsGroup);
        Shape[i] = new ColourSwatch(QStringLiteral("Shape%1").arg(i + 1), false, PointsGroup);
        Shape[i]->setFixedSize(36, 18);
        pg->addWidget(Shape[i], i % 6, (i / 6) * 2);
        pg->addWidget(CheckBox[i], i % 6, (i / 6) * 2 + 1);
    }
    ll->addWidget(PointsGroup);
    Pages->addTab(linkPage, QStringLiteral("Link"));

    // "View"
    ChartRun = new ChartPreview(Pages);
    Pages->addTab(ChartRun, QStringLiteral("View"));

    auto *row = new QHBoxLayout;
    row->addStretch();
    OkBtn = NamedButton(QStringLiteral("OkBtn"), QStringLiteral("Ok"), this);
    CancelBtn = NamedButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), this);
    OkBtn->setDefault(true);
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Cancelling the colour chooser returns no value and leaves the swatch as it was.
    const auto chooser = [this](ColourSwatch *s) {
        connect(s, &ColourSwatch::activated, this, [this, s] {
            if (auto c = m_ctx.choosers->chooseColor(this, s->colour()))
                s->setColour(*c);
        });
    };
    chooser(BackColorPanel);
    chooser(GridColorPanel);
    for (ColourSwatch *s : Shape)
        chooser(s);
    // The preview is rebuilt each time the View page becomes current, so its random sample values
    // change on every visit.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (Pages->widget(index) == ChartRun)
            applyToPreview();
    });

    selection = new PointSelection(*ctx.data, StationBox, UnitBox, nullptr, nullptr, this);
    // A change of unit clears the ticks, so ticks chosen for the previous unit do not carry over
    // to channels with other points.
    connect(selection, &PointSelection::unitChosen, this, [this] { relabel(true); });
}

void TRunChartEditor::relabel(bool clearTicks)
{
    // the unit's analog points in table order: 20 rows give 12 channels,
    // fewer give 6; a channel without a row cannot be drawn
    QList<QVariantMap> rows;
    if (!selection->unitName().isEmpty())
        rows = FilteredRows(*m_ctx.data->YcTable, {{QStringLiteral("Station"), selection->stationName()},
                                                   {QStringLiteral("FtuName"), selection->unitName()}});
    m_ctx.data->YcTable->close();
    // A unit with at least 20 analog rows gets 12 channels; any other count gets 6.
    channels = rows.size() >= 20 ? 12 : 6;
    for (int i = 0; i < 12; ++i) {
        const bool has = i < rows.size();
        CheckBox[i]->setText(has ? rows[i].value(QStringLiteral("Point")).toString() : QString());
        // Only rows whose YxYcFlag, trimmed, is "Yc" can be ticked; other points are shown
        // disabled.
        CheckBox[i]->setEnabled(has &&
                                rows[i].value(QStringLiteral("YxYcFlag")).toString().trimmed() == QLatin1String("Yc"));
        CheckBox[i]->setVisible(i < channels);
        Shape[i]->setVisible(i < channels);
        // Ticks on hidden channels beyond channels are left as they are; load passes false so the
        // stored ticks survive relabelling.
        if (clearTicks && i < channels)
            CheckBox[i]->setChecked(false);
    }
}

void TRunChartEditor::load(const TfrRunChartView &obj)
{
    // The ticks are set before selection->show and relabel(false), so that relabelling keeps them.
    chartKind = obj.ChartKind;
    for (int i = 0; i < 6; ++i)
        SB[i]->setChecked(kButtonKinds[i] == obj.ChartKind);
    Check3D->setChecked(obj.Show3D);
    CheckWalls->setChecked(obj.ShowWalls);
    CheckLegend->setChecked(obj.ShowLegend);
    CheckAxis->setChecked(obj.ShowAxis);
    CheckMarks->setChecked(obj.ShowMarks);
    CheckMultiColor->setChecked(obj.MultiColor);
    BackColorPanel->setColour(obj.ChartBackColor);
    GridColorPanel->setColour(obj.GridColor);
    for (int i = 0; i < 12; ++i) {
        CheckBox[i]->setChecked(obj.ChannelShown[i] != 0);
        Shape[i]->setColour(obj.ChannelColors[i]);
    }
    selection->show(obj.BindStation, obj.BindUnit, 1);
    relabel(false);
}

void TRunChartEditor::applyToPreview()
{
    ChartRun->title = TitleEdit->text();
    ChartRun->background = toQColor(BackColorPanel->colour());
    ChartRun->grid = toQColor(GridColorPanel->colour());
    ChartRun->view3D = Check3D->isChecked();
    ChartRun->walls = CheckWalls->isChecked();
    ChartRun->legend = CheckLegend->isChecked();
    ChartRun->axis = CheckAxis->isChecked();
    rebuildSeries();
}

void TRunChartEditor::rebuildSeries()
{
    ChartRun->series.clear();
    for (int i = 0; i < 12; ++i) {
        // only the unit's channels of kind "Yc" can be drawn
        if (i >= channels || !CheckBox[i]->isChecked() || !CheckBox[i]->isEnabled() ||
            (chartKind != 0 && chartKind != 2))
            continue;
        ChartPreview::Series s;
        s.bar = chartKind == 2;
        s.colour = toQColor(Shape[i]->colour());
        s.label = CheckBox[i]->text();
        s.marks = CheckMarks->isChecked();
        // A bar needs one sample value and a line needs 36, at x 0 to 350 in steps of 10.
        if (s.bar)
            s.points << QPointF(i * 50, m_random.bounded(100));
        else
            for (int x = 0; x <= 350; x += 10)
                s.points << QPointF(x, m_random.bounded(100));
        ChartRun->series << s;
    }
    ChartRun->update();
}

void TRunChartEditor::store(TfrRunChartView &obj)
{
    // The selection's station and unit are cut to 16 bits to fit the object's fields.
    obj.BindStation = uint16_t(selection->station);
    obj.BindUnit = uint16_t(selection->unit);
    obj.ChartKind = chartKind;
    obj.Show3D = Check3D->isChecked();
    obj.ShowWalls = CheckWalls->isChecked();
    obj.ShowLegend = CheckLegend->isChecked();
    obj.ShowAxis = CheckAxis->isChecked();
    obj.ShowMarks = CheckMarks->isChecked();
    obj.MultiColor = CheckMultiColor->isChecked();
    obj.ChartBackColor = BackColorPanel->colour();
    obj.GridColor = GridColorPanel->colour();
    for (int i = 0; i < 12; ++i) {
        obj.ChannelShown[i] = CheckBox[i]->isChecked() ? 1 : 0;
        obj.ChannelColors[i] = Shape[i]->colour();
    }
    // the snapshot shows the settings being confirmed, whether or not the
    // preview page was looked at
    applyToPreview();
    // the metafile's frame is the object's size; an object far larger than
    // a screen is drawn at a bounded resolution and stretched
    const int w = qMax(1, obj.Width), h = qMax(1, obj.Height);
    // Example: an object of 5000 by 300 is rendered at 4096 by 300 and stored with a frame of 5000
    // by 300.
    const QImage img = ChartRun->renderImage(qMin(w, kMaxSnapshotSide), qMin(h, kMaxSnapshotSide));
    obj.Snapshot = Graphic(Graphic::Metafile, Emf::fromImage(img, w, h));
}

} // namespace scada
