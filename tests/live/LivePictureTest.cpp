// Over 700 lines: the cases of the picture on display share its fixtures (a live station, a page, hot spots, a tree).
// The picture on display: loading, the ways of opening a picture, hot spots,
// picture sounds, live chart and GIF controls, and the picture tree.
#include "live/ui/LivePicture.h"
#include "live/ui/LiveControls.h"
#include "live/ui/PictureSoundAdapter.h"
#include "live/ui/PictureTree.h"
#include "pictures/PictureBuilders.h"
#include "pictures/PictureSound.h"
#include "platform/AlarmSound.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// Records each play request and its count instead of making sound.
struct FakeSoundPlayer : PictureSoundPlayer {
    QStringList played;
    QList<int> counts;
    void PlayPictureSound(const QString &file, int playCount) override
    {
        played << file;
        counts << playCount;
    }
};

// A two-frame looping 1x1 GIF.
QByteArray tinyGif()
{
    QByteArray frame = QByteArray::fromHex("21f904000a000000"
                                           "2c000000000100010000"
                                           "0202440100");
    // The literal's length of 19 is given so its zero bytes are kept; a plain C string would stop
    // at the first.
    return QByteArray("GIF89a") +
           QByteArray::fromHex("01000100800000"
                               "000000ffffff") +
           QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19) + frame + frame + QByteArray("\x3b");
}

// A live picture over a temporary plant with a fake prompt, sound player and timers. stationLoaded
// and afterLoad are reached through hooks, so a test can flip stationLoaded between presses.
// instruments holds QPointers to the widgets made for instrument objects, which turn null when the
// picture deletes them.
struct Fixture {
    TempPlant plant;
    FakePrompt prompt;
    FakeSoundPlayer sound;
    ManualScheduler timers;
    PointModel points;
    QScrollArea scroll;
    QLineEdit edit;
    int afterLoadCalls = 0;
    bool stationLoaded = true;
    QList<QPointer<QWidget>> instruments;
    std::unique_ptr<LivePicture> picture;

    Fixture()
    {
        // Timer4 stands for polling: tests check whether it is active, and its action does
        // nothing.
        timers.define("Timer4", 400, [] {});
        PictureEnvironment env = LiveEnvironment(plant.path(), prompt, scroll, edit, timers, points);
        env.soundPlayer = &sound;
        env.stationLoaded = [this] { return stationLoaded; };
        env.afterLoad = [this] { ++afterLoadCalls; };
        // The widget is a child of the surface, so it goes when the surface is replaced.
        env.setupInstrument = [this](TfrIoCompView &, QWidget *surface) {
            auto *w = new QWidget(surface);
            instruments << w;
            return w;
        };
        picture = std::make_unique<LivePicture>(env);
        // one station with two 10-channel units
        points.stations.resize(1);
        points.stations[0].units.resize(2);
        for (auto &u : points.stations[0].units)
            for (int i = 0; i < 20; ++i) {
                u.yc[size_t(i)].kind = "Yc";
                u.yc[size_t(i)].name = QString("P%1").arg(i);
            }
    }

    // Writes doc as a picture file in the plant and returns its full path.
    QString save(const QString &name, const PictureDocument &doc)
    {
        WritePictureFile(plant.file(name), doc);
        return plant.file(name);
    }
};

// A blank 500 x 300 page, white unless a colour is given.
PictureDocument page(uint32_t back = 0xFFFFFF)
{
    return Page(500, 300, back);
}

// A hot spot at r leading to target; an empty target makes a spot that takes presses without
// loading anything.
TfrHotView *addHot(PictureDocument &d, QRect r, const QString &target)
{
    auto *h = d.AddAs<TfrHotView>(gtHot);
    Place(*h, r.left(), r.top(), r.width(), r.height());
    h->TargetPicture = target;
    return h;
}

} // namespace

TEST(LivePicture, EmptyPictureShowsThePageInItsBackgroundColour)
{
    Fixture f;
    PictureDocument d;
    // A 2100 x 2970 page comes out as 756 x 1069 pixels, 0.36 pixel per page unit (2970 × 0.36 =
    // 1069.2).
    d.PageWidth = 2100;
    d.PageHeight = 2970;
    // Colours keep red in the low byte, so 0x0000FF paints red.
    d.BackColor = 0x0000FF;
    f.picture->LoadAllObject(WritePicture(d));
    PictureSurface *s = f.picture->PaintBox1();
    EXPECT_EQ(s->objectName(), "PaintBox1");
    EXPECT_EQ(s->geometry(), QRect(0, 0, 756, 1069));
    const QImage img = s->grab().toImage();
    EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(750, 1060), QColor(255, 0, 0));
    EXPECT_TRUE(f.picture->Objects().empty());
    // Loading starts polling again and calls afterLoad once.
    EXPECT_TRUE(f.timers.isActive("Timer4"));
    EXPECT_EQ(f.afterLoadCalls, 1);
}

TEST(LivePicture, ObjectsArePaintedInFileOrder)
{
    Fixture f;
    PictureDocument d = page();
    // Both memos cover the same place; the later one, green, must be on top.
    for (uint32_t colour : {0x0000FFu, 0x00FF00u}) {
        auto *m = d.AddAs<TfrMemoView>(gtMemo);
        m->Left = 10;
        m->Top = 10;
        m->Width = 40;
        m->Height = 20;
        m->BackColor = colour;
    }
    f.picture->LoadAllObject(WritePicture(d));
    const QImage img = f.picture->PaintBox1()->grab().toImage();
    EXPECT_EQ(img.pixelColor(30, 20), QColor(0, 255, 0));
}

TEST(LivePicture, SecondPictureLeavesNothingOfTheFirst)
{
    Fixture f;
    QDir(f.plant.path()).mkdir("giflib");
    f.plant.write("giflib/a.gif", tinyGif());
    PictureDocument first = page();
    first.AddAs<TfrGifView>(gtGif)->GifFile = "a.gif";
    first.Add(gtRunChart);
    first.Add(gtIoComp);
    f.picture->LoadAllObject(WritePicture(first));
    ASSERT_EQ(f.picture->GifControls().size(), 1);
    ASSERT_EQ(f.picture->Charts().size(), 1);
    ASSERT_EQ(f.instruments.size(), 1);
    QPointer<GifControl> gif = f.picture->GifControls().first();
    // Held as QPointers so the test can see the controls deleted by the next load.
    QPointer<ChartControl> chart = f.picture->Charts().first();

    PictureDocument second = page();
    second.Add(gtLine);
    f.picture->LoadAllObject(WritePicture(second));
    // Loading the second picture deletes every control of the first, its instrument widget too,
    // and empties both lists.
    EXPECT_TRUE(gif.isNull());
    EXPECT_TRUE(chart.isNull());
    EXPECT_TRUE(f.instruments.first().isNull());
    EXPECT_TRUE(f.picture->GifControls().isEmpty());
    EXPECT_TRUE(f.picture->Charts().isEmpty());
    EXPECT_TRUE(f.picture->PaintBox1()->findChildren<QWidget *>().isEmpty());
    ASSERT_EQ(f.picture->Objects().size(), 1u);
    EXPECT_EQ(f.picture->Objects()[0]->TypeCode, gtLine);
}

TEST(LivePicture, DamagedRecordsAreReportedAndUnreadableFilesKeepThePicture)
{
    Fixture f;
    PictureDocument d = page();
    d.Add(gtMemo);
    d.AddAs<TfrPictureView>(gtPicture)->Picture = Graphic(Graphic::Bitmap, QByteArray("BM") + QByteArray(60, 'x'));
    d.Add(gtLine);
    QByteArray data = WritePicture(d);
    // Overwriting the first byte of the bitmap header damages object 1, the picture record; the
    // memo and the line still load.
    data[data.indexOf("BM")] = 'Q';
    f.picture->LoadAllObject(data);
    EXPECT_EQ(f.prompt.texts(), QStringList{"Object[1] Load Error!"});
    EXPECT_EQ(f.picture->Objects().size(), 2u);

    // a file whose header cannot be read changes nothing
    EXPECT_THROW(f.picture->LoadAllObject(QByteArray("\x18\x01", 2)), EReadError);
    EXPECT_EQ(f.picture->Objects().size(), 2u);
}

// Damaged objects of a picture file: one box naming the file and the
// objects, shown once polling runs again and without holding it; a file
// that cannot be read at all is named in its message.
TEST(LivePicture, LoadErrorsNameTheFileAndComeAfterPollingResumed)
{
    // Records whether polling was running when each notice appeared, which shows the box comes
    // after polling resumed.
    struct PollingPrompt : FakePrompt {
        ManualScheduler *timers = nullptr;
        QList<bool> pollingAtNotice;
        void notice(const QString &text, const QString &caption) override
        {
            pollingAtNotice << timers->isActive("Timer4");
            FakePrompt::notice(text, caption);
        }
    };
    Fixture f;
    PollingPrompt prompt;
    prompt.timers = &f.timers;
    PictureEnvironment env = LiveEnvironment(f.plant.path(), prompt, f.scroll, f.edit, f.timers, f.points);
    // A LivePicture of its own, so notices go to PollingPrompt and not to the fixture's prompt.
    LivePicture picture(env);
    // Polling is running when the picture opens, as it is in the station.
    f.timers.start("Timer4");

    PictureDocument d = page();
    d.Add(gtMemo);
    d.AddAs<TfrPictureView>(gtPicture)->Picture = Graphic(Graphic::Bitmap, QByteArray("BM") + QByteArray(60, 'x'));
    d.Add(gtLine);
    QByteArray data = WritePicture(d);
    data[data.indexOf("BM")] = 'Q';
    f.plant.write("Main.pic", data);
    ASSERT_TRUE(picture.OpenPictureQuietly(f.plant.file("Main.pic")));
    // Quiet opening still reports damaged objects, prefixed with the file's native path.
    EXPECT_EQ(prompt.texts(),
              QStringList{QDir::toNativeSeparators(f.plant.file("Main.pic")) + ": Object[1] Load Error!"});
    EXPECT_EQ(prompt.pollingAtNotice, QList<bool>{true});

    prompt.clear();
    f.plant.write("Bad.pic", QByteArray("\x12\x01", 2));
    // An unreadable file fails, names itself and its version in the message, and leaves polling
    // running.
    EXPECT_FALSE(picture.OpenPictureFile(f.plant.file("Bad.pic")));
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_EQ(prompt.texts()[0],
              QDir::toNativeSeparators(f.plant.file("Bad.pic")) + ": Unsupported picture file version 18");
    EXPECT_TRUE(f.timers.isActive("Timer4"));

    // A missing picture is said in a box that does not wait either.
    prompt.clear();
    prompt.pollingAtNotice.clear();
    ASSERT_TRUE(QFile::remove(f.plant.file("Main.pic")));
    // Both the missing main picture and a missing chosen file are reported while polling runs.
    EXPECT_FALSE(picture.LoadMainPicture());
    EXPECT_FALSE(picture.OpenPictureFile(f.plant.file("none.pic")));
    EXPECT_EQ(prompt.texts(), (QStringList{"not found the file " + QDir(f.plant.path()).filePath("Main.pic"),
                                           QString("The file : %1 is not exit!").arg(f.plant.file("none.pic"))}));
    EXPECT_EQ(prompt.pollingAtNotice, (QList<bool>{true, true}));
}

TEST(LivePicture, MainPictureAndChosenFiles)
{
    Fixture f;
    // Before anything loads the edit holds the bare name; after loading it holds the full path.
    EXPECT_EQ(f.edit.text(), "Main.pic");
    const QString main = QDir(f.plant.path()).filePath("Main.pic");
    EXPECT_FALSE(f.picture->LoadMainPicture());
    EXPECT_EQ(f.prompt.lastText(), "not found the file " + main);

    PictureDocument d = page();
    d.Add(gtMemo);
    f.save("Main.pic", d);
    EXPECT_TRUE(f.picture->LoadMainPicture());
    EXPECT_EQ(f.edit.text(), main);
    EXPECT_EQ(f.picture->Objects().size(), 1u);

    const QString missing = f.plant.file("none.pic");
    // A missing file leaves the previous picture and the edit unchanged.
    EXPECT_FALSE(f.picture->OpenPictureFile(missing));
    EXPECT_EQ(f.prompt.lastText(), QString("The file : %1 is not exit!").arg(missing));
    EXPECT_EQ(f.picture->Objects().size(), 1u) << "the previous picture stays";
    EXPECT_EQ(f.edit.text(), main);

    f.save("Other.pic", page());
    // An empty path counts as a cancelled dialog and changes nothing.
    f.picture->OpenChosenPicture(QString()); // cancelled dialog
    EXPECT_EQ(f.picture->Objects().size(), 1u);
    f.picture->OpenChosenPicture(f.plant.file("Other.pic"));
    EXPECT_TRUE(f.picture->Objects().empty());
    EXPECT_EQ(f.edit.text(), f.plant.file("Other.pic"));
}

TEST(LivePicture, HotSpots)
{
    Fixture f;
    PictureDocument target = page(0x00FF00);
    target.Add(gtLine);
    f.save("Target.pic", target);

    PictureDocument d = page();
    // The first spot covers x 10 to 60 and y 10 to 30; the second covers x and y 10 to 110.
    addHot(d, QRect(10, 10, 50, 20), ""); // swallows clicks
    addHot(d, QRect(10, 10, 100, 100), "Target.pic");
    f.picture->LoadAllObject(WritePicture(d));

    // (20, 20) is in both; the first spot, with its empty target, takes the press and stops the
    // search, so nothing is loaded.
    EXPECT_TRUE(f.picture->HotSpotPress(QPoint(20, 20)));
    EXPECT_EQ(f.picture->Objects().size(), 2u) << "empty target: nothing loaded, later spots not examined";
    // x = 10 is the second spot's left edge, and the edge does not count as inside.
    EXPECT_FALSE(f.picture->HotSpotPress(QPoint(10, 50))) << "on the edge is not inside";

    f.stationLoaded = false;
    // Without a loaded station a press on a spot is not taken.
    EXPECT_FALSE(f.picture->HotSpotPress(QPoint(50, 80)));
    f.stationLoaded = true;
    EXPECT_TRUE(f.picture->HotSpotPress(QPoint(50, 80)));
    // The target's bare name is joined to the plant folder.
    EXPECT_EQ(f.edit.text(), QDir(f.plant.path()).filePath("Target.pic"));
    ASSERT_EQ(f.picture->Objects().size(), 1u);
    EXPECT_EQ(f.picture->Document().BackColor, 0x00FF00u);

    // a missing target is reported and the picture stays
    PictureDocument broken = page();
    addHot(broken, QRect(0, 0, 50, 50), "Gone.pic");
    f.picture->LoadAllObject(WritePicture(broken));
    f.prompt.clear();
    // The press is taken even though the target is missing: one prompt, and the picture stays.
    EXPECT_TRUE(f.picture->HotSpotPress(QPoint(5, 5)));
    EXPECT_EQ(f.prompt.shown.size(), 1);
    EXPECT_EQ(f.picture->Objects().size(), 1u);
}

TEST(LivePicture, OnlyTheFirstExistingSoundPlays)
{
    Fixture f;
    QDir(f.plant.path()).mkdir("Sound");
    f.plant.write("Sound/b.wav", "RIFF");
    f.plant.write("Sound/c.wav", "RIFF");
    PictureDocument d = page();
    // The first video names a sound not in Sound, so it is passed over.
    d.AddAs<TfrVideoView>(gtVideo)->SoundFile = "a.wav"; // missing
    auto *b = d.AddAs<TfrVideoView>(gtVideo);
    b->SoundFile = "b.wav";
    b->PlayCount = 3;
    d.AddAs<TfrVideoView>(gtVideo)->SoundFile = "c.wav";
    f.save("Main.pic", d);
    ASSERT_TRUE(f.picture->LoadMainPicture());
    // Only b.wav plays, with its play count of 3; c.wav, later in the file, does not.
    ASSERT_EQ(f.sound.played.size(), 1);
    EXPECT_EQ(QFileInfo(f.sound.played[0]).fileName(), "b.wav");
    EXPECT_EQ(f.sound.counts[0], 3);

    f.picture->LoadAllObject(WritePicture(page()));
    // A picture without video objects has no sound to play.
    EXPECT_FALSE(f.picture->PlayPictureSound());
    EXPECT_EQ(f.sound.played.size(), 1);
}

TEST(LiveCharts, LineChartSeriesAndTheThousandPointRule)
{
    Fixture f;
    PictureDocument d = page();
    auto *c = d.AddAs<TfrRunChartView>(gtRunChart);
    c->BindUnit = 2;
    c->ChannelShown[0] = 1;
    // Only channel 0 gets a series, tagged 0.
    c->ChannelShown[7] = 1; // beyond the 6 channels of a 10-channel unit
    c->ChannelColors[0] = 0xFF0000;
    f.picture->LoadAllObject(WritePicture(d));
    ChartControl *chart = f.picture->Charts().value(0);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Tag, 255);
    ASSERT_EQ(chart->Series().size(), 1);
    auto *line = qobject_cast<QLineSeries *>(chart->Series()[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->property("Tag").toInt(), 0);
    // 0xFF0000 has blue in the high byte, so the series is blue.
    EXPECT_EQ(line->color(), QColor(0, 0, 255));

    auto &unit = f.points.stations[0].units[1];
    // Each refresh of unit 1 appends one point, with x its place in the series and y the value:
    // 1001 refreshes give x 0 to 1000.
    for (int i = 0; i < 1001; ++i) {
        unit.yc[0].value = i;
        f.picture->RefreshCharts(1);
    }
    // Refreshing another unit adds nothing.
    f.picture->RefreshCharts(0); // another unit: no change
    ASSERT_EQ(line->count(), 1001);
    EXPECT_EQ(line->at(1000), QPointF(1000, 1000));
    unit.yc[0].value = 42;
    // Past 1000 points the series starts again with just the new value at x 0.
    f.picture->RefreshCharts(1);
    ASSERT_EQ(line->count(), 1);
    EXPECT_EQ(line->at(0), QPointF(0, 42));
}

TEST(LiveCharts, AxesFollowTheDataAsItGrowsAndStartsAgain)
{
    Fixture f;
    PictureDocument d = page();
    auto *c = d.AddAs<TfrRunChartView>(gtRunChart);
    c->BindUnit = 2;
    c->ChannelShown[0] = 1;
    c->ChannelShown[1] = 1;
    f.picture->LoadAllObject(WritePicture(d));
    ChartControl *chart = f.picture->Charts().value(0);
    ASSERT_TRUE(chart);
    auto axis = [&](Qt::Orientation o) {
        auto *a = qobject_cast<QValueAxis *>(chart->chart()->axes(o).value(0));
        return a ? QPair<double, double>(a->min(), a->max()) : QPair<double, double>(-1, -1);
    };
    // With no data the vertical axis spans 0 to 1 plus 5% of that range on top: 1.05.
    EXPECT_EQ(axis(Qt::Vertical), qMakePair(0.0, 1.05)); // empty: 0..1
    EXPECT_EQ(axis(Qt::Horizontal), qMakePair(0.0, 10.0));

    auto &unit = f.points.stations[0].units[1];
    const double values[][2] = {{4, 1}, {20, -10}, {8, 2}};
    for (const auto &v : values) {
        unit.yc[0].value = v[0];
        unit.yc[1].value = v[1];
        f.picture->RefreshCharts(1);
    }
    // Values span −10 to 20, a range of 30; the top gets 5% of it, 20 + 1.5 = 21.5, while the
    // bottom stays −10.
    EXPECT_EQ(axis(Qt::Vertical), qMakePair(-10.0, 20 + 30 * 0.05));

    // a point replaced by hand is taken into account
    auto *line = qobject_cast<QLineSeries *>(chart->Series()[0]);
    // Replacing the 20 of series 0 with 3 leaves 8 as the highest value: range 18, top 8 + 0.9 =
    // 8.9.
    line->replace(1, QPointF(1, 3));
    chart->FitAxes();
    EXPECT_EQ(axis(Qt::Vertical), qMakePair(-10.0, 8 + 18 * 0.05));

    // past 1000 points a series starts again: the old extremes are gone
    unit.yc[0].value = 0.5;
    unit.yc[1].value = 0.5;
    // 3 + 998 = 1001 points, the most a series holds before it starts again.
    for (int i = 0; i < 998; ++i)
        f.picture->RefreshCharts(1);
    ASSERT_EQ(line->count(), 1001);
    EXPECT_EQ(axis(Qt::Horizontal), qMakePair(0.0, 1001.0));
    EXPECT_EQ(axis(Qt::Vertical).first, -10.0);
    unit.yc[0].value = 30;
    f.picture->RefreshCharts(1);
    ASSERT_EQ(line->count(), 1);
    // After the restart each series holds one point, 30 and 0.5; the axis runs from 0 to 30 + 1.5.
    EXPECT_EQ(axis(Qt::Vertical), qMakePair(0.0, 30 + 30 * 0.05));
}

TEST(LiveCharts, BarChartAndUnboundCharts)
{
    Fixture f;
    // Channel 1 of unit 0 gets kind Yx, so the bar chart leaves it out.
    f.points.stations[0].units[0].yc[1].kind = "Yx"; // not an analog channel
    PictureDocument d = page();
    auto *c = d.AddAs<TfrRunChartView>(gtRunChart);
    c->ChartKind = 2;
    for (int i = 0; i < 4; ++i)
        c->ChannelShown[i] = 1;
    auto *unbound = d.AddAs<TfrRunChartView>(gtRunChart);
    // There is no unit 9, so this chart gets no series.
    unbound->BindUnit = 9;
    unbound->ChannelShown[0] = 1;
    f.picture->LoadAllObject(WritePicture(d));
    ASSERT_EQ(f.picture->Charts().size(), 2);
    EXPECT_TRUE(f.picture->Charts()[1]->Series().isEmpty());
    ChartControl *chart = f.picture->Charts()[0];
    const auto series = chart->Series();
    ASSERT_EQ(series.size(), 3);
    QList<int> xs;
    QStringList labels;
    for (auto *s : series) {
        xs << s->property("X").toInt();
        labels << qobject_cast<QBarSeries *>(s)->barSets()[0]->label();
    }
    // Shown channels 0, 2 and 3 give three bar series, labelled by their point names.
    EXPECT_EQ(xs, QList<int>({0, 100, 150}));
    EXPECT_EQ(labels, QStringList({"P0", "P2", "P3"}));

    auto value = [&](int k) {
        auto *s = qobject_cast<QBarSeries *>(series[k]);
        // Each series keeps the index of its bar in the property BarIndex.
        return s->barSets()[0]->at(s->property("BarIndex").toInt());
    };
    f.points.stations[0].units[0].yc[2].value = 7.5;
    f.picture->RefreshCharts(1);
    // A refresh for unit 1 leaves this chart alone; the one for unit 0 takes the new 7.5.
    EXPECT_EQ(value(1), 0.0);
    f.picture->RefreshCharts(0);
    EXPECT_EQ(value(1), 7.5);
}

TEST(LiveGifs, KeepRunningAndPointDrivenAnimation)
{
    Fixture f;
    QDir(f.plant.path()).mkdir("giflib");
    f.plant.write("giflib/a.gif", tinyGif());
    PictureDocument d = page();
    auto *keep = d.AddAs<TfrGifView>(gtGif);
    keep->GifFile = "a.gif";
    keep->KeepRunning = 1;
    auto *follow = d.AddAs<TfrGifView>(gtGif);
    follow->GifFile = "a.gif";
    // BindUnit 2 and BindPoint 3 read units[1].yx[2], as the state changes below show.
    follow->BindUnit = 2;
    follow->BindPoint = 3;
    auto *missing = d.AddAs<TfrGifView>(gtGif);
    missing->GifFile = "none.gif";
    // a GIF header over nothing that decodes
    f.plant.write("giflib/broken.gif", tinyGif().left(40));
    d.AddAs<TfrGifView>(gtGif)->GifFile = "broken.gif";
    f.picture->LoadAllObject(WritePicture(d));
    const auto gifs = f.picture->GifControls();
    ASSERT_EQ(gifs.size(), 4);
    ASSERT_FALSE(gifs[0]->IsEmpty());
    EXPECT_FALSE(gifs[0]->Movie()->currentImage().isNull()) << "the first frame shows";
    EXPECT_TRUE(gifs[3]->IsEmpty()) << "no frame decodes";
    // A keep-running GIF animates from loading on, at speed 60.
    EXPECT_TRUE(gifs[0]->Animate());
    EXPECT_EQ(gifs[0]->Speed(), 60);
    EXPECT_FALSE(gifs[1]->Animate());
    EXPECT_EQ(gifs[1]->Tag, 255 + 2);
    // The missing file leaves an empty control.
    EXPECT_TRUE(gifs[2]->IsEmpty());

    auto &point = f.points.stations[0].units[1].yx[2];
    point.state = true;
    // Animation follows the bound point's state on each refresh; a keep-running GIF and an empty
    // control are not driven by it.
    f.picture->RefreshGifControls();
    EXPECT_TRUE(gifs[0]->Animate());
    EXPECT_TRUE(gifs[1]->Animate());
    EXPECT_FALSE(gifs[2]->Animate()) << "an empty control never animates";
    point.state = false;
    f.picture->RefreshGifControls();
    EXPECT_TRUE(gifs[0]->Animate()) << "a GIF that keeps running is never stopped";
    EXPECT_FALSE(gifs[1]->Animate());
}

// ---- picture tree -----------------------------------------------------------

namespace {
// A shown tree view whose file dialog returns chosen, empty for a cancelled dialog, and whose
// opened pictures are recorded in opened.
struct TreeFixture {
    TempPlant plant;
    FakePrompt prompt;
    QString chosen;
    QStringList opened;
    std::unique_ptr<PictureTreeView> tree;
    TreeFixture()
    {
        PictureTreeView::Environment env;
        env.ProgramDir = plant.path();
        env.prompt = &prompt;
        env.choosePictureFile = [this] { return chosen; };
        env.openPicture = [this](const QString &p) { opened << p; };
        tree = std::make_unique<PictureTreeView>(env);
        tree->resize(300, 400);
        // Shown so that item rectangles, and so the positions pressed, are real.
        tree->show();
    }
    QTreeWidgetItem *find(const QString &text)
    {
        auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        // The first exact match anywhere in the tree, or null.
        return items.value(0);
    }
    QPoint at(QTreeWidgetItem *item) { return tree->visualItemRect(item).center(); }
};
} // namespace

TEST(PictureTree, FileFormatReadsAndWritesTabIndentedLines)
{
    // The count of tabs gives depth and lines end in CR LF; the two non-ASCII bytes must read as
    // the station name checked below.
    const QByteArray text = QByteArray("GroupState\r\n\t") + QByteArray("\xd5\xbe") +
                            "1\r\n\t\tPicture\r\n"
                            "\t\t\tMain.pic\r\n\t\t\tsub\\Feeder.pic\r\n\tS2\r\n\t\tPicture\r\n";
    const TreeNodes nodes = ParseTreeText(text);
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_EQ(nodes[0].children.size(), 2u);
    EXPECT_EQ(nodes[0].children[0].text, QString::fromUtf8("站1"));
    EXPECT_EQ(nodes[0].children[0].children[0].children.size(), 2u);
    // Writing the parsed tree gives back the exact bytes.
    EXPECT_EQ(FormatTreeText(nodes), text);
    // unix line ends and a jump of two levels lose no line
    const TreeNodes loose = ParseTreeText("A\n\t\t\tB\n");
    ASSERT_EQ(loose[0].children.size(), 1u);
    EXPECT_EQ(loose[0].children[0].text, "B");
}

TEST(PictureTree, PopupMenuFollowsTheNodeUnderTheMouse)
{
    TreeFixture t;
    t.tree->SetNodes(ParseTreeText("GroupState\n\tS1\n\t\tPicture\n\t\t\tMain.pic\n"));
    // without a selected node a right press does nothing
    EXPECT_FALSE(t.tree->TreePress(t.at(t.find("Picture")), Qt::RightButton));
    t.tree->setCurrentItem(t.find("GroupState"));

    struct Case {
        const char *node;
        bool shown, append, insertDelete;
    } cases[] = {{"Picture", true, true, false}, {"Main.pic", true, false, true}, {"S1", false, false, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(t.tree->TreePress(t.at(t.find(c.node)), Qt::RightButton), c.shown) << c.node;
        // The right press also makes the node current, menu or not.
        EXPECT_EQ(t.tree->currentItem(), t.find(c.node));
        if (c.shown) {
            EXPECT_EQ(t.tree->AppendItem()->isEnabled(), c.append) << c.node;
            EXPECT_EQ(t.tree->InsertItem()->isEnabled(), c.insertDelete) << c.node;
            EXPECT_EQ(t.tree->DeleteItem()->isEnabled(), c.insertDelete) << c.node;
        }
    }
    EXPECT_EQ(t.tree->PopupTreeView()->objectName(), "PopupTreeView");
}

TEST(PictureTree, AppendInsertDeleteSaveTheTree)
{
    TreeFixture t;
    // Builds GroupState, S1 and its Picture node.
    t.tree->RebuildPictureTree({"S1"});
    t.tree->setCurrentItem(t.find("Picture"));
    t.chosen = t.plant.file("Main.pic");
    t.tree->AppendClick();
    t.tree->setCurrentItem(t.find("Main.pic"));
    t.chosen = t.plant.file("Feeder.pic");
    // Insert puts the new entry before the current one, so Feeder.pic comes first.
    t.tree->InsertClick();
    t.chosen.clear(); // cancelled
    t.tree->AppendClick();
    EXPECT_EQ(t.find("Picture")->childCount(), 2);
    // Each change saves the tree; entries in the plant folder are kept as bare names.
    EXPECT_EQ(t.plant.read("TreeView"),
              QByteArray("GroupState\r\n\tS1\r\n\t\tPicture\r\n\t\t\tFeeder.pic\r\n\t\t\tMain.pic\r\n"));

    t.tree->setCurrentItem(t.find("Feeder.pic"));
    t.tree->DeleteClick(); // answered No
    EXPECT_TRUE(t.find("Feeder.pic"));
    // The queued Yes lets the second delete go through; each delete asks the same question.
    t.prompt.queue(PromptAnswer::Yes);
    t.tree->DeleteClick();
    EXPECT_EQ(t.prompt.texts(), QStringList({"Delete this picture?", "Delete this picture?"}));
    EXPECT_FALSE(t.find("Feeder.pic"));
    EXPECT_FALSE(t.plant.read("TreeView").contains("Feeder"));

    // a fresh tree reads the saved file
    TreeFixture other;
    other.plant.write("TreeView", t.plant.read("TreeView"));
    PictureTreeView::Environment env;
    env.ProgramDir = other.plant.path();
    PictureTreeView reread(env);
    reread.LoadTree();
    EXPECT_EQ(reread.Nodes(), t.tree->Nodes());
    // A program folder that does not exist makes LoadTree throw.
    PictureTreeView empty(PictureTreeView::Environment{t.plant.file("nowhere"), nullptr, {}, {}});
    EXPECT_THROW(empty.LoadTree(), EInOutError);
}

TEST(PictureTree, PicturesOutsideTheProgramDirectoryStayReachable)
{
    TreeFixture t;
    QTemporaryDir elsewhere;
    t.tree->RebuildPictureTree({"S1"});
    t.tree->setCurrentItem(t.find("Picture"));
    t.chosen = QDir(elsewhere.path()).filePath("Far.pic");
    t.tree->AppendClick();
    QTreeWidgetItem *entry = t.find("Picture")->child(0);
    ASSERT_TRUE(entry);
    t.tree->setCurrentItem(entry);
    // An entry outside the program folder keeps its full path, so opening it reaches the same
    // file.
    t.tree->OpenCurrent();
    ASSERT_EQ(t.opened.size(), 1);
    EXPECT_EQ(QDir::cleanPath(t.opened[0]), QDir::cleanPath(QDir(elsewhere.path()).filePath("Far.pic")));
}

TEST(PictureTree, RebuildDropsPictureEntriesAndDoubleClickOpensPictures)
{
    TreeFixture t;
    t.tree->SetNodes(ParseTreeText("GroupState\n\tS1\n\t\tPicture\n\t\t\tMain.pic\n"));
    t.tree->setCurrentItem(t.find("Main.pic"));
    t.tree->OpenCurrent();
    ASSERT_EQ(t.opened.size(), 1);
    // Picture entries open relative to the program folder; a station node opens nothing.
    EXPECT_EQ(t.opened[0], QDir(t.plant.path()).filePath("Main.pic"));
    t.tree->setCurrentItem(t.find("S1"));
    t.tree->OpenCurrent();
    EXPECT_EQ(t.opened.size(), 1);

    // Rebuilding keeps the station nodes but drops every picture entry and saves at once.
    t.tree->RebuildPictureTree({"S1", "S2"});
    EXPECT_FALSE(t.find("Main.pic"));
    EXPECT_TRUE(t.find("S2"));
    EXPECT_EQ(t.plant.read("TreeView"), QByteArray("GroupState\r\n\tS1\r\n\t\tPicture\r\n\tS2\r\n\t\tPicture\r\n"));
}

TEST(LivePicture, WindowFreedBeforeThePictureLeavesNothingToFreeTwice)
{
    TempPlant plant;
    QDir(plant.path()).mkdir("giflib");
    plant.write("giflib/a.gif", tinyGif());
    auto *scroll = new QScrollArea;
    PictureEnvironment env;
    env.ProgramDir = plant.path();
    env.ScrollBox1 = scroll;
    auto picture = std::make_unique<LivePicture>(env);
    PictureDocument d = page();
    d.AddAs<TfrGifView>(gtGif)->GifFile = "a.gif";
    d.Add(gtRunChart);
    picture->LoadAllObject(WritePicture(d));
    ASSERT_EQ(picture->GifControls().size(), 1);
    // Deleting the scroll area deletes the surface with its controls; the picture then reports no
    // surface.
    delete scroll;
    EXPECT_EQ(picture->PaintBox1(), nullptr);
    // Loading again makes a new surface, and destroying the picture afterwards must not free the
    // deleted widgets a second time.
    picture->LoadAllObject(WritePicture(d));
    EXPECT_NE(picture->PaintBox1(), nullptr);
    picture.reset();
}

TEST(LivePicture, PictureSoundsPlayThroughTheSoundWindow)
{
    TempPlant plant;
    QDir(plant.path()).mkdir("Sound");
    plant.write("Sound/open.wav", "RIFF");
    FakeAlarmSound device;
    ManualScheduler timers;
    TFormPlaySound form(device, timers);
    PlaySoundFormPlayer player(form);
    PictureEnvironment env;
    env.ProgramDir = plant.path();
    env.soundPlayer = &player;
    LivePicture picture(env);
    PictureDocument d = page();
    d.AddAs<TfrVideoView>(gtVideo)->SoundFile = "open.wav";
    WritePictureFile(plant.file("Main.pic"), d);
    ASSERT_TRUE(picture.LoadMainPicture());
    // The sound window holds the alarm sound back while a picture sound plays.
    EXPECT_TRUE(form.pictureSoundFlag()) << "the alarm sound waits while it plays";
    // The device opens the file only once the timers move on.
    timers.advance(1);
    EXPECT_EQ(device.opened, QStringList{QDir(plant.path()).filePath("Sound/open.wav")});
    EXPECT_TRUE(device.isPlaying());
}

TEST(LivePicture, ZoomScalesSurfaceControlsAndPressesWithinLimits)
{
    Fixture f;
    PictureDocument d = page(); // 500 x 300
    auto *m = d.AddAs<TfrMemoView>(gtMemo);
    Place(*m, 20, 20, 40, 20);
    m->BackColor = 0x0000FF; // red
    PictureDocument target = page(0x00FF00);
    f.save("Target.pic", target);
    addHot(d, QRect(100, 60, 30, 30), "Target.pic");
    f.picture->LoadAllObject(WritePicture(d));
    // A control placed by hand on the surface, which scales with it.
    QWidget *control = new QWidget(f.picture->PaintBox1());
    control->setGeometry(200, 50, 40, 30);
    PictureSurface *s = f.picture->PaintBox1();
    const QSize own = s->size();

    f.picture->SetZoom(2.0);
    EXPECT_EQ(s->size(), own * 2);
    // Zoom 2 doubles the surface and every child's geometry: (200, 50, 40, 30) becomes (400, 100,
    // 80, 60).
    EXPECT_EQ(control->geometry(), QRect(400, 100, 80, 60));
    const QImage img = s->grab().toImage();
    // The memo at (20, 20, 40, 20) now covers x 40 to 120 and y 40 to 80, so (110, 70) is red and
    // (130, 70) lies past it.
    EXPECT_EQ(img.pixelColor(110, 70), QColor(255, 0, 0)) << "the memo at twice its size";
    EXPECT_EQ(img.pixelColor(130, 70), QColor(255, 255, 255));

    // limits, and the file's objects stay as they were
    f.picture->SetZoom(5);
    EXPECT_EQ(f.picture->Zoom(), LivePicture::kMaxZoom);
    f.picture->SetZoom(0.1);
    EXPECT_EQ(f.picture->Zoom(), LivePicture::kMinZoom);
    // kMinZoom halves the size, so the control shrinks to (100, 25, 20, 15); the file's objects
    // keep their own coordinates.
    EXPECT_EQ(s->size(), own / 2);
    EXPECT_EQ(control->geometry(), QRect(100, 25, 20, 15));
    EXPECT_EQ(f.picture->Objects()[0]->Left, 20);

    // Ctrl+wheel steps; a press lands on the hot spot in picture coordinates
    f.picture->SetZoom(1.0);
    QWheelEvent wheel(QPointF(10, 10), s->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &wheel);
    // One wheel notch with Ctrl raises the zoom by 0.1, from 1.0 to 1.1.
    EXPECT_NEAR(f.picture->Zoom(), 1.1, 1e-9);
    f.picture->SetZoom(2.0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(230, 150), s->mapToGlobal(QPointF(230, 150)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // At zoom 2 the press at (230, 150) maps to (115, 75), inside the spot (100, 60, 30, 30), so
    // Target.pic loads.
    QApplication::sendEvent(s, &press);
    EXPECT_EQ(f.picture->Document().BackColor, 0x00FF00u) << "(115, 75) in the picture: the hot spot";

    // Fit: the whole page within the scroll box's viewport
    f.scroll.resize(300, 200);
    // Fits the page within the 300 x 200 scroll box's viewport without going below the least zoom.
    f.picture->ZoomToFit();
    EXPECT_LE(f.picture->PaintBox1()->width(), f.scroll.viewport()->width());
    EXPECT_LE(f.picture->PaintBox1()->height(), f.scroll.viewport()->height());
    EXPECT_GE(f.picture->Zoom(), LivePicture::kMinZoom);
}
