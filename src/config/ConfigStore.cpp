/*
 * Edits a plant's configuration tables: the station row in MainTable, its units in FtuTable, and
 * their analog, digital and pulse points in YcTable, YxTable and YmTable. Each edit first
 * validates and converts its input, throwing ConfigRefusal (with the field to focus) or
 * EConvertError, and then writes inside one Transaction. Unit changes of the first station also
 * keep the blocks file in step, with one block list per unit position; the file is read before the
 * database changes and rewritten after the commit. Point saves copy the name and kind to the row
 * of the same Index in the partner table.
 */
#include "config/ConfigStore.h"

#include "acquisition/PointModelLoader.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureObjects.h"
#include "store/Database.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

namespace scada {

namespace {

const QString kMain = QStringLiteral("MainTable");
const QString kFtu = QStringLiteral("FtuTable");
const QString kYc = QStringLiteral("YcTable");
const QString kYx = QStringLiteral("YxTable");
const QString kYm = QStringLiteral("YmTable");

QString folded(const QString &s)
{
    // Names compare case-insensitively and without surrounding spaces, so " Station A" and
    // "station a" count as the same.
    return s.trimmed().toLower();
}

// Index 1, 2, 3 ... in table order.
void renumber(Database &db, const QString &table)
{
    // Sets Index to the row's rank by rowid, so rows with rowids 2, 5 and 9 get Index 1, 2 and 3;
    // it runs after each removal so the indexes are 1 to n again.
    const QString t = QuoteIdentifier(table);
    db.exec(
        QStringLiteral("UPDATE %1 SET \"Index\" = (SELECT COUNT(*) FROM %1 AS t2 WHERE t2.rowid <= %1.rowid)").arg(t));
}

int wholeNumber(const QString &text, const QString &what)
{
    bool ok = false;
    // Surrounding whitespace is allowed; any other text that toInt rejects throws EConvertError
    // naming the text and what was expected.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, what));
    return v;
}

// Object kinds that show or control a point of the unit they are bound to.
bool boundToUnit(const TfrView &o)
{
    // A memo counts only in lamp mode (LampMode 1); the other listed kinds always count, and any
    // kind not listed never does.
    switch (o.TypeCode) {
    case gtMemo:
        return static_cast<const TfrMemoView &>(o).LampMode == 1;
    case gtYx:
    case gtYm:
    case gtFtu:
    case gtIoComp:
    case gtRunChart:
    case gtGif:
        return true;
    default:
        return false;
    }
}

} // namespace

ConfigTexts::ConfigTexts(const QString &word)
    : unitWord(word), deleteUnit(QStringLiteral("Delete this %1?").arg(word)),
      unitExists(QStringLiteral("This %1 is exist ,Please input another !").arg(word)),
      addressExists(QStringLiteral("This %1 Address is exist ,Please input another !").arg(word)),
      nameEmpty(QStringLiteral("%1 Name is Empty,Please input it !").arg(word)),
      chooseStation(QStringLiteral("Please Choose Station!")),
      picturesBound(QStringLiteral("Pictures bound by position to this or a later %1: ").arg(word))
{
}

QString StoredPassword(const QString &typed)
{
    // Cuts the text to kPasswordMax characters and trims it, then pads on the left with '0' to at
    // least four characters: "7" is stored as "0007" and an empty entry as "0000".
    QString p = typed.left(kPasswordMax).trimmed();
    while (p.size() < 4)
        p.prepend(QLatin1Char('0'));
    return p;
}

namespace {

// The unit's fields that "Add" and "Modify" write alike; the counts stay 0.
QVariantMap UnitRow(const UnitFields &f)
{
    return {{QStringLiteral("Describe"), f.describe},
            {QStringLiteral("Mark"), f.mark},
            {QStringLiteral("FtuAddress"), f.address},
            {QStringLiteral("ProtocolType"), f.protocolType},
            {QStringLiteral("YcNum"), 0},
            {QStringLiteral("YxNum"), 0},
            {QStringLiteral("DdNum"), 0},
            {QStringLiteral("Enabled"), f.enabled},
            {QStringLiteral("PhoneCode"), f.phone},
            {QStringLiteral("PassWord"), StoredPassword(f.password)}};
}

} // namespace

bool ValidHighLimit(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 5)
        return false;
    // Accepts one to five ASCII digits after trimming, so 0 to 99999; a sign, a decimal point or a
    // non-ASCII digit that isDigit would pass is refused.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

std::optional<QString> QuotietyFromHighLimit(const QString &highLimit)
{
    if (!ValidHighLimit(highLimit))
        return std::nullopt;
    const int v = highLimit.trimmed().toInt();
    if (v <= 0)
        return std::nullopt;
    // The coefficient is the limit divided by ten, printed shortest and cut to four characters:
    // "50" gives "5", "3" gives "0.3", and "12345" gives 1234.5 cut to "1234"; "0" gives nothing.
    return RealText(v / 10.0).left(4);
}

QString RealText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

double ParseReal(const QString &text)
{
    bool ok = false;
    // The C locale fixes '.' as the decimal point, so "1.5" parses and "1,5" throws whatever the
    // system locale is.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

ConfigStore::ConfigStore(Database &db, const QString &programDir, const ConfigTexts &texts)
    : m_db(db), m_programDir(programDir), m_texts(texts)
{
}

// ------------------------------------------------------------------ stations --

QStringList ConfigStore::stationNames() const
{
    QStringList names;
    for (const QVariantMap &r : m_db.rows(kMain))
        names << r.value(QStringLiteral("Station")).toString();
    return names;
}

bool ConfigStore::stationExists(const QString &name) const
{
    const QString want = folded(name);
    for (const QString &s : stationNames())
        if (folded(s) == want)
            return true;
    return false;
}

void ConfigStore::checkCanAddStation() const
{
    // Only one station is allowed: adding fails as soon as MainTable has any row.
    if (m_db.recordCount(kMain) > 0)
        throw ConfigRefusal(ConfigTexts::otherStation(), QString());
}

void ConfigStore::saveStation(const StationFields &f, bool add, const QString &original)
{
    // The name is cut to kStationNameMax before it is checked, so two names that differ only past
    // that length count as the same.
    const QString name = f.name.left(kStationNameMax);
    if (add) {
        if (name.trimmed().isEmpty())
            throw ConfigRefusal(ConfigTexts::stationEmpty(), QStringLiteral("name"));
        if (stationExists(name))
            throw ConfigRefusal(ConfigTexts::stationExists(), QStringLiteral("name"));
        checkCanAddStation();
    }
    QVariantMap v;
    // The port is kept twice, zero-based in CommNo and as a device name: port 3 gives CommNo 2 and
    // "COM3".
    v[QStringLiteral("CommNo")] = f.portNumber - 1;
    v[QStringLiteral("QuDong")] = QStringLiteral("COM%1").arg(f.portNumber);
    v[QStringLiteral("SaveTime")] = f.saveTime;
    v[QStringLiteral("UseModem")] = f.useModem;
    // Type and Voltage hold different settings per mode: with a modem, the all-time flag and the
    // delay; without one, the custom-cycle flag and the cycle time.
    if (f.useModem) {
        v[QStringLiteral("Type")] = f.allTime ? 1 : 0;
        v[QStringLiteral("Voltage")] = f.delayTime;
    } else {
        v[QStringLiteral("Type")] = f.customCycle ? 1 : 0;
        v[QStringLiteral("Voltage")] = f.cycleTime;
    }
    Transaction tx(m_db);
    if (add) {
        v[QStringLiteral("Station")] = name;
        m_db.insert(kMain, v);
    } else {
        // A modify never renames: the row is found by its original name, and Station is not among
        // the written values.
        m_db.update(kMain, v, QStringLiteral("Station = ?"), {original});
    }
    tx.commit();
}

void ConfigStore::deleteStation(const QString &name)
{
    {
        Transaction tx(m_db);
        // Points go first, each table renumbered after its removal, then the units and finally the
        // station row, all in one transaction.
        for (const QString &t : {kYc, kYx, kYm}) {
            m_db.remove(t, QStringLiteral("Station = ?"), {name});
            renumber(m_db, t);
        }
        m_db.remove(kFtu, QStringLiteral("Station = ?"), {name});
        m_db.remove(kMain, QStringLiteral("Station = ?"), {name});
        tx.commit();
    }
    SaveBlocksFile(m_programDir, {});
}

// --------------------------------------------------------------------- units --

bool ConfigStore::unitNameExists(const QString &name) const
{
    const QString want = folded(name);
    for (const QVariantMap &r : m_db.rows(kFtu))
        if (folded(r.value(QStringLiteral("FtuName")).toString()) == want)
            return true;
    return false;
}

bool ConfigStore::unitAddressExists(int address, const QString &except) const
{
    for (const QVariantMap &r : m_db.rows(kFtu)) {
        if (!except.isNull() && r.value(QStringLiteral("FtuName")).toString() == except)
            continue;
        // Addresses compare on their low eight bits, so 257 and 1 count as the same. The row named
        // except is skipped so a modified unit does not clash with itself; a null except skips
        // none.
        if ((r.value(QStringLiteral("FtuAddress")).toInt() & 0xFF) == (address & 0xFF))
            return true;
    }
    return false;
}

void ConfigStore::checkUnit(const UnitFields &f, bool add, const QString &original) const
{
    const QString name = f.name.left(kUnitNameMax);
    if (add) {
        if (f.station.isEmpty())
            throw ConfigRefusal(m_texts.chooseStation, QStringLiteral("station"));
        if (name.trimmed().isEmpty())
            throw ConfigRefusal(m_texts.nameEmpty, QStringLiteral("name"));
        if (unitNameExists(name))
            throw ConfigRefusal(m_texts.unitExists, QStringLiteral("name"));
    }
    // The address range and uniqueness are checked on modify as well, leaving out the unit's own
    // row by its original name.
    if (f.address < 0 || f.address > kUnitAddressMax)
        throw ConfigRefusal(QStringLiteral("%1 Address must be 0 to %2").arg(m_texts.unitWord).arg(kUnitAddressMax),
                            QStringLiteral("address"));
    if (unitAddressExists(f.address, add ? QString() : original))
        throw ConfigRefusal(m_texts.addressExists, QStringLiteral("address"));
}

int ConfigStore::unitPosition(const QString &name) const
{
    // Positions count only units of the first station in MainTable, in row order; -1 means no
    // station, a unit of another station, or a position at or past kMaxUnits.
    const QList<QVariantMap> stations = m_db.rows(kMain);
    if (stations.isEmpty())
        return -1;
    const QString first = stations.front().value(QStringLiteral("Station")).toString();
    const QList<QVariantMap> units = m_db.rows(kFtu, QStringLiteral("Station = ?"), {first});
    for (int i = 0; i < units.size(); ++i)
        if (units[i].value(QStringLiteral("FtuName")).toString() == name)
            return i < kMaxUnits ? i : -1;
    return -1;
}

namespace {
// The block lists a unit change rewrites. A damaged file is not rewritten
// (its lists would be lost): the change is refused, naming the file.
std::vector<TBlocks> blocksForChange(const QString &programDir, size_t units, const QString &change)
{
    // Any ScadaError from reading becomes a ConfigRefusal on the FtuName field, so the caller
    // refuses the change before the database is touched.
    try {
        return LoadBlocksFile(programDir, units);
    } catch (const ScadaError &e) {
        throw ConfigRefusal(QStringLiteral("%1 cannot be read (%2): the unit is not %3 and the file is left as it "
                                           "is. Restore the file or move it away, then try again.")
                                .arg(QDir::toNativeSeparators(BlocksFilePath(programDir)), e.message(), change),
                            QStringLiteral("FtuName"));
    }
}
} // namespace

void ConfigStore::addUnit(const UnitFields &f)
{
    // Validation and reading the blocks file both happen before the transaction, so a refusal
    // leaves the tables and the file unchanged.
    checkUnit(f, true);
    const QString name = f.name.left(kUnitNameMax);
    // the block lists of the first station's units, one per unit
    const QList<QVariantMap> stations = m_db.rows(kMain);
    // Only units of the first station have block lists; adding a unit to any other station leaves
    // the file alone.
    const bool firstStation =
        !stations.isEmpty() && stations.front().value(QStringLiteral("Station")).toString() == f.station;
    std::vector<TBlocks> blocks;
    size_t unitsBefore = 0;
    if (firstStation) {
        unitsBefore = size_t(m_db.rows(kFtu, QStringLiteral("Station = ?"), {f.station}).size());
        blocks = blocksForChange(m_programDir, unitsBefore, QStringLiteral("added"));
    }
    {
        Transaction tx(m_db);
        QVariantMap u = UnitRow(f);
        u[QStringLiteral("Station")] = f.station;
        u[QStringLiteral("FtuName")] = name;
        u[QStringLiteral("FtuType")] = f.type;
        m_db.insert(kFtu, u);

        // Type 1 units get 20 analog and 20 digital points, other types 10 of each; every unit
        // gets 5 pulse points.
        const int channels = f.type == 1 ? 20 : 10;
        // New rows continue the table-wide Index from the row count, while OffIndex numbers them
        // within the unit: with 30 rows in YcTable, a type 1 unit gets Index 31 to 50 and OffIndex
        // 1 to 20.
        const qint64 ycBase = m_db.recordCount(kYc);
        for (int k = 1; k <= channels; ++k) {
            QVariantMap r;
            r[QStringLiteral("Index")] = ycBase + k;
            r[QStringLiteral("OffIndex")] = k;
            r[QStringLiteral("Station")] = f.station;
            r[QStringLiteral("FtuName")] = name;
            r[QStringLiteral("Quotiety")] = 2.0;
            r[QStringLiteral("Quotiety_A")] = 1.0;
            r[QStringLiteral("Quotiety_B")] = 0.0;
            r[QStringLiteral("AlarmLowLimit")] = 0.0;
            r[QStringLiteral("AlarmUpLimit")] = 200.0;
            r[QStringLiteral("HeGeUpLimit")] = 1000.0;
            r[QStringLiteral("Point")] = QStringLiteral("Analog%1").arg(k);
            r[QStringLiteral("Calculate")] = false;
            r[QStringLiteral("YxYcFlag")] = QStringLiteral("Yx");
            m_db.insert(kYc, r);
        }
        const qint64 yxBase = m_db.recordCount(kYx);
        for (int k = 1; k <= channels; ++k) {
            QVariantMap r;
            r[QStringLiteral("Index")] = yxBase + k;
            r[QStringLiteral("OffIndex")] = k;
            r[QStringLiteral("Station")] = f.station;
            r[QStringLiteral("FtuName")] = name;
            r[QStringLiteral("Point")] = QStringLiteral("Digital%1").arg(k);
            // In the 0x00BBGGRR layout, 255 is red and 65280 is lime.
            r[QStringLiteral("AlarmColor")] = 255;
            r[QStringLiteral("NormalColor")] = 65280;
            r[QStringLiteral("TouchKind")] = 0;
            r[QStringLiteral("SoundOnAddress")] = 0;
            r[QStringLiteral("SoundOffAddress")] = 0;
            r[QStringLiteral("AlarmLevel")] = 0;
            r[QStringLiteral("AlarmEnabled")] = true;
            r[QStringLiteral("SoundEnabled")] = true;
            r[QStringLiteral("ControlEnabled")] = true;
            r[QStringLiteral("SaveDays")] = 30;
            r[QStringLiteral("YxYcFlag")] = QStringLiteral("Yx");
            m_db.insert(kYx, r);
        }
        const qint64 ymBase = m_db.recordCount(kYm);
        for (int k = 1; k <= 5; ++k) {
            QVariantMap r;
            r[QStringLiteral("Index")] = ymBase + k;
            r[QStringLiteral("OffIndex")] = k;
            r[QStringLiteral("Station")] = f.station;
            r[QStringLiteral("FtuName")] = name;
            r[QStringLiteral("Point")] = QStringLiteral("Pulse%1").arg(k);
            r[QStringLiteral("Quotiety")] = 1.0;
            m_db.insert(kYm, r);
        }
        tx.commit();
    }
    // The lists are trimmed to the units that existed before, and an empty list is appended for
    // the new last unit; at kMaxUnits or more units no list is added.
    if (firstStation && unitsBefore < size_t(kMaxUnits)) {
        blocks.resize(unitsBefore);
        blocks.emplace_back();
        SaveBlocksFile(m_programDir, blocks);
    }
}

void ConfigStore::modifyUnit(const QString &original, const UnitFields &f)
{
    // Only the address range and uniqueness are checked; the name, station and type are not
    // rewritten, since UnitRow carries none of them.
    checkUnit(f, false, original);
    const QVariantMap u = UnitRow(f);
    Transaction tx(m_db);
    m_db.update(kFtu, u, QStringLiteral("FtuName = ?"), {original});
    tx.commit();
}

QStringList ConfigStore::picturesBoundFrom(const QString &name) const
{
    const int pos = unitPosition(name);
    QStringList hits;
    if (pos < 0)
        return hits;
    QDir dir(m_programDir);
    QStringList files;
    // Picture files are those ending in .pic in any case, read in sorted name order so the warning
    // lists them the same way each time.
    for (const QString &f : dir.entryList(QDir::Files, QDir::Name))
        if (f.endsWith(QLatin1String(".pic"), Qt::CaseInsensitive))
            files << f;
    std::sort(files.begin(), files.end());
    for (const QString &f : files) {
        try {
            QStringList errors;
            const PictureDocument doc = ReadPictureFile(dir.filePath(f), &errors);
            for (const auto &o : doc.Objects) {
                // BindUnit is one-based, so with pos 2 an object of station 1 bound to unit 3 or
                // later hits, these being the units a deletion at pos removes or shifts; one hit
                // per file is enough.
                if (o && o->BindStation == 1 && int(o->BindUnit) - 1 >= pos && boundToUnit(*o)) {
                    hits << f;
                    break;
                }
            }
        } catch (const ScadaError &) {
            // a picture that cannot be read binds nothing the station shows
        }
    }
    return hits;
}

QString ConfigStore::pictureWarning(const QString &name) const
{
    const QStringList hits = picturesBoundFrom(name);
    return hits.isEmpty() ? QString() : m_texts.picturesBound + hits.join(QStringLiteral(", "));
}

void ConfigStore::deleteUnit(const QString &name)
{
    const int pos = unitPosition(name);
    std::vector<TBlocks> blocks;
    size_t unitCount = 0;
    if (pos >= 0) {
        // pos >= 0 means a station exists, so front() has a row; the count is capped at kMaxUnits,
        // as in unitPosition.
        const QString first = m_db.rows(kMain).front().value(QStringLiteral("Station")).toString();
        unitCount =
            std::min<size_t>(size_t(m_db.rows(kFtu, QStringLiteral("Station = ?"), {first}).size()), size_t(kMaxUnits));
        blocks = blocksForChange(m_programDir, unitCount, QStringLiteral("deleted"));
    }
    {
        Transaction tx(m_db);
        for (const QString &t : {kYc, kYx, kYm}) {
            // Rows are removed by unit name alone, across stations; unitNameExists keeps unit
            // names unique over the whole of FtuTable on add.
            m_db.remove(t, QStringLiteral("FtuName = ?"), {name});
            renumber(m_db, t);
        }
        m_db.remove(kFtu, QStringLiteral("FtuName = ?"), {name});
        tx.commit();
    }
    if (pos >= 0) {
        blocks.resize(unitCount);
        // Erasing the deleted unit's list moves each later unit's list down one position, in step
        // with the units' new positions.
        blocks.erase(blocks.begin() + pos);
        SaveBlocksFile(m_programDir, blocks);
    }
}

// -------------------------------------------------------------------- points --

bool ConfigStore::pointNameTaken(const QString &table, const QString &station, const QString &unit, const QString &name,
                                 int index) const
{
    const QString want = folded(name);
    // Two points clash when their names match after trimming and case folding within the same
    // station and unit; the row with this Index is the point itself and is skipped.
    for (const QVariantMap &r : m_db.rows(table, QStringLiteral("Station = ? AND FtuName = ?"), {station, unit}))
        if (folded(r.value(QStringLiteral("Point")).toString()) == want &&
            r.value(QStringLiteral("Index")).toInt() != index)
            return true;
    return false;
}

QVariantMap ConfigStore::rowByIndex(const QString &table, int index) const
{
    // No row with this Index gives an empty map, whose Station and FtuName then read as empty
    // strings.
    const QList<QVariantMap> rows = m_db.rows(table, QStringLiteral("\"Index\" = ?"), {index});
    return rows.isEmpty() ? QVariantMap() : rows.front();
}

void ConfigStore::saveAnalogPoint(int index, const AnalogFields &f)
{
    const QVariantMap row = rowByIndex(kYc, index);
    const QString point = f.point.left(kPointNameMax);
    if (pointNameTaken(kYc, row.value(QStringLiteral("Station")).toString(),
                       row.value(QStringLiteral("FtuName")).toString(), point, index))
        throw ConfigRefusal(ConfigTexts::pointExists(), QStringLiteral("name"));
    // every conversion before anything is written
    const double low = ParseReal(f.lowLimit);
    // ValidHighLimit runs first, so only 0 to 99999 reaches wholeNumber; the value is stored as a
    // double.
    if (!ValidHighLimit(f.highLimit))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value (0 ~ 99999)").arg(f.highLimit));
    const int high = wholeNumber(f.highLimit, QStringLiteral("integer value"));
    const double q = ParseReal(f.quotiety);
    const double qa = ParseReal(f.quotietyA);
    const double qb = ParseReal(f.quotietyB);
    const QString property = f.property.left(kAnalogPropertyMax);

    Transaction tx(m_db);
    QVariantMap v;
    v[QStringLiteral("Point")] = point;
    v[QStringLiteral("Property")] = property;
    v[QStringLiteral("Unit")] = f.unit.left(8);
    v[QStringLiteral("AlarmLowLimit")] = low;
    v[QStringLiteral("AlarmUpLimit")] = double(high);
    v[QStringLiteral("Quotiety")] = q;
    v[QStringLiteral("Quotiety_A")] = qa;
    v[QStringLiteral("Quotiety_B")] = qb;
    // When analog is true the point is marked "Yc", otherwise "Yx"; the same flag goes to both
    // tables.
    const QString kind = f.analog ? QStringLiteral("Yc") : QStringLiteral("Yx");
    v[QStringLiteral("YxYcFlag")] = kind;
    m_db.update(kYc, v, QStringLiteral("\"Index\" = ?"), {index});
    try {
        QVariantMap p;
        p[QStringLiteral("Point")] = point;
        p[QStringLiteral("Property")] = property;
        p[QStringLiteral("YxYcFlag")] = kind;
        // The YxTable row with the same Index gets the same name, property and kind. A failure
        // there is rethrown as PartnerWriteError, and the transaction is left uncommitted.
        m_db.update(kYx, p, QStringLiteral("\"Index\" = ?"), {index});
    } catch (const ScadaError &e) {
        throw PartnerWriteError(e.message());
    }
    tx.commit();
}

void ConfigStore::saveDigitalPoint(int index, const DigitalFields &f)
{
    const QVariantMap row = rowByIndex(kYx, index);
    const QString point = f.point.left(kPointNameMax);
    if (pointNameTaken(kYx, row.value(QStringLiteral("Station")).toString(),
                       row.value(QStringLiteral("FtuName")).toString(), point, index))
        throw ConfigRefusal(ConfigTexts::pointExists(), QStringLiteral("name"));
    Transaction tx(m_db);
    QVariantMap v;
    v[QStringLiteral("Point")] = point;
    v[QStringLiteral("AlarmLevel")] = f.alarmLevel;
    v[QStringLiteral("AlarmEnabled")] = f.alarmEnabled;
    v[QStringLiteral("SoundEnabled")] = f.soundEnabled;
    v[QStringLiteral("ControlEnabled")] = f.controlEnabled;
    v[QStringLiteral("AlarmMeaning")] = f.meaning;
    v[QStringLiteral("NormalColor")] = qint32(f.normalColor);
    v[QStringLiteral("AlarmColor")] = qint32(f.alarmColor);
    v[QStringLiteral("AlarmKind")] = f.alarmKind;
    v[QStringLiteral("TouchKind")] = f.touchKind;
    v[QStringLiteral("SoundOnAddress")] = f.soundOn;
    v[QStringLiteral("SoundOffAddress")] = f.soundOff;
    v[QStringLiteral("SaveDays")] = f.saveDays;
    // When digital is true the point is marked "Yx", otherwise "Yc". Only the name and this flag
    // are copied to the YcTable row with the same Index, and a failure there is handled the same
    // way as in saveAnalogPoint.
    const QString kind = f.digital ? QStringLiteral("Yx") : QStringLiteral("Yc");
    v[QStringLiteral("YxYcFlag")] = kind;
    m_db.update(kYx, v, QStringLiteral("\"Index\" = ?"), {index});
    try {
        QVariantMap p;
        p[QStringLiteral("Point")] = point;
        p[QStringLiteral("YxYcFlag")] = kind;
        m_db.update(kYc, p, QStringLiteral("\"Index\" = ?"), {index});
    } catch (const ScadaError &e) {
        throw PartnerWriteError(e.message());
    }
    tx.commit();
}

} // namespace scada
