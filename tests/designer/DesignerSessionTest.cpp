// The designer's document session: the save question on New, Open and
// closing (also when the save fails), Save As, the background colour rule,
// and the clipboard.
#include "designer/DesignerSession.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Returns preset paths in place of the open and save dialogs and counts how often each was asked
// for; the comma operator counts first and then returns the path.
struct FakeChooser : DesignerFileChooser {
    QString openPath, savePath;
    int opened = 0, saved = 0;
    QString openDocument(const QString &) override { return ++opened, openPath; }
    QString saveDocument(const QString &, const QString &) override { return ++saved, savePath; }
};

// s is declared last because it is built from references to prompt and files and from plant's
// path, and members are initialised in declaration order.
struct Fixture {
    TempPlant plant;
    FakePrompt prompt;
    FakeChooser files;
    DesignerSession s{prompt, files, plant.path()};

    // a modified document named path (written once)
    void modifiedDocument(const QString &path)
    {
        // Saves one line under path, then adds a second, so the document is modified while the
        // file on disk holds the first state; a failing ASSERT_TRUE here only returns from this
        // helper.
        s.Insert(gtLine, QRect(0, 0, 10, 10));
        files.savePath = path;
        ASSERT_TRUE(s.SaveAs());
        s.Insert(gtLine, QRect(20, 0, 10, 10));
    }
};

} // namespace

// Each answer is tried with New, Open and ConfirmClose (op 0, 1, 2) on a fresh fixture. Replacing
// Main.pic by a folder makes the save fail; then the operation must stop, the document must stay
// modified and Main.pdc must keep its old bytes.
TEST(DesignerSession, SaveQuestionOnNewOpenAndClose)
{
    struct Case {
        const char *what;
        PromptAnswer answer;
        bool picIsFolder; // the save fails
        bool proceeds;
        bool savedNow;
    } cases[] = {
        {"yes saves", PromptAnswer::Yes, false, true, true},
        {"no discards", PromptAnswer::No, false, true, false},
        {"cancel stops", PromptAnswer::Cancel, false, false, false},
        {"yes with a failing save stops", PromptAnswer::Yes, true, false, false},
    };
    for (const Case &c : cases) {
        for (int op = 0; op < 3; ++op) {
            SCOPED_TRACE(std::string(c.what) + " op " + std::to_string(op));
            Fixture f;
            f.modifiedDocument(f.plant.file("Main.pdc"));
            // The bytes on disk are kept, so a later difference shows that the Yes answer wrote
            // the document.
            const QByteArray before = f.plant.read("Main.pdc");
            if (c.picIsFolder) {
                QFile::remove(f.plant.file("Main.pic"));
                QDir(f.plant.path()).mkdir("Main.pic");
            }
            f.prompt.queue(c.answer);
            // Open needs a file to pick once the question lets it go on.
            f.files.openPath = f.plant.file("Main.pdc");
            const bool proceeded = op == 0 ? f.s.New() : op == 1 ? f.s.Open() : f.s.ConfirmClose();
            EXPECT_EQ(proceeded, c.proceeds);
            ASSERT_FALSE(f.prompt.shown.isEmpty());
            EXPECT_EQ(f.prompt.shown.first().text, "Save changes to Main.pdc?");
            EXPECT_EQ(f.prompt.shown.first().caption, "Confirm");
            EXPECT_EQ(f.plant.read("Main.pdc") != before, c.savedNow);
            if (!c.proceeds)
                EXPECT_TRUE(f.s.Modified) << "the changes are still unsaved";
            if (c.picIsFolder)
                EXPECT_EQ(f.plant.read("Main.pdc"), before) << "the old document stays";
            // A New that goes on leaves an untitled, empty document with nothing to undo.
            if (op == 0 && c.proceeds) {
                EXPECT_EQ(f.s.DocumentName, kUntitled);
                EXPECT_TRUE(f.s.Doc.Objects.empty());
                EXPECT_FALSE(f.s.Undo.CanUndo());
            }
        }
    }
}

// A one-byte Bad.pdc fails to open. The message starts with the fixed text and the path with
// native separators, then ": " and a reason, and the one-object document stays loaded.
TEST(DesignerSession, OpenFailuresAndEarlyEnds)
{
    Fixture f;
    f.plant.write("Bad.pdc", QByteArray("\x30", 1));
    f.s.Insert(gtLine, QRect(0, 0, 5, 5));
    f.s.Modified = false;
    EXPECT_FALSE(f.s.OpenFile(f.plant.file("Bad.pdc")));
    const QString bad = QDir::toNativeSeparators(f.plant.file("Bad.pdc"));
    EXPECT_TRUE(f.prompt.lastText().startsWith("open file  failed ,please Try again\n" + bad + ": "))
        << f.prompt.lastText().toStdString();
    EXPECT_EQ(f.s.Doc.Objects.size(), 1u) << "the current document stays";

    DesignerDocument doc;
    doc.Objects.push_back(CreateObject(gtLine));
    doc.Objects.push_back(CreateObject(gtLine));
    const QByteArray whole = WriteDesignerDocument(doc);
    // A two-object document with its last 20 bytes cut off still opens. It keeps the first object
    // and reports the second as Object[1], counting from zero.
    f.plant.write("Cut.pdc", whole.left(whole.size() - 20));
    EXPECT_TRUE(f.s.OpenFile(f.plant.file("Cut.pdc")));
    EXPECT_EQ(f.prompt.lastText(), QDir::toNativeSeparators(f.plant.file("Cut.pdc")) + ": Object[1] Load Error!");
    EXPECT_EQ(f.s.Doc.Objects.size(), 1u);
}

TEST(DesignerSession, BackgroundColourOfSavedPictures)
{
    // Open takes the colour of the picture beside the document when its
    // header reads, else keeps the current one; New keeps it.
    struct Case {
        const char *what;
        QByteArray picBeside; // empty: none
        uint32_t want;
    } cases[] = {
        {"picture beside", {}, 0x00FF00},
        {"no picture", "-", 0x0000FF},
        {"unreadable picture", "\x05", 0x0000FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        DesignerDocument doc;
        SaveDesignerFiles(f.plant.file("Other.pdc"), doc, 0x00FF00);
        // "-" deletes the picture that SaveDesignerFiles wrote and any other non-empty bytes
        // overwrite it. An empty value leaves that picture in place with colour 0x00FF00.
        if (c.picBeside == "-")
            QFile::remove(f.plant.file("Other.pic"));
        else if (!c.picBeside.isEmpty())
            f.plant.write("Other.pic", c.picBeside);
        // 0x0000FF is the colour that must survive when no picture header can be read.
        f.s.BackColor = 0x0000FF; // confirmed in the page options
        ASSERT_TRUE(f.s.OpenFile(f.plant.file("Other.pdc")));
        EXPECT_EQ(f.s.BackColor, c.want);
        // MarkChanged makes Save write again, so the picture read back shows which colour the
        // session kept.
        f.s.MarkChanged();
        ASSERT_TRUE(f.s.Save());
        EXPECT_EQ(PictureBackColor(f.plant.file("Other.pic")), c.want);
        ASSERT_TRUE(f.s.New());
        EXPECT_EQ(f.s.BackColor, c.want);
    }
}

// A save path with no extension gets .pic and .pdc. An existing Pumps.pic brings the overwrite
// question: No leaves its colour 0x123456 and the document modified, and Yes writes the one object
// and renames the document Pumps.pdc.
TEST(DesignerSession, SaveAsAsksBeforeReplacingAPicture)
{
    Fixture f;
    PictureDocument old;
    old.BackColor = 0x123456;
    WritePictureFile(f.plant.file("Pumps.pic"), old);
    f.s.Insert(gtLine, QRect(0, 0, 5, 5));
    f.files.savePath = f.plant.file("Pumps"); // the extension is added
    f.prompt.queue(PromptAnswer::No);
    EXPECT_FALSE(f.s.SaveAs());
    EXPECT_EQ(f.prompt.lastText(), f.plant.file("Pumps.pic") + " is exist, do you want to override it? ");
    EXPECT_EQ(PictureBackColor(f.plant.file("Pumps.pic")), 0x123456u);
    EXPECT_TRUE(f.s.Modified);
    f.prompt.queue(PromptAnswer::Yes);
    EXPECT_TRUE(f.s.SaveAs());
    EXPECT_EQ(f.s.DocumentName, f.plant.file("Pumps.pdc"));
    EXPECT_EQ(ReadPictureFile(f.plant.file("Pumps.pic")).Objects.size(), 1u);
    EXPECT_FALSE(f.s.Modified);
    // an untitled Save goes through the dialog
    ASSERT_TRUE(f.s.New());
    // Dialog calls so far. An untitled Save must ask once more, and with the cleared path it
    // returns false.
    const int dialogs = f.files.saved;
    f.files.savePath.clear();
    f.s.MarkChanged();
    EXPECT_FALSE(f.s.Save());
    EXPECT_EQ(f.files.saved, dialogs + 1);
}

// Cut on a line and an instrument removes only the line. Two pastes at one point stack two lines
// at (100, 100) with different names and select only the newest, and one Undo takes away just that
// paste.
TEST(DesignerSession, ClipboardPastesStackedCopiesButNoInstruments)
{
    Fixture f;
    TfrView *a = f.s.Insert(gtLine, QRect(30, 40, 10, 10));
    TfrView *inst = f.s.Insert(gtIoComp, QRect(50, 60, 10, 10));
    f.s.Selection = {a->ObjectId, inst->ObjectId};
    f.s.Cut();
    ASSERT_EQ(f.s.Doc.Objects.size(), 1u) << "the instrument stays";
    EXPECT_EQ(f.s.Doc.Objects[0]->TypeCode, gtIoComp);
    f.s.Paste(QPoint(100, 100));
    f.s.Paste(QPoint(100, 100));
    ASSERT_EQ(f.s.Doc.Objects.size(), 3u);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(f.s.Doc.Objects[i]->TypeCode, gtLine);
        EXPECT_EQ(QPoint(f.s.Doc.Objects[i]->Left, f.s.Doc.Objects[i]->Top), QPoint(100, 100));
    }
    EXPECT_NE(f.s.Doc.Objects[1]->ObjectName, f.s.Doc.Objects[2]->ObjectName);
    EXPECT_EQ(f.s.Selection, std::set<int>{f.s.Doc.Objects[2]->ObjectId});
    f.s.Undo.Undo();
    EXPECT_EQ(f.s.Doc.Objects.size(), 2u);
}
