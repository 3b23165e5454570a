#pragma once
// The configuration of the station, its field units and their points, as
// the engineering dialogs and `scadactl config` change it. Every change runs
// in one transaction over whole tables (never through a shared dataset's
// filter), with bound values: on an error nothing changes and the error
// (EDBEngineError, EConvertError) reaches the caller. A change that is
// refused by a rule (a taken name, an empty name, ...) throws ConfigRefusal
// with the operator's message and the field to focus.
//
// The block file Blocks.inf holds one list per unit of the station, by
// position: adding a unit appends an empty list at its position, deleting a
// unit removes its list so that later units keep theirs, deleting the
// station empties the file.

#include "common/Errors.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace scada {

class Database;

// Messages and captions built from the unit word ("QEL").
struct ConfigTexts {
    explicit ConfigTexts(const QString &unitWord = QStringLiteral("QEL"));
    QString unitWord;
    QString deleteUnit;    // "Delete this %s?"
    QString unitExists;    // "This %s is exist ,Please input another !"
    QString addressExists; // "This %s Address is exist ,Please input another !"
    QString nameEmpty;     // "%s Name is Empty,Please input it !"
    QString chooseStation; // "Please Choose Station!"
    // "Pictures bound by position to this or a later %s: "
    QString picturesBound;

    static QString stationExists() { return QStringLiteral("This Station existed,Please iuput again !"); }
    static QString stationEmpty() { return QStringLiteral("Station name is empty,Please input !"); }
    static QString otherStation() { return QStringLiteral("An other station existed,You must delete it!"); }
    static QString deleteStation() { return QStringLiteral("Delete this station?"); }
    static QString pointExists() { return QStringLiteral("This Point is exist,Please input another !"); }
    static QString saveFailed() { return QStringLiteral("Failed to save data !"); }
};

// A change refused by a rule; message is the operator's text, field names
// the input to focus ("name", "address", "highLimit", ...).
class ConfigRefusal : public ScadaError {
public:
    ConfigRefusal(const QString &message, const QString &field) : ScadaError(message), m_field(field) {}
    const QString &field() const { return m_field; }
    const char *className() const override { return "ConfigRefusal"; }

private:
    QString m_field;
};

// The partner row of a point (same Index in the other table) could not be
// written; the whole save was undone.
class PartnerWriteError : public EDBEngineError {
public:
    using EDBEngineError::EDBEngineError;
    const char *className() const override { return "EDBEngineError"; }
};

// Lengths the editors accept.
inline constexpr int kStationNameMax = 16;
inline constexpr int kUnitNameMax = 12;
inline constexpr int kPointNameMax = 20;
inline constexpr int kAnalogPropertyMax = 8;
inline constexpr int kPasswordMax = 10;
// Unit addresses travel in one frame byte; 0xFF addresses every unit.
inline constexpr int kUnitAddressMax = 254;

struct StationFields {
    QString name;
    int portNumber = 1; // n of "COMn"; CommNo is stored as n - 1
    int saveTime = 300;
    bool useModem = false;
    bool allTime = false;     // "All time" (modem) checked
    int delayTime = 20;       // modem "Delay time", s
    bool customCycle = false; // "Custom  Cyc Time" checked
    int cycleTime = 400;      // "Cyc Time ", ms
};

struct UnitFields {
    QString station;
    QString name;
    int type = 0; // 0: 10 channels, 1: 20 channels
    QString describe;
    int mark = 1;
    int address = 0;
    int protocolType = 0;
    bool enabled = true;
    QString phone;
    QString password = QStringLiteral("4826");
};

struct AnalogFields {
    QString point;
    QString property;
    QString unit;
    QString lowLimit;  // decimal text
    QString highLimit; // whole number 0..99999
    QString quotiety;  // decimal text
    QString quotietyA;
    QString quotietyB;
    // The channel's kind after the save: analog (false keeps it digital;
    // only the names and settings are written).
    bool analog = true;
};

struct DigitalFields {
    QString point;
    QString meaning;
    bool alarmEnabled = true;
    bool controlEnabled = true;
    bool soundEnabled = true;
    int alarmKind = 0;
    int touchKind = 0;
    int alarmLevel = 0;
    int soundOn = 0;
    int soundOff = 0;
    int saveDays = 30;
    quint32 normalColor = 65280;
    quint32 alarmColor = 255;
    // The channel's kind after the save: digital (false keeps it analog).
    bool digital = true;
};

// Stored password: trimmed, "0" prefixed up to 4 characters.
QString StoredPassword(const QString &typed);
// The quotiety text that "High Limit:" gives: the first 4 characters of the
// limit divided by 10 in decimal; nullopt when the text is not a whole
// number 1..99999 (the quotiety then stays as it is).
std::optional<QString> QuotietyFromHighLimit(const QString &highLimit);
// A whole number 0..99999 for "High Limit:".
bool ValidHighLimit(const QString &text);
// Decimal text of a real in its shortest round-trip form (2.0 gives "2").
QString RealText(double v);
// Text to a number; EConvertError "'<text>' is not a valid floating point value".
double ParseReal(const QString &text);

class ConfigStore {
public:
    ConfigStore(Database &db, const QString &programDir, const ConfigTexts &texts = ConfigTexts());

    const ConfigTexts &texts() const { return m_texts; }

    // --- stations ---------------------------------------------------------
    QStringList stationNames() const;
    // Case- and blank-insensitive.
    bool stationExists(const QString &name) const;
    // Refuses a second station (otherStation).
    void checkCanAddStation() const;
    // add: a new row (name checks, a second station refused); otherwise the
    // row of `original` is changed (the name stays).
    void saveStation(const StationFields &f, bool add, const QString &original = {});
    // Deletes the station's point and unit rows (exact name) and its row;
    // empties Blocks.inf.
    void deleteStation(const QString &name);

    // --- units ------------------------------------------------------------
    // Any station; case- and blank-insensitive.
    bool unitNameExists(const QString &name) const;
    // Another unit (other than `except`, exact name) whose address has the
    // same low byte.
    bool unitAddressExists(int address, const QString &except = {}) const;
    // The checks of a save in their order; throws ConfigRefusal.
    void checkUnit(const UnitFields &f, bool add, const QString &original = {}) const;
    // Appends the unit row and its point rows (what the unit dialog's
    // "OK" does); the block file gets an empty list at the unit's position.
    void addUnit(const UnitFields &f);
    // Changes the unit row of `original` (its name and type stay).
    void modifyUnit(const QString &original, const UnitFields &f);
    // The program folder's pictures (file names, name order) with an object
    // bound to the unit `name` or a later unit of its station.
    QStringList picturesBoundFrom(const QString &name) const;
    // The warning text for deleting `name`, empty when no picture is bound.
    QString pictureWarning(const QString &name) const;
    // Deletes the point rows (exact name), renumbers Index in the three
    // point tables, deletes the unit row; removes its Blocks.inf list.
    void deleteUnit(const QString &name);

    // --- points -----------------------------------------------------------
    // Another point (Index other than `index`) of the same station and unit
    // in `table` ("YcTable"/"YxTable") with this name, case- and
    // blank-insensitive.
    bool pointNameTaken(const QString &table, const QString &station, const QString &unit, const QString &name,
                        int index) const;
    // Saves the analog row with this Index and marks its digital partner
    // (PartnerWriteError when the partner cannot be written; nothing changes).
    void saveAnalogPoint(int index, const AnalogFields &f);
    void saveDigitalPoint(int index, const DigitalFields &f);

    // Unit position of `name` among the first station's units, or -1.
    int unitPosition(const QString &name) const;

private:
    QVariantMap rowByIndex(const QString &table, int index) const;

    Database &m_db;
    QString m_programDir;
    ConfigTexts m_texts;
};

} // namespace scada
