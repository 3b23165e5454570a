/*
 * Builds and reads the symbol library. A fixed table of ten categories, each with a symbol count
 * and a file-name word, drives both the file paths and the generator. DrawSymbol picks a drawing
 * routine by category index and renders symbol n onto a 100 by 100 metafile writer; each routine
 * varies details by remainders and quotients of n, so every number in a category differs.
 * WriteSymbolLibrary draws, encodes and writes every symbol, and LoadSymbolFile reads one back,
 * undoes the encoding and checks the metafile. EncodeSymbolFile and DecodeSymbolBytes must stay
 * inverses over the first ten bytes, or written files will not load.
 */
#include "config/SymbolLibrary.h"

#include "common/Colour.h"
#include "pictures/EmfPlayer.h"
#include "pictures/Graphic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtMath>

namespace scada {

const QList<SymbolCategory> &SymbolCategories()
{
    // The position in this list is the category index that DrawSymbol switches on (0 Valve through
    // 9 Transformer Substation), so reordering entries would pair file names with the wrong
    // drawing routine. The counts set how many files WriteSymbolLibrary writes: 180 in all.
    static const QList<SymbolCategory> list{
        {"Valve", 23, "FaMen"},
        {"Pipeline", 19, "GuanLu"},
        {"Fan", 6, "FenShan"},
        {"Electromotor", 16, "DianDongji"},
        {"Computer", 4, "JiSuanji"},
        {"Pump", 13, "Beng"},
        {"Element", 22, "DianZiYuanJian"},
        {"Jar", 45, "Guan"},
        {"Reactor", 10, "FanYinQi"},
        {"Transformer Substation", 22, "BianDianZhan"},
    };
    return list;
}

QString SymbolFilePath(const QString &programDir, const SymbolCategory &category, int n)
{
    // n is appended in decimal without padding, so Valve number 12 becomes WmfFiles/FaMen12.dat;
    // WriteSymbolLibrary must build the same names.
    return QDir(programDir).filePath(QStringLiteral("WmfFiles/%1%2.dat").arg(QLatin1String(category.word)).arg(n));
}

namespace {

constexpr uint32_t kBlack = 0x000000, kGrey = 0x808080, kSilver = 0xC0C0C0, kSteel = 0xB0A090, kBlue = 0xC06020,
                   kGreen = 0x40A040, kRed = 0x2020D0, kYellow = 0x20C0E0, kWater = 0xE0C080;

// A palette entry chosen by the number, so that neighbours differ.
uint32_t tint(int n)
{
    static const uint32_t colours[] = {kSilver, kSteel, kGreen, kBlue, kYellow, kRed, kWater, kGrey};
    // n % 8 cycles through the eight fills, so consecutive numbers differ, while numbers eight
    // apart share one (1 and 9 both get kSteel).
    return colours[n % 8];
}

// Vertices of a regular polygon around c with radius r, starting at angle turn in radians, rounded
// to whole pixels; with y growing downward they run clockwise on screen. Example: c (50,50), r 10,
// 3 sides gives (60,50), (45,59), (45,41).
QList<QPoint> regular(QPoint c, int r, int sides, double turn = 0)
{
    QList<QPoint> p;
    for (int i = 0; i < sides; ++i) {
        const double a = turn + 2 * M_PI * i / sides;
        p << QPoint(c.x() + int(std::lround(r * std::cos(a))), c.y() + int(std::lround(r * std::sin(a))));
    }
    return p;
}

// Pen and brush set on the writer apply to every later shape until changed. Odd n draws the
// vertical body, even n the horizontal one; n % 4 picks the top fitting, and n / 4 adds that many
// small squares along the bottom. Example: n 22 is horizontal, has a lever and 5 squares at x 10
// to 66.
void valve(Emf::Writer &w, int n)
{
    const bool vertical = n % 2;
    w.pen(kBlack, 2);
    w.brush(tint(n));
    if (!vertical) {
        w.polyline({{2, 60}, {22, 60}});
        w.polyline({{78, 60}, {98, 60}});
        w.polygon({{22, 44}, {50, 60}, {22, 76}});
        w.polygon({{78, 44}, {50, 60}, {78, 76}});
    } else {
        w.polyline({{50, 98}, {50, 82}});
        w.polygon({{34, 82}, {50, 60}, {66, 82}});
        w.polygon({{34, 38}, {50, 60}, {66, 38}});
        w.polyline({{50, 38}, {50, 30}});
    }
    w.polyline({{50, 60}, {50, 22}});
    switch (n % 4) {
    case 0:
        w.ellipse({34, 12, 32, 12}); // hand wheel
        break;
    case 1:
        w.rectangle({36, 8, 28, 16}); // actuator
        break;
    case 2:
        w.polyline({{30, 22}, {70, 22}}); // lever
        break;
    default:
        w.polygon({{38, 24}, {50, 6}, {62, 24}}); // diaphragm
        break;
    }
    for (int i = 0; i < n / 4; ++i)
        w.rectangle({10 + i * 14, 86, 8, 8});
}

void pipeline(Emf::Writer &w, int n)
{
    // t is half the pipe thickness: 8, 12 or 16 by n % 3. n % 5 picks straight, upright, elbow,
    // tee or cross, and n / 5 adds flange lines. Example: n 13 gives t 12, a tee and flanges at x
    // 20 and 40.
    const int t = 8 + (n % 3) * 4;
    w.pen(kBlack, 1);
    w.brush(tint(n));
    switch (n % 5) {
    case 0:
        w.rectangle({2, 50 - t, 96, 2 * t});
        break;
    case 1:
        w.rectangle({50 - t, 2, 2 * t, 96});
        break;
    case 2: // elbow
        w.polygon({{2, 50 - t}, {50 + t, 50 - t}, {50 + t, 98}, {50 - t, 98}, {50 - t, 50 + t}, {2, 50 + t}});
        break;
    case 3: // tee
        w.rectangle({2, 50 - t, 96, 2 * t});
        w.rectangle({50 - t, 50 + t, 2 * t, 48 - t});
        break;
    default: // cross
        w.rectangle({2, 50 - t, 96, 2 * t});
        w.rectangle({50 - t, 2, 2 * t, 96});
        break;
    }
    w.pen(kGrey, 1);
    for (int i = 0; i < n / 5; ++i)
        w.polyline({{20 + i * 20, 50 - t}, {20 + i * 20, 50 + t}}); // flanges
}

void fan(Emf::Writer &w, int n)
{
    w.pen(kBlack, 2);
    w.brush(kSilver);
    w.ellipse({6, 6, 88, 88});
    w.brush(tint(n + 2));
    // Numbers 0 to 5 give 2 to 7 blades. Each blade is a triangle from the hub through a point 18
    // out at the angle plus 0.6 rad to a tip 40 out, with the offsets truncated to int.
    const int blades = 2 + n;
    for (int i = 0; i < blades; ++i) {
        const double a = 2 * M_PI * i / blades;
        const QPoint tip(50 + int(40 * std::cos(a)), 50 + int(40 * std::sin(a)));
        const QPoint side(50 + int(18 * std::cos(a + 0.6)), 50 + int(18 * std::sin(a + 0.6)));
        w.polygon({{50, 50}, side, tip});
    }
    w.brush(kBlack);
    w.ellipse({44, 44, 12, 12});
}

void motor(Emf::Writer &w, int n)
{
    w.pen(kBlack, 2);
    w.brush(tint(n));
    // Body length runs 50 to 74 by n % 4, and the shaft fills the rest up to x 98: for len 74 the
    // shaft is 98 - 10 - 74 = 14 wide. Fin spacing is 6 + n % 3, and numbers from 8 up get a round
    // terminal box.
    const int len = 50 + (n % 4) * 8;
    w.rectangle({10, 30, len, 40});
    w.rectangle({10 + len, 44, 98 - 10 - len, 12}); // shaft
    w.pen(kGrey, 1);
    for (int x = 16; x < 10 + len; x += 6 + n % 3)
        w.polyline({{x, 30}, {x, 70}}); // fins
    w.pen(kBlack, 2);
    w.brush(kSilver);
    if (n >= 8)
        w.ellipse({16, 8, 22, 22}); // terminal box, round
    else
        w.rectangle({20, 16, 24, 14});
    w.polyline({{14, 70}, {8, 90}, {10 + len + 4, 90}, {10 + len, 70}}); // foot
}

void computer(Emf::Writer &w, int n)
{
    w.pen(kBlack, 2);
    w.brush(kSilver);
    w.rectangle({10, 8, 80, 56});
    // Odd n gets the blue screen; n 2 and 3 add a keyboard, and only n 3 adds a tower.
    w.brush(n % 2 ? kBlue : kGreen);
    w.rectangle({16, 14, 68, 44});
    w.brush(kSilver);
    w.polygon({{40, 64}, {60, 64}, {66, 76}, {34, 76}});
    if (n >= 2)
        w.rectangle({8, 82, 84, 12}); // keyboard
    if (n == 3)
        w.rectangle({92, 30, 6, 60}); // tower
}

void pump(Emf::Writer &w, int n)
{
    w.pen(kBlack, 2);
    w.brush(kGrey);
    w.polygon({{26, 92}, {74, 92}, {62, 70}, {38, 70}});
    w.brush(tint(n));
    // r is 24, 28 or 32 by n % 3. The upward outlet has height 50 - r, so it runs from the top
    // edge down to the casing. The inner polygon has 3 + n % 4 sides at half the radius.
    const int r = 24 + (n % 3) * 4;
    w.ellipse({50 - r, 50 - r, 2 * r, 2 * r});
    if (n % 2)
        w.rectangle({50, 50 - r, 46, 14}); // outlet to the right
    else
        w.rectangle({50 - 7, 2, 14, 50 - r}); // outlet up
    w.polygon(regular({50, 50}, r / 2, 3 + n % 4));
}

void element(Emf::Writer &w, int n)
{
    w.pen(kBlack, 2);
    // clNone leaves shapes as outlines; only the diode case sets a black fill. n % 6 picks the
    // part, and n / 6 dots in tint(n) follow below, e.g. n 21 is a lamp with 3 dots.
    w.brush(clNone);
    w.polyline({{2, 50}, {28, 50}});
    w.polyline({{72, 50}, {98, 50}});
    switch (n % 6) {
    case 0: { // resistor
        // The zigzag starts at the left lead, alternates between y 40 and 60 at x 32 to 67, and
        // ends at the right lead.
        QList<QPoint> z{{28, 50}};
        for (int i = 0; i < 6; ++i)
            z << QPoint(32 + i * 7, i % 2 ? 60 : 40);
        z << QPoint(72, 50);
        w.polyline(z);
        break;
    }
    case 1: // capacitor
        w.polyline({{28, 50}, {46, 50}});
        w.polyline({{46, 30}, {46, 70}});
        w.polyline({{54, 30}, {54, 70}});
        w.polyline({{54, 50}, {72, 50}});
        break;
    case 2: // diode
        w.brush(kBlack);
        w.polygon({{28, 34}, {60, 50}, {28, 66}});
        w.polyline({{60, 34}, {60, 66}});
        w.polyline({{60, 50}, {72, 50}});
        break;
    case 3: // lamp
        w.ellipse({30, 30, 40, 40});
        w.polyline({{36, 36}, {64, 64}});
        w.polyline({{64, 36}, {36, 64}});
        break;
    case 4: // coil
        for (int i = 0; i < 4; ++i)
            w.ellipse({28 + i * 11, 40, 12, 20});
        break;
    default: // fuse
        w.rectangle({28, 40, 44, 20});
        w.polyline({{28, 50}, {72, 50}});
        break;
    }
    w.brush(tint(n));
    for (int i = 0; i < n / 6; ++i)
        w.ellipse({4 + i * 10, 80, 6, 6});
}

void jar(Emf::Writer &w, int n)
{
    const int height = 40 + (n % 5) * 10;
    const int width = 34 + (n / 5 % 3) * 12;
    // The base always sits at y 96. Example: n 7 gives height 60, width 46, left 27, top 36, and a
    // liquid level of 36 + 10 + 40 * 1 / 3 = 59; the water rectangle is then 29 high. Because n %
    // 4 is 3, it also gets an inlet and an outlet.
    const int left = 50 - width / 2, top = 96 - height;
    w.pen(kBlack, 2);
    // The fill changes every 15 numbers, so the 45 jars form three colour groups; the third group
    // (n 30 to 44) has flat ends instead of domes.
    w.brush(tint(n / 15));
    w.rectangle({left, top + 6, width, height - 12});
    if ((n / 15) % 3 != 2) { // domed ends
        w.ellipse({left, top, width, 12});
        w.ellipse({left, 96 - 12, width, 12});
    }
    // the liquid level
    const int level = top + 10 + (height - 20) * (n % 3) / 3;
    w.brush(kWater);
    w.rectangle({left + 4, level, width - 8, 96 - 8 - level});
    if (n % 2)
        w.polyline({{50, top}, {50, top - 8}, {70, top - 8}}); // inlet
    if (n % 4 >= 2)
        w.polyline({{left + width, 90}, {98, 90}}); // outlet
}

void reactor(Emf::Writer &w, int n)
{
    w.pen(kBlack, 2);
    w.brush(tint(n));
    w.rectangle({24, 24, 52, 56});
    w.ellipse({24, 12, 52, 24});
    w.ellipse({24, 68, 52, 24});
    w.polyline({{50, 2}, {50, 70}}); // agitator shaft
    w.brush(kGrey);
    // n % 3 + 1 paddles, each a parallelogram 8 pixels below the previous one; numbers from 5 up
    // add a jacket on the left.
    for (int i = 0; i <= n % 3; ++i)
        w.polygon({{36, 52 + i * 8}, {64, 46 + i * 8}, {64, 52 + i * 8}, {36, 58 + i * 8}});
    if (n >= 5)
        w.rectangle({14, 40, 10, 30}); // jacket
}

void substation(Emf::Writer &w, int n)
{
    w.pen(kBlack, 2);
    w.brush(clNone);
    w.polyline({{4, 10}, {96, 10}}); // bus bar
    const int bays = 1 + n % 3;
    for (int b = 0; b < bays; ++b) {
        // Bays are spaced evenly across 100 pixels: with 3 bays, x is 25, 50 and 75. Odd n fills
        // the breakers red, even n green.
        const int x = 100 * (b + 1) / (bays + 1);
        w.polyline({{x, 10}, {x, 30}});
        w.brush(n % 2 ? kRed : kGreen);
        w.rectangle({x - 6, 30, 12, 12}); // breaker
        w.brush(clNone);
        w.polyline({{x, 42}, {x, 54}});
        w.ellipse({x - 12, 54, 24, 24}); // transformer windings
        w.ellipse({x - 12, 70, 24, 24});
    }
    if (n >= 11)
        w.polygon({{80, 96}, {90, 80}, {100, 96}});
}

} // namespace

QByteArray DrawSymbol(int category, int n)
{
    Emf::Writer w(100, 100);
    // Any category outside 0 to 8, including negative ones, draws a substation. n is not checked
    // here; WriteSymbolLibrary passes only 0 to count - 1.
    switch (category) {
    case 0:
        valve(w, n);
        break;
    case 1:
        pipeline(w, n);
        break;
    case 2:
        fan(w, n);
        break;
    case 3:
        motor(w, n);
        break;
    case 4:
        computer(w, n);
        break;
    case 5:
        pump(w, n);
        break;
    case 6:
        element(w, n);
        break;
    case 7:
        jar(w, n);
        break;
    case 8:
        reactor(w, n);
        break;
    default:
        substation(w, n);
        break;
    }
    return w.finish();
}

QByteArray EncodeSymbolFile(const QByteArray &emf)
{
    QByteArray b = emf;
    // Only the first ten bytes change, or fewer when the input is shorter; adding 1 wraps through
    // uint8_t, so 0xFF becomes 0x00.
    for (int i = 0; i < 10 && i < b.size(); ++i)
        b[i] = char(uint8_t(b[i]) + 1);
    return b;
}

QByteArray DecodeSymbolBytes(const QByteArray &bytes)
{
    // Input shorter than ten bytes gives an empty result, which LoadSymbolFile reports as "Failed
    // to load".
    if (bytes.size() < 10)
        return {};
    QByteArray b = bytes;
    for (int i = 0; i < 10; ++i)
        b[i] = char(uint8_t(b[i]) - 1);
    return b;
}

SymbolLoad LoadSymbolFile(const QString &path)
{
    SymbolLoad r;
    // The three messages separate a missing file, one that cannot be opened and content the player
    // rejects. ok and metafile are set only when all three checks pass.
    if (!QFileInfo::exists(path)) {
        r.error = QStringLiteral("No found ") + path;
        return r;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("Failed to open ") + path;
        return r;
    }
    const QByteArray emf = DecodeSymbolBytes(f.readAll());
    if (emf.isEmpty() || !EmfPlayer::Check(emf)) {
        r.error = QStringLiteral("Failed to load ") + path;
        return r;
    }
    r.ok = true;
    r.metafile = emf;
    return r;
}

// The file names go straight into dir, with no WmfFiles subfolder added. The first failure returns
// -1, and files written before it stay on disk. QSaveFile replaces each target only when commit
// succeeds, so a failed write never leaves an existing symbol half written.
int WriteSymbolLibrary(const QString &dir, QString *error)
{
    const QString folder = QDir(dir).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create ") + folder;
        return -1;
    }
    int written = 0;
    const QList<SymbolCategory> &cats = SymbolCategories();
    for (int c = 0; c < cats.size(); ++c)
        for (int n = 0; n < cats[c].count; ++n) {
            const QString path =
                QDir(folder).filePath(QStringLiteral("%1%2.dat").arg(QLatin1String(cats[c].word)).arg(n));
            QSaveFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(EncodeSymbolFile(DrawSymbol(c, n))) < 0 || !f.commit()) {
                if (error)
                    *error = QStringLiteral("cannot write ") + path;
                return -1;
            }
            ++written;
        }
    return written;
}

} // namespace scada
