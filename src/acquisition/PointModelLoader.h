#pragma once
// Building the point model from the configuration tables and the block file.
// Pure functions of the database and the program folder: the runtime loads
// its model through them, and the configuration dialogs, which write the same
// tables, can show what the station will load.

#include "acquisition/PointModel.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace scada {

class Database;

// The first station of MainTable with its units (at most kMaxUnits, in the
// station's FtuTable order; the names of the rest go to leftOut), their
// analog, digital and pulse points walked by position, the variables and the
// block file. No station: an empty model. A block file that cannot be read
// leaves every unit without its block list: the reason, naming the file, goes
// to blocksProblem (without it, the error is thrown).
PointModel LoadPointModelFrom(const Database &db, const QString &programDir, QStringList *leftOut = nullptr,
                              QString *blocksProblem = nullptr);

// The point tables, walked strictly by position: per unit as many rows as it
// has channels (five for pulses), one after the other; when a table ends the
// remaining records repeat its last row.
void LoadAnalogPoints(const Database &db, PointModel &model);
void LoadDigitalPoints(const Database &db, PointModel &model);
void LoadPulsePoints(const Database &db, PointModel &model);
void LoadVariables(const Database &db, PointModel &model);

// Blocks.inf beside the program.
QString BlocksFilePath(const QString &programDir);
// The block lists of the file; a missing file gives `units` empty lists.
// Throws EInOutError when the file cannot be read.
std::vector<TBlocks> LoadBlocksFile(const QString &programDir, size_t units);
// Throws EFCreateError when the file cannot be written.
void SaveBlocksFile(const QString &programDir, const std::vector<TBlocks> &blocks);

} // namespace scada
