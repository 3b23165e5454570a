/*
 * PointSelection keeps a station combo box, a unit combo box and an optional point table with its
 * grid in step, and stores 1-based station and unit numbers plus the point's OffIndex. Stations
 * come from MainTable, units from FtuTable filtered by station name, and points from the point
 * table filtered by station and unit name. Choosing a station refills the units and points below
 * it, and choosing a unit refilters the points; both emit unitChosen. Clicking a row records its
 * OffIndex and emits rowClicked with the row's fields. The destructor closes both data module
 * tables and the point table.
 */
#include "config/ui/PointSelection.h"

#include "config/ui/ConfigWidgets.h"
#include "store/DataModule.h"

#include <QComboBox>
#include <QSqlRecord>
#include <QTableView>

namespace scada {

namespace {

// Copies one row into a map keyed by field name, so callers can read values by name whatever the
// column order.
QVariantMap rowOf(const DataTable &t, int row)
{
    QVariantMap out;
    const QSqlRecord r = t.record(row);
    for (int c = 0; c < r.count(); ++c)
        out.insert(r.fieldName(c), r.value(c));
    return out;
}

} // namespace

// The table is closed before the filter changes and reopened after it; fetching until nothing is
// left makes rowCount cover the whole result, not just the first batch, so the loops below see
// every row.
QList<QVariantMap> FilteredRows(DataTable &table, const QVariantMap &filter)
{
    table.close();
    table.setFilterEquals(filter);
    table.open();
    while (table.canFetchMore())
        table.fetchMore();
    QList<QVariantMap> out;
    for (int i = 0; i < table.rowCount(); ++i)
        out << rowOf(table, i);
    return out;
}

PointSelection::PointSelection(TDataModule1 &data, QComboBox *stations, QComboBox *units, DataTable *points,
                               QTableView *grid, QObject *parent)
    : QObject(parent), m_data(data), m_stations(stations), m_units(units), m_points(points), m_grid(grid)
{
    connect(m_stations, &QComboBox::activated, this, &PointSelection::chooseStation);
    connect(m_units, &QComboBox::activated, this, &PointSelection::chooseUnit);
    if (m_grid)
        connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &i) { clickRow(i.row()); });
}

PointSelection::~PointSelection()
{
    m_data.MainTable->close();
    m_data.FtuTable->close();
    if (m_points)
        m_points->close();
}

// The stored numbers take st, un and pt as given, even when the combos cannot show them. For
// example, st = 2 selects combo index 1, while st = 0 leaves no station selected, the unit list
// empty and the point table closed.
void PointSelection::show(int st, int un, int pt, bool firstRowFallback)
{
    station = st;
    unit = un;
    point = pt;
    m_stationNames.clear();
    for (const QVariantMap &r : FilteredRows(*m_data.MainTable, {}))
        m_stationNames << r.value(QStringLiteral("Station")).toString();
    m_stations->clear();
    m_stations->addItems(m_stationNames);
    m_units->clear();
    m_unitNames.clear();
    const bool stationIn = st >= 1 && st <= m_stationNames.size();
    m_stations->setCurrentIndex(stationIn ? st - 1 : -1);
    if (m_points)
        m_points->close();
    if (!stationIn)
        return;
    fillUnits(m_stationNames[st - 1]);
    const bool unitIn = un >= 1 && un <= m_unitNames.size();
    m_units->setCurrentIndex(unitIn ? un - 1 : -1);
    if (!unitIn || !m_points)
        return;
    filterPoints();
    if (!m_grid)
        return;
    // pt is matched against each row's OffIndex, not its row number; only when no row matches does
    // firstRowFallback pick row 0.
    const int col = m_points->record().indexOf(QStringLiteral("OffIndex"));
    for (int r = 0; r < m_points->rowCount(); ++r)
        if (m_points->index(r, col).data().toInt() == pt) {
            m_grid->setCurrentIndex(m_points->index(r, 0));
            m_grid->selectRow(r);
            return;
        }
    if (firstRowFallback && m_points->rowCount() > 0) {
        m_grid->setCurrentIndex(m_points->index(0, 0));
        m_grid->selectRow(0);
    }
}

QString PointSelection::stationName() const
{
    const int i = m_stations->currentIndex();
    // value() yields an empty string if the combo holds an index the name list lacks.
    return i >= 0 ? m_stationNames.value(i) : QString();
}

QString PointSelection::unitName() const
{
    const int i = m_units->currentIndex();
    return i >= 0 ? m_unitNames.value(i) : QString();
}

void PointSelection::fillUnits(const QString &stationName)
{
    m_unitNames.clear();
    for (const QVariantMap &r : FilteredRows(*m_data.FtuTable, {{QStringLiteral("Station"), stationName}}))
        m_unitNames << r.value(QStringLiteral("FtuName")).toString();
    m_units->clear();
    m_units->addItems(m_unitNames);
}

void PointSelection::filterPoints()
{
    if (!m_points)
        return;
    // The returned rows are dropped; the call is made for its effect of refiltering and fully
    // fetching m_points.
    FilteredRows(*m_points, {{QStringLiteral("Station"), stationName()}, {QStringLiteral("FtuName"), unitName()}});
    if (m_grid) {
        if (m_grid->model() != m_points)
            m_grid->setModel(m_points);
        ShowGridFields(m_grid, m_points, m_fields, m_titles);
    }
}

void PointSelection::setGridFields(const QStringList &fields, const QStringList &titles)
{
    m_fields = fields;
    m_titles = titles;
}

void PointSelection::chooseStation(int index)
{
    if (index < 0 || index >= m_stationNames.size())
        return;
    m_stations->setCurrentIndex(index);
    station = index + 1;
    fillUnits(m_stationNames[index]);
    m_units->setCurrentIndex(m_unitNames.isEmpty() ? -1 : 0);
    // unit is set to 1 even when the station has no units and the unit combo shows nothing.
    unit = 1;
    // the grid follows the unit now selected, so that a row clicked next
    // belongs to the unit the numbers name
    if (m_points) {
        // With no units there is nothing to filter by, so the point table is closed rather than
        // left showing the previous station's points.
        if (m_unitNames.isEmpty())
            m_points->close();
        else
            filterPoints();
        point = 1;
    }
    emit unitChosen();
}

void PointSelection::chooseUnit(int index)
{
    if (index < 0 || index >= m_unitNames.size())
        return;
    m_units->setCurrentIndex(index);
    unit = index + 1;
    if (m_points) {
        filterPoints();
        point = 1;
    }
    emit unitChosen();
}

int PointSelection::currentOffIndex() const
{
    // 0 means no point is current: no grid, a closed table, or no current index.
    if (!m_grid || !m_points || !m_points->isOpen())
        return 0;
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid())
        return 0;
    return rowOf(*m_points, i.row()).value(QStringLiteral("OffIndex")).toInt();
}

QVariantMap PointSelection::currentRow() const
{
    if (!m_grid || !m_points || !m_points->isOpen() || !m_grid->currentIndex().isValid())
        return {};
    return rowOf(*m_points, m_grid->currentIndex().row());
}

void PointSelection::clickRow(int row)
{
    if (!m_points || !m_points->isOpen() || row < 0 || row >= m_points->rowCount())
        return;
    if (m_grid) {
        m_grid->setCurrentIndex(m_points->index(row, 0));
        m_grid->selectRow(row);
    }
    const QVariantMap r = rowOf(*m_points, row);
    // point holds the row's OffIndex, the same number show() matches against, so passing it back
    // to show() reselects this row.
    point = r.value(QStringLiteral("OffIndex")).toInt();
    emit rowClicked(r);
}

} // namespace scada
