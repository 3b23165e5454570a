/*
 * Edits a GIF view object in a two-page dialog. The "Gif" page previews the animation and loads
 * new files; the "Link" page binds the object to a point through a PointSelection. load() fills
 * both pages from an object and store() writes them back. loadClick() copies a chosen GIF into the
 * library folder and records only its file name, and load() later resolves that name against the
 * same folder. The OK button follows whether the preview holds a loaded GIF.
 */
#include "config/ui/GifEditor.h"

#include "config/ui/ConfigWidgets.h"
#include "config/ui/EditorChoosers.h"
#include "config/ui/PointSelection.h"
#include "live/ui/LiveControls.h"
#include "platform/Prompt.h"
#include "store/DataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace scada {

QString GifLibraryFolderOf(const QString &programDir)
{
    // Example: "/opt/app" gives "/opt/app/giflib".
    return QDir(programDir).filePath(QStringLiteral("giflib"));
}

namespace {

// Whether path holds a GIF whose first frame decodes.
bool isReadableGif(const QString &path)
{
    QMovie movie(path);
    return movie.isValid() && movie.jumpToFrame(0) && !movie.currentImage().isNull();
}

// Copies from to to through a temporary file, so that a copy that fails
// leaves the file already there as it was.
bool copyReplacing(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the destination only on commit(), so each
    // early return leaves the existing file untouched.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        // Reads in chunks of 1 << 16 = 65536 bytes. An empty chunk counts as a failure only when
        // the file reports an error; otherwise the loop ends at atEnd().
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return false;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return out.commit();
}

// The name part of a chosen file: the text after its last separator.
QString namePart(const QString &file)
{
    // The largest of the three positions wins, so either slash and a drive colon all count.
    // Example: "C:\gifs\a.gif" cuts at 7 and gives "a.gif"; "C:a.gif" cuts at the colon (1) and
    // gives "a.gif". A name with no separator gives -1, so mid(0) returns it whole.
    const qsizetype cut = qMax(qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))),
                               file.lastIndexOf(QLatin1Char(':')));
    return file.mid(cut + 1);
}

} // namespace

TFormGifEditor::TFormGifEditor(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TFormGifEditor"));
    setWindowTitle(QStringLiteral("Gif Editor"));
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(Pages);

    auto *gifPage = new QWidget(Pages);
    auto *gl = new QHBoxLayout(gifPage);
    Preview = new GifControl(gifPage);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setMinimumSize(160, 120);
    Preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    gl->addWidget(Preview, 1);
    auto *side = new QVBoxLayout;
    LoadBtn = NamedButton(QStringLiteral("LoadBtn"), QStringLiteral("Load"), gifPage);
    KeepRunBox = new QCheckBox(QStringLiteral("Keep Run"), gifPage);
    KeepRunBox->setObjectName(QStringLiteral("KeepRunBox"));
    side->addWidget(LoadBtn);
    side->addWidget(KeepRunBox);
    side->addWidget(new QLabel(QStringLiteral("If selected then "), gifPage));
    side->addWidget(new QLabel(QStringLiteral("gif can't stop"), gifPage));
    side->addStretch();
    gl->addLayout(side);
    Pages->addTab(gifPage, QStringLiteral("Gif"));

    auto *linkPage = new QWidget(Pages);
    auto *lf = new QFormLayout(linkPage);
    StationBox = new QComboBox(linkPage);
    StationBox->setObjectName(QStringLiteral("StationBox"));
    UnitBox = new QComboBox(linkPage);
    UnitBox->setObjectName(QStringLiteral("UnitBox"));
    lf->addRow(QStringLiteral("Station"), StationBox);
    lf->addRow(QStringLiteral("Controler"), UnitBox);
    Grid = new QTableView(linkPage);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lf->addRow(Grid);
    Pages->addTab(linkPage, QStringLiteral("Link"));

    auto *row = new QHBoxLayout;
    row->addStretch();
    OkBtn = NamedButton(QStringLiteral("OkBtn"), QStringLiteral("Ok"), this);
    CancelBtn = NamedButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), this);
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LoadBtn, &QPushButton::clicked, this, &TFormGifEditor::loadClick);

    // PointSelection fills StationBox, UnitBox and Grid from the YcTable and keeps the chosen
    // station, unit and point that store() reads.
    selection = new PointSelection(*ctx.data, StationBox, UnitBox, ctx.data->YcTable, Grid, this);
    selection->setGridFields({"Station", "OffIndex", "FtuName", "Point", "Property"}, {"", "", "Controler", "", ""});
    // Only a successful showGif() enables OK, so a fresh dialog cannot be accepted until a GIF is
    // shown.
    OkBtn->setEnabled(false);
}

bool TFormGifEditor::showGif(const QString &path)
{
    // The animation runs only when loading succeeded, and OK takes the same result.
    const bool loaded = Preview->LoadFromFile(path);
    Preview->SetAnimate(loaded);
    OkBtn->setEnabled(loaded);
    return loaded;
}

void TFormGifEditor::load(const TfrGifView &obj)
{
    selection->show(obj.BindStation, obj.BindUnit, obj.BindPoint);
    KeepRunBox->setChecked(obj.KeepRunning != 0);
    // gifFile holds the name alone, so the path is rebuilt from the current program directory.
    gifFile = obj.GifFile;
    // an object's GIF lies in the library folder, where the live picture
    // finds it; a missing one leaves the preview empty until "Load"
    if (!gifFile.trimmed().isEmpty())
        showGif(QDir(GifLibraryFolderOf(m_ctx.programDir)).filePath(gifFile));
    else
        showGif(QString());
}

void TFormGifEditor::loadClick()
{
    const QString folder = GifLibraryFolderOf(m_ctx.programDir);
    // A missing folder is created with its parents before the chooser opens, so the copy below has
    // a destination. If creating it fails, nothing else happens.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        m_ctx.prompt->error(QStringLiteral("Create %1 failed!").arg(folder));
        return;
    }
    const QString file = m_ctx.choosers->chooseOpenFile(this, QStringLiteral("Gif files (*.gif)|*.gif"));
    if (file.isEmpty())
        return;
    const QFileInfo chosen(file);
    if (!chosen.isFile()) {
        m_ctx.prompt->error(QStringLiteral("The File : %1 is not exist").arg(file));
        return;
    }
    // a file that is no GIF is refused before it reaches the library, so
    // that it never replaces a GIF there
    if (!isReadableGif(file)) {
        m_ctx.prompt->error(QStringLiteral("The path of the GifFile is error!"));
        OkBtn->setEnabled(false);
        return;
    }
    const QString name = namePart(file);
    const QString target = QDir(folder).filePath(name);
    // The copy is skipped when the chosen file's canonical directory is the library folder itself.
    // There the file would be copied onto itself; it is loaded in place instead.
    if (chosen.canonicalPath() != QFileInfo(folder).canonicalFilePath()) {
        // Declining the overwrite leaves the preview and gifFile as they were.
        if (QFileInfo::exists(target) &&
            !m_ctx.prompt->yesNo(target + QStringLiteral(" is exist, do you want to override it? "),
                                 QStringLiteral("Copy file ")))
            return;
        if (!copyReplacing(file, target)) {
            m_ctx.prompt->error(QStringLiteral("Copy file is faild."));
            return;
        }
    }
    // The preview loads the library copy, not the chosen file, so it shows what the live picture
    // will find.
    if (!showGif(target)) {
        m_ctx.prompt->error(QStringLiteral("The path of the GifFile is error!"));
        return;
    }
    // gifFile changes only after the preview succeeded; every earlier return keeps the previous
    // name.
    gifFile = name;
}

void TFormGifEditor::store(TfrGifView &obj) const
{
    obj.BindStation = uint16_t(selection->station);
    obj.BindUnit = uint16_t(selection->unit);
    obj.BindPoint = uint16_t(selection->point);
    obj.KeepRunning = KeepRunBox->isChecked() ? 1 : 0;
    obj.GifFile = gifFile;
    // The still image is taken from the frame the preview currently shows. With no movie or no
    // decoded frame, obj keeps its previous StillImage.
    if (const QMovie *m = Preview->Movie(); m && !m->currentImage().isNull())
        obj.StillImage = Graphic::fromImage(m->currentImage());
}

} // namespace scada
