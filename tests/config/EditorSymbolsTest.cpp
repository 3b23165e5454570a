/*
 * Tests the symbol library from writing its files to loading one into a picture object. Each test
 * writes a fresh library into its own temporary folder, so no test sees another's files. The tests
 * check the byte change between stored files and metafiles, the selection dialog's previews and
 * its load failures, and the editor that hands the chosen metafile to a TfrWmfView. The dialog
 * tests build an EditorPlant for its fake prompt and read the prompt's recorded text to check
 * failures. The reference for every loaded metafile is DecodeSymbolBytes applied to the file on
 * disk.
 */
#include "EditorPlant.h"
#include "config/SymbolLibrary.h"
#include "config/ui/SymbolSelectDialog.h"
#include "pictures/EmfPlayer.h"

#include <QListWidget>
#include <QTreeWidget>

using namespace scada;
using namespace scada::test;

TEST(Symbols, LibraryWritesEveryFileAsALoadableVariedDrawing)
{
    TempPlant dir;
    const QString folder = dir.file("WmfFiles");
    // WriteSymbolLibrary returns how many files it wrote; asserting 180 first stops the test
    // before a short library makes every later lookup fail.
    ASSERT_EQ(WriteSymbolLibrary(folder), 180);
    const QList<SymbolCategory> &cats = SymbolCategories();
    for (int c = 0; c < cats.size(); ++c) {
        // previous is reset for each category, so each file is compared only with the file before
        // it in the same category, and the first file is compared with an empty array.
        QByteArray previous;
        for (int n = 0; n < cats[c].count; ++n) {
            const QString path = SymbolFilePath(dir.path(), cats[c], n);
            const SymbolLoad load = LoadSymbolFile(path);
            ASSERT_TRUE(load.ok) << path.toStdString() << " " << load.error.toStdString();
            EXPECT_NE(load.metafile, previous) << path.toStdString();
            // A non-null rendered image shows the metafile can be drawn, not just that the file
            // decoded.
            EXPECT_FALSE(EmfPlayer::Render(load.metafile).isNull()) << path.toStdString();
            previous = load.metafile;
        }
    }
    // Names count from zero (FaMen0 is the first file); the existing 21 and the missing 22 pin the
    // end of that category, so the writer neither stops short nor writes past its count.
    EXPECT_TRUE(QFileInfo::exists(folder + "/FaMen0.dat"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/BianDianZhan21.dat"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/BianDianZhan22.dat"));
}

TEST(Symbols, StoredBytesAreTheMetafileWithTheFirstTenIncreased)
{
    QByteArray stored(12, '\0');
    stored[1] = char(0xFF);
    stored[10] = 7;
    // Decoding takes one from each of the first ten bytes, wrapping around: stored 0x00 reads 0xFF
    // and stored 0xFF reads 0xFE.
    const QByteArray decoded = DecodeSymbolBytes(stored);
    ASSERT_EQ(decoded.size(), 12);
    EXPECT_EQ(uint8_t(decoded[0]), 255); // 0 reads 255
    EXPECT_EQ(uint8_t(decoded[1]), 254);
    EXPECT_EQ(uint8_t(decoded[10]), 7); // beyond the tenth byte: unchanged
    // Encoding adds the one back, so encoding the decoded bytes restores the stored bytes exactly,
    // including the wrapped zero.
    EXPECT_EQ(EncodeSymbolFile(decoded), stored);
    // Input shorter than ten bytes decodes to an empty array rather than being changed in part.
    EXPECT_TRUE(DecodeSymbolBytes(QByteArray(9, 'x')).isEmpty());
}

TEST(Symbols, SelectDialogLoadsThePreviewsFileAndRefusesBadOnes)
{
    EditorPlant plant;
    ASSERT_EQ(WriteSymbolLibrary(plant.dir.file("WmfFiles")), 180);
    TFormWmfSelect dlg(plant.dir.path(), plant.prompt);
    EXPECT_EQ(dlg.windowTitle(), "Wmf Select Dialog");
    EXPECT_EQ(dlg.Tree->currentItem()->text(0), "Valve");
    // Previews are named from 1 while files are numbered from 0, so item 0, Valve1, is file 0.
    ASSERT_EQ(dlg.Icons->count(), 23);
    EXPECT_EQ(dlg.Icons->item(0)->text(), "Valve1");
    EXPECT_EQ(dlg.Icons->iconSize(), QSize(64, 64));
    dlg.Tree->setCurrentItem(dlg.Tree->topLevelItem(0));
    EXPECT_FALSE(dlg.Icons->isEnabled());

    // the thirteenth "Jar" is Guan12.dat
    QTreeWidgetItem *jar = dlg.Tree->topLevelItem(0)->child(7);
    ASSERT_EQ(jar->text(0), "Jar");
    dlg.Tree->setCurrentItem(jar);
    ASSERT_EQ(dlg.Icons->count(), 45);
    EXPECT_EQ(dlg.Icons->item(12)->text(), "Jar13");
    // open() shows the dialog without blocking, so the double-click can be emitted afterwards and
    // result() read straight away.
    dlg.open();
    emit dlg.Icons->itemDoubleClicked(dlg.Icons->item(12));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Metafile, DecodeSymbolBytes(plant.dir.read("WmfFiles/Guan12.dat")));
    EXPECT_TRUE(plant.prompt.shown.isEmpty());

    const QString dir = plant.dir.file("WmfFiles/");
    struct Case {
        QByteArray bytes; // empty: the file is removed
        QString message;
    };
    // Guan3.dat is the file behind item 3. A missing file gives the "No found" message and a
    // present but unloadable one gives "Failed to load", each with the full path.
    const Case cases[] = {
        {QByteArray(), "No found " + dir + "Guan3.dat"},
        {QByteArray("\x02\x01", 2), "Failed to load " + dir + "Guan3.dat"},
        {QByteArray(200, 'z'), "Failed to load " + dir + "Guan3.dat"},
    };
    for (const Case &c : cases) {
        // Removing first means the empty case leaves the file missing, and every other case writes
        // its bytes into a new file.
        QFile::remove(dir + "Guan3.dat");
        if (!c.bytes.isEmpty())
            plant.dir.write("WmfFiles/Guan3.dat", c.bytes);
        plant.prompt.clear();
        // Clears the Accepted result left by the earlier double-click.
        dlg.setResult(0);
        dlg.open();
        emit dlg.Icons->itemDoubleClicked(dlg.Icons->item(3));
        EXPECT_EQ(plant.prompt.lastText(), c.message);
        EXPECT_TRUE(dlg.isVisible()); // the dialog stays open
        dlg.hide();
    }
}

TEST(Symbols, ObjectTakesTheLoadedMetafileUnchanged)
{
    EditorPlant plant;
    ASSERT_EQ(WriteSymbolLibrary(plant.dir.file("WmfFiles")), 180);
    TfrWmfView obj;
    // The driver double-clicks the first preview, which accepts the dialog, so edit reports a
    // change and no reject follows.
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        auto &dlg = static_cast<TFormWmfSelect &>(d);
        emit dlg.Icons->itemDoubleClicked(dlg.Icons->item(0));
    }));
    EXPECT_EQ(obj.Metafile.kind(), Graphic::Metafile);
    // The object holds the metafile exactly as the dialog loaded it: FaMen0.dat decoded, the file
    // behind item 0.
    EXPECT_EQ(obj.Metafile.bytes(), DecodeSymbolBytes(plant.dir.read("WmfFiles/FaMen0.dat")));
}

namespace {
// Saves a window's picture where SCADA_SCREENSHOTS names a folder (for
// people looking at the dialogs; nothing depends on it).
void keepScreenshot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("SCADA_SCREENSHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}
} // namespace

TEST(Symbols, PreviewsShowTheFilesDrawingsAndEmptyFramesForMissingFiles)
{
    EditorPlant plant;
    ASSERT_EQ(WriteSymbolLibrary(plant.dir.file("WmfFiles")), 180);
    // Removing FaMen1.dat makes item 1 the missing-file preview.
    QFile::remove(plant.dir.file("WmfFiles/FaMen1.dat"));
    TFormWmfSelect dlg(plant.dir.path(), plant.prompt);
    dlg.show();
    // A preview counts as drawn when at least one pixel has a gray value below 128, so a light,
    // empty frame counts as undrawn.
    auto inked = [&](int row) {
        const QImage img = dlg.Icons->item(row)->icon().pixmap(64, 64).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(0));
    EXPECT_FALSE(inked(1)); // the missing file shows an empty frame
    keepScreenshot(dlg, "symbol-library.png");
}
