// The port choice and the communication monitor, offscreen.

#include "acquisition/StationRuntime.h"
#include "acquisition/ui/CommMonitor.h"
#include "acquisition/ui/PortsDialog.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "platform/SerialBytePort.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/FakeStation.h"
#include "support/PlantTables.h"
#include "support/Plants.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSerialPort>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace scada;

namespace {

// The master side of a new pty; the slave path is the device to open.
struct Pty {
    // Opens a pty master. If opening, granting or unlocking fails, slave stays empty and the
    // fixture's asserts stop the test.
    Pty()
    {
        fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd >= 0 && grantpt(fd) == 0 && unlockpt(fd) == 0)
            slave = QString::fromLocal8Bit(ptsname(fd));
    }
    // Closing the master ends the slave device when the test is over.
    ~Pty()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    QString slave;
};

// Fixture with a real SerialBytePort. ComPorts.ini maps COM2 to a free pty and COM5 to a pty that
// the test will hold open. The other fourteen of COM1 to COM16 map to a device that does not
// exist.
class PortChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(free.slave.isEmpty());
        ASSERT_FALSE(held.slave.isEmpty());
        // Every other port number maps to a device that does not exist.
        QString ini = "[Ports]\n";
        for (int n = 1; n <= 16; ++n)
            ini += QString("COM%1=%2\n").arg(n).arg(n == 2 ? free.slave : n == 5 ? held.slave : "/nonexistent/tty");
        plant.write("ComPorts.ini", ini.toUtf8());
        db = std::make_unique<Database>(plant.path());
        ASSERT_TRUE(test::OpenPlantDatabase(*db, plant.path()));
        // Timer2 is a no-op defined here so the runtime has it to restart after the port dialog,
        // which the test then checks.
        sched.define("Timer2", 1000, [] {});
        rt = std::make_unique<StationRuntime>(plant.path(), db.get(), &port, &sched, &sched, &prompt);
    }
    // COM9 maps to the missing device, so the station's port fails to open. CommNo 8 is the stored
    // number for COM9, the port number less one.
    void addStation()
    {
        db->insert("MainTable", {{"Station", "Works"}, {"QuDong", "COM9"}, {"CommNo", 8}, {"UseModem", false}});
        db->insert("FtuTable",
                   {{"Station", "Works"}, {"FtuName", "Pump"}, {"Mark", 1}, {"FtuAddress", 1}, {"FtuType", 1}});
        // After reloading the model from the tables, portResult reports whether the station's port
        // opened.
        rt->LoadPointModel();
    }

    TempPlant plant;
    Pty free, held;
    std::unique_ptr<Database> db;
    ManualScheduler sched;
    SerialBytePort port;
    FakePrompt prompt;
    std::unique_ptr<StationRuntime> rt;
};

} // namespace

// With MainTable empty, the dialog callback never runs and nothing is added to the table.
TEST_F(PortChoice, WithoutAStationTheChoiceIsRefused)
{
    bool shown = false;
    EXPECT_FALSE(SeletedCOMM1Click(nullptr, *rt, *db, prompt, plant.path(), [&](TFormports &) {
        shown = true;
        return int(QDialog::Accepted);
    }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(prompt.lastText(), "No station is defined: create the station first.");
    EXPECT_EQ(db->recordCount("MainTable"), 0);
}

TEST_F(PortChoice, OkWritesThePortAndCancelKeepsItBothRestartAcquisition)
{
    addStation();
    EXPECT_FALSE(rt->link().portResult()) << "COM9 maps to nothing";
    // Holding COM5 open in this process keeps it out of the list, which offers only COM2.
    QSerialPort other; // another program holds COM5
    other.setPortName(held.slave);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));

    // Cancel runs first, so the station still names COM9 and the port stays closed. OK then stores
    // COM2 with CommNo 1.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        QStringList listed;
        const bool done = SeletedCOMM1Click(nullptr, *rt, *db, prompt, plant.path(), [&](TFormports &dlg) {
            EXPECT_EQ(dlg.windowTitle(), "Select Com");
            // While the dialog is up, acquisition is paused and Timer4 is stopped. Both come back
            // after the dialog closes, whichever button was used.
            EXPECT_EQ(rt->mode(), StationRuntime::ModePaused);
            EXPECT_FALSE(sched.isActive("Timer4"));
            dlg.show();
            auto *combo = dlg.findChild<QComboBox *>("ComboBoxports");
            for (int i = 0; combo && i < combo->count(); ++i)
                listed << combo->itemText(i);
            EXPECT_EQ(dlg.selectedPort(), "COM2");
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_TRUE(done);
        EXPECT_EQ(listed, QStringList{"COM2"}) << "COM5 is held by another program";
        const QVariantMap row = db->rows("MainTable").first();
        EXPECT_EQ(row["QuDong"].toString(), ok ? "COM2" : "COM9");
        EXPECT_EQ(row["CommNo"].toInt(), ok ? 1 : 8);
        EXPECT_EQ(rt->model().stations.size(), 1u) << "the model was reloaded";
        EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
        EXPECT_TRUE(sched.isActive("Timer2"));
        // After Cancel the reload tries the missing COM9 device again; after OK it opens the free
        // pty.
        EXPECT_EQ(port.isOpen(), ok);
        EXPECT_TRUE(sched.isActive("Timer4"));
    }
    EXPECT_EQ(port.device(), free.slave);
    port.close();
}

namespace {

// Fixture with unit A at address 3 on COM7 and the monitor window shown.
class Monitor : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        makeRuntime();
        rt->InstallPointModel(test::OneStationPlant("", "COM7", {test::PlantUnit("A", 3, 1)}));
        form = std::make_unique<TFormTongXun>(*rt, &prompt);
        form->show();
    }
    QString text(const char *name) const { return form->findChild<QLineEdit *>(name)->text(); }
    // An empty memo gives an empty list rather than one empty line.
    QStringList lines() const
    {
        const QString t = form->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
        return t.isEmpty() ? QStringList() : t.split('\n');
    }
    // A minimal poll reply from unit 3, sealed so its checksum matches.
    static Frame good()
    {
        Frame f{};
        f[0] = 0xAA;
        f[1] = 3;
        f[2] = 0x09;
        SealFrame(f);
        return f;
    }

    std::unique_ptr<TFormTongXun> form;
};

} // namespace

TEST_F(Monitor, CountsFramesAndErrorsFromTheRuntime)
{
    EXPECT_EQ(form->windowTitle(), "Source Code");
    EXPECT_EQ(text("EditPercent"), "0");
    // The bad frame changes only the start byte, so it keeps the checksum of the good ones.
    for (int i = 0; i < 3; ++i)
        rt->poll().HandleDataReply(good().data(), 26);
    Frame bad = good();
    bad[0] = 0x55;
    rt->poll().HandleDataReply(bad.data(), 26);
    // One error in four frames gives 25 percent. Chars is 4·26 = 104, and EditChecked shows the
    // last checksum byte as two upper-case hex digits.
    EXPECT_EQ(text("EditFrames"), "4");
    EXPECT_EQ(text("EditErrors"), "1");
    EXPECT_EQ(text("EditPercent"), "25");
    EXPECT_EQ(text("EditChars"), "104");
    EXPECT_EQ(text("EditLength"), "26");
    EXPECT_EQ(text("EditChecked"), QString("%1").arg(bad[25], 2, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(text("EditCom"), "COM7");
    ASSERT_EQ(lines().size(), 4);
    EXPECT_TRUE(lines()[0].startsWith("AA 03 09 "));
    EXPECT_TRUE(lines()[3].startsWith("55 03 09 "));

    // A reply that came but failed the frame check is an error of its own.
    Frame otherMask = good();
    otherMask[3] = 0x0F;
    SealFrame(otherMask);
    rt->link().OnReceiveBytes(toBytes(otherMask));
    EXPECT_EQ(text("EditRejected"), "1");
    EXPECT_EQ(text("EditErrors"), "2");
}

TEST_F(Monitor, HundredLineRuleAndStop)
{
    // The arguments are frame length, line text and checksum byte.
    for (int i = 1; i <= 100; ++i)
        form->UpdateCommMonitor(26, QString("line %1").arg(i), 0);
    ASSERT_EQ(lines().size(), 100);
    // The 101st line clears the memo and starts it again rather than dropping the oldest line.
    form->UpdateCommMonitor(26, "line 101", 0);
    EXPECT_EQ(lines(), QStringList{"line 101"});

    // Stop pauses only the log. The counters still change, and unticking the box resumes logging
    // with the next frame.
    form->findChild<QCheckBox *>("CheckBox1")->click(); // Stop
    EXPECT_FALSE(form->logging());
    rt->poll().HandleDataReply(good().data(), 26);
    EXPECT_EQ(text("EditFrames"), "1") << "counters keep changing";
    EXPECT_EQ(lines(), QStringList{"line 101"});
    form->findChild<QCheckBox *>("CheckBox1")->click();
    rt->poll().HandleDataReply(good().data(), 26);
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(Monitor, SaveLoadClearAndPrint)
{
    form->UpdateCommMonitor(26, "AA 03 09 00", 0x12);
    form->UpdateCommMonitor(26, "Connected", 0x34);
    const QString file = QDir(plant.path()).filePath("trace.txt");
    QString printed, title;
    MonitorIo io;
    // The injected file choosers and print function let Save (BitBtn1), Clear (BitBtn3), Load
    // (BitBtn5) and Print (BitBtn2) run without native dialogs.
    io.saveFileName = [&](QWidget *) { return file; };
    io.openFileName = [&](QWidget *) { return file; };
    io.print = [&](QWidget *, QTextDocument &doc) {
        printed = doc.toPlainText();
        title = doc.metaInformation(QTextDocument::DocumentTitle);
    };
    form->setIo(io);

    form->findChild<QPushButton *>("BitBtn1")->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Saved lines end with CRLF, and loading gives back the same two lines.
    EXPECT_EQ(f.readAll(), QByteArray("AA 03 09 00\r\nConnected\r\n"));
    form->findChild<QPushButton *>("BitBtn3")->click();
    EXPECT_TRUE(lines().isEmpty());
    form->findChild<QPushButton *>("BitBtn5")->click();
    EXPECT_EQ(lines(), (QStringList{"AA 03 09 00", "Connected"}));
    form->findChild<QPushButton *>("BitBtn2")->click();
    EXPECT_EQ(printed, "AA 03 09 00\nConnected");
    EXPECT_EQ(title, "My Docment");

    // A file that cannot be written or read is reported, the text stays.
    io.saveFileName = [&](QWidget *) { return QDir(plant.path()).filePath("no/such/dir/x.txt"); };
    io.openFileName = io.saveFileName;
    form->setIo(io);
    form->findChild<QPushButton *>("BitBtn1")->click();
    form->findChild<QPushButton *>("BitBtn5")->click();
    // Each failure shows one message, and the two memo lines stay.
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_TRUE(prompt.shown[0].text.startsWith("Cannot create file"));
    EXPECT_TRUE(prompt.shown[1].text.startsWith("Cannot open file"));
    EXPECT_EQ(lines().size(), 2);
}

TEST(Memocomm, ShowmessageTogglesTheEchoOfSentAndReceivedFrames)
{
    test::FakeStation station(1);
    StationRuntime &rt = *station.rt;
    ManualScheduler &sched = station.sched;
    FakeBytePort &port = station.port;
    rt.InstallPointModel(test::OneStationPlant("", "COM1", {test::PlantUnit("A", 3)}));

    QPlainTextEdit memo;
    memo.setObjectName("Memocomm");
    // Attaching adds the showmessage1 action to the memo, which switches the link's echo of
    // frames.
    AttachMemocomm(rt, &memo);
    auto *toggle = memo.findChild<QAction *>("showmessage1");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "showmessage");
    EXPECT_FALSE(rt.link().monitorEcho());

    // The first poll step goes out while echo is off, so the memo stays empty.
    sched.advance(400);
    EXPECT_TRUE(memo.toPlainText().isEmpty()) << "echo is off at start";
    toggle->trigger();
    EXPECT_TRUE(rt.link().monitorEcho());
    rt.link().SendFrame(QByteArray("+++"));
    port.feed("OK");
    // Each echoed frame is a label followed by hex bytes: sent bytes are each followed by a space,
    // received ones each preceded by one.
    EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("发送：2B 2B 2B \n收到： 4F 4B"));
    toggle->trigger();
    rt.link().SendFrame(QByteArray("ATH0\r"));
    // With echo off again, the send adds nothing, leaving the single line break between the two
    // echoed lines.
    EXPECT_EQ(memo.toPlainText().count('\n'), 1);
}

TEST(MonitorPrint, WithoutAPrinterTheTextGoesToAChosenPdfFile)
{
    // With a printer installed, PrintDocument would open the print dialog, so the test runs only
    // where no printer is installed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: printing would show the print dialog";
    TempPlant dir;
    QTextDocument doc;
    doc.setPlainText("AA 03 09 00");
    // The callback chooses the PDF file; an empty name cancels, and no file is written.
    PrintDocument(nullptr, doc, "My Docment", [](QWidget *) { return QString(); });
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "cancelled";
    const QString pdf = QDir(dir.path()).filePath("trace.pdf");
    PrintDocument(nullptr, doc, "My Docment", [&](QWidget *) { return pdf; });
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The PDF signature at the start shows a PDF was written to the chosen path.
    EXPECT_TRUE(f.read(5) == "%PDF-");
}
