#pragma once
// The station, unit and point choice the object editors share. The numbers
// are positional, as the live picture resolves them: the station's 1-based
// row in MainTable, the unit's 1-based row among its station's FtuTable rows
// (table order), and the point's OffIndex. Names reach the datasets as bound
// values, never pasted into filter text.

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QComboBox;
class QTableView;

namespace scada {

class DataTable;
class TDataModule1;

class PointSelection : public QObject {
    Q_OBJECT
public:
    // points and grid may be null (the unit editor has no grid). The
    // datasets this selection opens are closed again when it is destroyed.
    PointSelection(TDataModule1 &data, QComboBox *stations, QComboBox *units, DataTable *points, QTableView *grid,
                   QObject *parent = nullptr);
    ~PointSelection() override;

    // Fills the station list and preselects from the numbers: a number 0 or
    // beyond its list selects nothing. The numbers themselves stay until the
    // engineer picks. With firstRowFallback the grid stands on its first row
    // when no row carries the point number.
    void show(int station, int unit, int point, bool firstRowFallback = false);

    // The grid's columns (field names) and their titles.
    void setGridFields(const QStringList &fields, const QStringList &titles);

    // Fills the station list with nothing selected; the numbers stay.
    void showUnselected(int station, int unit, int point)
    {
        show(0, 0, 0), this->station = station, this->unit = unit, this->point = point;
    }

    int station = 1, unit = 1, point = 1;

    QString stationName() const;
    QString unitName() const;
    // The OffIndex of the row the grid stands on, 0 when none.
    int currentOffIndex() const;
    QVariantMap currentRow() const;

    // The engineer's choices (also reachable from the widgets' signals).
    void chooseStation(int index);
    void chooseUnit(int index);
    void clickRow(int row);

signals:
    void unitChosen();
    void rowClicked(const QVariantMap &row);

private:
    void fillUnits(const QString &station);
    void filterPoints();

    TDataModule1 &m_data;
    QComboBox *m_stations;
    QComboBox *m_units;
    DataTable *m_points;
    QTableView *m_grid;
    QStringList m_stationNames;
    QStringList m_unitNames;
    QStringList m_fields, m_titles;
};

// The rows of table that pass filter, in table order (opens and closes it).
QList<QVariantMap> FilteredRows(DataTable &table, const QVariantMap &filter);

} // namespace scada
