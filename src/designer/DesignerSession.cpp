/*
 * Runs the designer's document lifecycle and selection edits without a window, reaching the user
 * only through the Prompt and DesignerFileChooser it holds by reference. New, Open and closing
 * first go through askToSave, which may itself run Save or Save As. Open resolves a picture path
 * to the designer document beside it before reading. Edits that change the object list record undo
 * (Begin/Commit or RecordInsertion) and set Modified. Selection holds object identifiers, and
 * these are mapped back to objects or positions by scanning Doc.Objects in list order.
 */
#include "designer/DesignerSession.h"

#include "common/Errors.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace scada {

namespace {
// Bounds for clamping pasted coordinates, which are computed in 64 bits.
constexpr qint64 kMinInt = std::numeric_limits<int>::min();
constexpr qint64 kMaxInt = std::numeric_limits<int>::max();
} // namespace

DesignerSession::DesignerSession(Prompt &prompt, DesignerFileChooser &files, QString programDir)
    : m_prompt(prompt), m_files(files), m_programDir(std::move(programDir))
{
}

// Unlike New, it asks nothing and also forgets which picture files were written. BackColor keeps
// its value.
void DesignerSession::Reset()
{
    Doc = DesignerDocument();
    DocumentName = kUntitled;
    Modified = false;
    Selection.clear();
    Undo.Clear();
    m_savedPictures.clear();
}

// Yes returns Save's result, so a cancelled Save As or a failed write stops the caller. Cancel, or
// any other answer, returns false.
bool DesignerSession::askToSave()
{
    if (!Modified)
        return true;
    const QString text = QStringLiteral("Save changes to %1?").arg(QFileInfo(DocumentName).fileName());
    switch (m_prompt.yesNoCancel(text, QStringLiteral("Confirm"))) {
    case PromptAnswer::Yes:
        return Save();
    case PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

bool DesignerSession::New()
{
    if (!askToSave())
        return false;
    Doc = DesignerDocument();
    DocumentName = kUntitled;
    Selection.clear();
    Undo.Clear();
    Modified = false;
    return true;
}

bool DesignerSession::Open()
{
    if (!askToSave())
        return false;
    const QString path = m_files.openDocument(m_programDir);
    // An empty path means the dialog was cancelled; the current document stays open.
    if (path.isEmpty())
        return false;
    return OpenFile(path);
}

bool DesignerSession::OpenFile(const QString &chosen)
{
    // A picture opens through its designer document beside it.
    QString path = chosen;
    // The suffix is compared without case, so .PIC is redirected too.
    if (QFileInfo(chosen).suffix().compare(QLatin1String("pic"), Qt::CaseInsensitive) == 0) {
        path = DesignerPathFor(chosen);
        if (!QFileInfo::exists(path)) {
            m_prompt.error(QStringLiteral("%1 has no designer document (%2): it cannot be edited here.")
                               .arg(QFileInfo(chosen).fileName(), QFileInfo(path).fileName()));
            return false;
        }
    }
    QStringList errors;
    DesignerDocument doc;
    try {
        // The read goes into a local document first, so a throwing read leaves Doc, its name and
        // the undo history untouched.
        doc = ReadDesignerDocumentFile(path, &errors);
    } catch (const std::exception &e) {
        m_prompt.error(QStringLiteral("open file  failed ,please Try again") + QStringLiteral("\n") +
                       QDir::toNativeSeparators(path) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return false;
    }
    // The objects that could not be read, in one box that names the file.
    if (!errors.isEmpty())
        m_prompt.error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + errors.join(QLatin1Char(' ')));
    // Errors for single objects still open the document with the objects that did read.
    Doc = std::move(doc);
    DocumentName = path;
    // Taken only when the picture beside the document yields a colour; otherwise the previous
    // BackColor stays.
    if (const auto back = PictureBackColor(PicturePathFor(path)))
        BackColor = *back;
    Selection.clear();
    Undo.Clear();
    Modified = false;
    return true;
}

// On success the document takes the new name, and the picture's absolute path is remembered once
// for SavedPicture.
bool DesignerSession::saveTo(const QString &path)
{
    try {
        SaveDesignerFiles(path, Doc, BackColor);
    } catch (const ScadaError &e) {
        // the old files stay and so does the modified flag
        m_prompt.error(e.message());
        return false;
    }
    DocumentName = path;
    Modified = false;
    // Stored absolute so that SavedPicture can match a relative or an absolute spelling of the
    // same file.
    const QString picture = QFileInfo(PicturePathFor(path)).absoluteFilePath();
    if (!m_savedPictures.contains(picture))
        m_savedPictures.append(picture);
    return true;
}

bool DesignerSession::SavedPicture(const QString &path) const
{
    // An empty path never counts as saved. The other path is made absolute the same way saveTo
    // does it.
    return !path.isEmpty() && m_savedPictures.contains(QFileInfo(path).absoluteFilePath());
}

bool DesignerSession::Save()
{
    // A document that has never been saved has no file yet, so it asks for one.
    if (DocumentName == kUntitled)
        return SaveAs();
    return saveTo(DocumentName);
}

bool DesignerSession::SaveAs()
{
    // The dialog starts at the current document, or at the program directory for an untitled one.
    const QString start = DocumentName == kUntitled ? m_programDir : DocumentName;
    QString path = m_files.saveDocument(m_programDir, start);
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    // Any other extension is replaced: report.txt becomes report.pdc in the same folder, and plain
    // report gets .pdc added.
    if (fi.suffix().compare(QLatin1String("pdc"), Qt::CaseInsensitive) != 0)
        path = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdc"));
    const QString pic = PicturePathFor(path);
    // Asks only when the document file does not exist yet but its picture does. Overwriting an
    // existing document's own picture asks nothing.
    if (!QFileInfo::exists(path) && QFileInfo::exists(pic) &&
        !m_prompt.yesNo(pic + QStringLiteral(" is exist, do you want to override it? ")))
        return false;
    return saveTo(path);
}

std::vector<TfrView *> DesignerSession::SelectedObjects() const
{
    std::vector<TfrView *> out;
    for (const auto &o : Doc.Objects)
        if (Selection.count(o->ObjectId))
            out.push_back(o.get());
    return out;
}

// Ascending list positions, the form Undo.Begin takes.
std::vector<int> DesignerSession::SelectedPositions() const
{
    std::vector<int> out;
    for (size_t i = 0; i < Doc.Objects.size(); ++i)
        if (Selection.count(Doc.Objects[i]->ObjectId))
            out.push_back(int(i));
    return out;
}

void DesignerSession::Copy()
{
    // An empty selection keeps the previous clipboard rather than clearing it.
    if (Selection.empty())
        return;
    Clipboard.clear();
    for (TfrView *o : SelectedObjects())
        Clipboard.push_back(o->Clone());
}

void DesignerSession::DeleteSelection()
{
    const std::vector<int> positions = SelectedPositions();
    if (positions.empty())
        return;
    // Begin must copy the objects before erase_if removes them. Commit then finds none of them, so
    // the entry holds only their before copies.
    Undo.Begin(positions);
    std::erase_if(Doc.Objects, [&](const std::unique_ptr<TfrView> &o) { return Selection.count(o->ObjectId) > 0; });
    Undo.Commit();
    Selection.clear();
    Modified = true;
}

void DesignerSession::Cut()
{
    Copy();
    // Instruments leave the selection before deleting, so they stay in the document. Their
    // clipboard copies remain, but Paste skips them.
    for (TfrView *o : SelectedObjects())
        if (o->TypeCode == gtIoComp)
            Selection.erase(o->ObjectId);
    DeleteSelection();
}

void DesignerSession::Paste(QPoint topLeft)
{
    if (Clipboard.empty())
        return;
    // The clipboard copies themselves are moved. Copies at (30,40) and (50,60) with topLeft
    // (100,100) move to (100,100) and (120,120).
    int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
    for (const auto &c : Clipboard)
        left = std::min(left, c->Left), top = std::min(top, c->Top);
    std::vector<int> ids;
    Selection.clear();
    for (auto &c : Clipboard) {
        c->Left = int(qBound<qint64>(kMinInt, qint64(c->Left) - left + topLeft.x(), kMaxInt));
        c->Top = int(qBound<qint64>(kMinInt, qint64(c->Top) - top + topLeft.y(), kMaxInt));
        if (c->TypeCode == gtIoComp)
            continue;
        // Clones are added, so the clipboard stays for further pastes. The existing object list is
        // rebuilt for each copy, so names given earlier in the same paste are seen.
        auto copy = c->Clone();
        const auto existing = Doc.ObjectPointers();
        if (std::any_of(existing.begin(), existing.end(),
                        [&](const TfrView *o) { return o->ObjectName == copy->ObjectName; }))
            copy->ObjectName = UniqueName(copy->BaseName, existing);
        ids.push_back(copy->ObjectId);
        Selection.insert(copy->ObjectId);
        Doc.Objects.push_back(std::move(copy));
    }
    // A paste of only instruments adds nothing and records no undo entry.
    if (!ids.empty()) {
        Undo.RecordInsertion(ids);
        Modified = true;
    }
}

TfrView *DesignerSession::Insert(int typeCode, const QRect &rect)
{
    auto v = CreateObject(typeCode);
    // When CreateObject gives null, nothing is added and nothing is recorded.
    if (!v)
        return nullptr;
    v->ObjectName = UniqueName(v->BaseName, Doc.ObjectPointers());
    v->Left = rect.left(), v->Top = rect.top(), v->Width = rect.width(), v->Height = rect.height();
    ApplyDefaults(*v, Defaults);
    Selection = {v->ObjectId};
    Doc.Objects.push_back(std::move(v));
    // Recorded after the push, since Commit finds the new object by identifier in the list.
    Undo.RecordInsertion({Doc.Objects.back()->ObjectId});
    Modified = true;
    return Doc.Objects.back().get();
}

bool DesignerSession::SetObjectProperty(int objectId, const QString &property, const QString &text)
{
    // The list position is what Undo.Begin takes.
    int position = -1;
    for (size_t i = 0; i < Doc.Objects.size(); ++i)
        if (Doc.Objects[i]->ObjectId == objectId)
            position = int(i);
    if (position < 0)
        return false;
    TfrView &v = *Doc.Objects[size_t(position)];
    int32_t *field = property == QLatin1String("Left")     ? &v.Left
                     : property == QLatin1String("Top")    ? &v.Top
                     : property == QLatin1String("Width")  ? &v.Width
                     : property == QLatin1String("Height") ? &v.Height
                                                           : nullptr;
    if (field) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        // Negative sizes are refused, but positions may be negative. Text " 12 " trims to 12.
        if (!ok || ((field == &v.Width || field == &v.Height) && value < 0))
            return false;
        // An unchanged value succeeds without an undo entry or the modified flag.
        if (*field == value)
            return true;
        Undo.Begin({position});
        *field = value;
    } else if (property == QLatin1String("ObjectName")) {
        const QString name = text.trimmed();
        if (name.isEmpty())
            return false;
        if (name == v.ObjectName)
            return true;
        // Compared without case, so Tag1 is refused while another object is named TAG1. The object
        // itself is skipped, so tag1 can be renamed Tag1.
        for (const auto &o : Doc.Objects)
            if (o.get() != &v && o->ObjectName.compare(name, Qt::CaseInsensitive) == 0)
                return false;
        Undo.Begin({position});
        v.ObjectName = name;
    } else {
        return false;
    }
    // Shared by both branches, each of which called Begin before writing.
    Undo.Commit();
    Modified = true;
    return true;
}

} // namespace scada
