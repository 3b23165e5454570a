/*
 * Builds the modal communication monitor, which mirrors the station runtime's poll counters and,
 * while logging, lists each received frame as a text line. The same file holds the free helpers
 * that print a document and wire up the main window's echo memo. The runtime drives the form
 * through signals: monitorFrame goes to UpdateCommMonitor, and the counter signals refresh the
 * fields. Logging runs only between showEvent and closeEvent or done, and follows the Stop box in
 * between. Save and Load convert the memo text to and from Cp936 with CRLF line ends, so a saved
 * log loads back as the same lines.
 */
#include "acquisition/ui/CommMonitor.h"

#include "acquisition/StationRuntime.h"
#include "common/Cp936.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>
#include <QVBoxLayout>

namespace scada {

namespace {

// The object name lets findChild locate the button, and the parent takes ownership of it.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Gives the share of bad exchanges in percent, with up to 15 significant digits and no trailing
// zeros: 1 of 4 gives "25" and 1 of 3 gives "33.3333333333333". Zero exchanges give "0" instead of
// dividing by zero.
QString percentText(quint32 bad, quint32 frames)
{
    if (frames == 0)
        return QStringLiteral("0");
    return QString::number(double(bad) / double(frames) * 100.0, 'g', 15);
}

} // namespace

TFormTongXun::TFormTongXun(StationRuntime &rt, Prompt *prompt, QWidget *parent)
    : QDialog(parent), m_rt(rt), m_prompt(prompt)
{
    setObjectName(QStringLiteral("FormTongXun"));
    setWindowTitle(QStringLiteral("Source Code"));

    auto *fields = new QFormLayout;
    // Each counter is a read-only line edit with its own object name, added to the form as a
    // labelled row.
    auto add = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        fields->addRow(label, e);
        return e;
    };
    m_frames = add("EditFrames", QStringLiteral("Frames"));
    m_errors = add("EditErrors", QStringLiteral("Errors"));
    m_rejected = add("EditRejected", QStringLiteral("Rejected"));
    m_percent = add("EditPercent", QStringLiteral("Percent(%)"));
    m_chars = add("EditChars", QStringLiteral("Chars"));
    m_length = add("EditLength", QStringLiteral("Length"));
    m_checked = add("EditChecked", QStringLiteral("Checked"));
    m_com = add("EditCom", QStringLiteral("COM:"));

    // The memo stays disabled until showEvent, and frames are appended to it only while m_logging
    // is set.
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setEnabled(false);

    m_stop = new QCheckBox(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("CheckBox1"));
    // clicked fires only on user clicks, not on setChecked, and CheckBox1Click relies on this to
    // flip m_logging in step with the box.
    connect(m_stop, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });

    auto *doc = new QGroupBox(QStringLiteral("Doc"), this);
    doc->setObjectName(QStringLiteral("GroupBox1"));
    auto *docRow = new QHBoxLayout(doc);
    QPushButton *save = button(doc, "BitBtn1", QStringLiteral("Save"));
    QPushButton *print = button(doc, "BitBtn2", QStringLiteral("Print"));
    QPushButton *clear = button(doc, "BitBtn3", QStringLiteral("Clear"));
    QPushButton *load = button(doc, "BitBtn5", QStringLiteral("Load"));
    for (QPushButton *b : {save, print, clear, load})
        docRow->addWidget(b);
    connect(save, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(print, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(clear, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(load, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    QPushButton *close = button(this, "BitBtn4", QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *side = new QVBoxLayout;
    side->addLayout(fields);
    side->addWidget(m_stop);
    side->addWidget(doc);
    side->addStretch(1);
    side->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addLayout(side);
    setFixedSize(720, 420);

    // These are the default file choice and printing, and setIo replaces them later. A cancelled
    // dialog gives an empty name, which the click handlers treat as no action.
    m_io.saveFileName = [](QWidget *p) { return QFileDialog::getSaveFileName(p, QStringLiteral("Save")); };
    m_io.openFileName = [](QWidget *p) { return QFileDialog::getOpenFileName(p, QStringLiteral("Load")); };
    m_io.print = [](QWidget *p, QTextDocument &d) { PrintDocument(p, d, printTitle()); };

    // The form is the context object of each connection, so Qt drops them when the form is
    // destroyed.
    connect(&m_rt, &StationRuntime::monitorFrame, this,
            [this](const QString &text, int length, quint8 sum) { UpdateCommMonitor(length, text, sum); });
    // The error figure counts bad frames, polls that went unanswered and
    // replies refused by the frame check.
    connect(&m_rt, &StationRuntime::badFramesChanged, this, [this] {
        // Only the error and port fields change here; the percentage waits for the next frame or
        // counter signal.
        m_errors->setText(QString::number(errorCount()));
        m_com->setText(m_rt.link().portName());
    });
    connect(&m_rt, &StationRuntime::timeoutsChanged, this, [this] { showCounters(); });
    connect(&m_rt, &StationRuntime::rejectedChanged, this, [this] { showCounters(); });
    // Fill the fields at once rather than waiting for the first signal.
    showCounters();
}

quint32 TFormTongXun::errorCount() const
{
    // For example, 2 bad frames, 1 timeout and 1 rejection give 4.
    return m_rt.poll().badFramesCount() + m_rt.poll().timeoutCount() + m_rt.poll().rejectedCount();
}

void TFormTongXun::showCounters()
{
    m_frames->setText(QString::number(m_rt.poll().framesCount()));
    m_errors->setText(QString::number(errorCount()));
    m_rejected->setText(QString::number(m_rt.poll().rejectedCount()));
    // Unanswered polls are exchanges too.
    m_percent->setText(percentText(errorCount(), m_rt.poll().framesCount() + m_rt.poll().timeoutCount() +
                                                     m_rt.poll().rejectedCount()));
    m_chars->setText(QString::number(m_rt.poll().totalBytes()));
    m_com->setText(m_rt.link().portName());
}

void TFormTongXun::UpdateCommMonitor(int length, const QString &line, quint8 checksum)
{
    // The runtime has counted the frame already.
    showCounters();
    m_length->setText(QString::number(length));
    // The checksum shows as two upper-case hex digits, so 10 gives "0A".
    m_checked->setText(QStringLiteral("%1").arg(checksum, 2, 16, QLatin1Char('0')).toUpper());
    // Counters and fields update even when logging is off; only the text line is skipped.
    if (!m_logging)
        return;
    // Once the memo holds kLineLimit blocks, the next frame clears it before appending, so the log
    // restarts instead of growing.
    if (m_memo->blockCount() >= kLineLimit)
        m_memo->clear();
    m_memo->appendPlainText(line);
}

void TFormTongXun::showEvent(QShowEvent *event)
{
    m_memo->setEnabled(true);
    // Logging resumes on each show unless Stop is ticked; the box keeps its state between shows.
    m_logging = !m_stop->isChecked();
    QDialog::showEvent(event);
}

void TFormTongXun::closeEvent(QCloseEvent *event)
{
    // Closing through the window frame stops logging, so no lines are added while the form is
    // hidden.
    m_memo->setEnabled(false);
    m_logging = false;
    QDialog::closeEvent(event);
}

void TFormTongXun::done(int r)
{
    // Covers Close, Escape and accept/reject, which bypass closeEvent.
    m_memo->setEnabled(false);
    m_logging = false;
    QDialog::done(r);
}

void TFormTongXun::CheckBox1Click()
{
    // Flips instead of reading the box: showEvent synced m_logging to it, and each user click then
    // toggles both.
    m_logging = !m_logging;
}

void TFormTongXun::BitBtn1Click()
{
    const QString name = m_io.saveFileName ? m_io.saveFileName(this) : QString();
    if (name.isEmpty())
        return;
    // QSaveFile writes to a temporary file and only commit replaces the target, so a failed write
    // leaves any existing file as it was.
    QSaveFile f(name);
    QByteArray bytes = toCp936(m_memo->toPlainText());
    // Every line, the last included, ends with CRLF: each "\n" and the appended "\r\n" first
    // become "\r\r\n", then collapse back. For example, "a\nb" is written as "a\r\nb\r\n".
    if (!bytes.isEmpty())
        bytes += "\r\n";
    bytes.replace("\n", "\r\n").replace("\r\r\n", "\r\n");
    // A short write also counts as a failure. The error goes to the prompt when one was given;
    // otherwise it is dropped.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (m_prompt)
            m_prompt->error(QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
    }
}

void TFormTongXun::BitBtn2Click()
{
    if (!m_io.print)
        return;
    QTextDocument doc;
    doc.setPlainText(m_memo->toPlainText());
    doc.setMetaInformation(QTextDocument::DocumentTitle, printTitle());
    m_io.print(this, doc);
}

void TFormTongXun::BitBtn3Click()
{
    m_memo->clear();
}

void TFormTongXun::BitBtn5Click()
{
    const QString name = m_io.openFileName ? m_io.openFileName(this) : QString();
    if (name.isEmpty())
        return;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        if (m_prompt)
            m_prompt->error(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()));
        return;
    }
    // Reverses the save: decode Cp936, turn CRLF into LF and drop one final newline, so
    // "a\r\nb\r\n" loads as "a\nb".
    QString text = fromCp936(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    m_memo->clear();
    m_memo->setPlainText(text);
}

void MonitorCommStateCmdExecute(QWidget *parent, StationRuntime &rt, Prompt *prompt)
{
    // The form lives on the stack for one modal run, and its runtime connections end when it is
    // destroyed after exec.
    TFormTongXun form(rt, prompt, parent);
    form.exec();
}

void PrintDocument(QWidget *parent, QTextDocument &doc, const QString &title,
                   const std::function<QString(QWidget *parent)> &pdfFileName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // With no printer installed, the document goes to a PDF file instead. pdfFileName replaces the
    // save dialog, which suggests the title plus ".pdf", and an empty name cancels.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        const QString name =
            pdfFileName ? pdfFileName(parent)
                        : QFileDialog::getSaveFileName(parent, QStringLiteral("Print to PDF"),
                                                       title + QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
        if (name.isEmpty())
            return;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name);
        doc.print(&printer);
        return;
    }
    QPrintDialog dialog(&printer, parent);
    // Prints only when the dialog is accepted, using the settings chosen in it.
    if (dialog.exec() == QDialog::Accepted)
        doc.print(&printer);
}

void AttachMemocomm(StationRuntime &rt, QPlainTextEdit *memo)
{
    if (!memo)
        return;
    // The menu is a child of the memo and is deleted with it, which also ends the toggle's
    // connection.
    auto *menu = new QMenu(memo);
    menu->setObjectName(QStringLiteral("PopupMenuComm"));
    QAction *toggle = menu->addAction(QStringLiteral("showmessage"));
    toggle->setObjectName(QStringLiteral("showmessage1"));
    toggle->setCheckable(true);
    // The check mark starts from the runtime's current echo state.
    toggle->setChecked(rt.link().monitorEcho());
    QObject::connect(toggle, &QAction::triggered, &rt, [rt = &rt, toggle] {
        // Flips the echo, then reads it back, so the check mark shows the runtime's value rather
        // than the action's own toggle.
        rt->link().setMonitorEcho(!rt->link().monitorEcho());
        toggle->setChecked(rt->link().monitorEcho());
    });
    // CustomContextMenu replaces the edit's standard menu with this one, popped up at the click
    // point mapped to screen coordinates.
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(memo, &QWidget::customContextMenuRequested, menu,
                     [memo, menu](const QPoint &at) { menu->popup(memo->mapToGlobal(at)); });
    // Echo lines are appended with no line limit; the memo is the context, so the connection ends
    // with it.
    QObject::connect(&rt, &StationRuntime::monitorLine, memo,
                     [memo](const QString &line) { memo->appendPlainText(line); });
}

} // namespace scada
