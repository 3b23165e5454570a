/*
 * Shows a modeless progress window that follows a BlockProgram's signals, then queues the program
 * read so that it starts only after the window is on screen and the event loop runs.
 */
#include "acquisition/ui/ReadBlockDialog.h"

#include "acquisition/BlockProgram.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace scada {

TDlgReadBlock::TDlgReadBlock(QWidget *parent, const QString &unitWord) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgReadBlock"));
    setWindowTitle(QStringLiteral("Read blocks from %1").arg(unitWord));
    auto *label = new QLabel(QStringLiteral("Waiting..."), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("iLedBar1"));
    // The range from kQueueLength holds only until the first progressChanged supplies the read's
    // own maximum.
    m_bar->setRange(0, BlockProgram::kQueueLength);
    m_bar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_bar);
}

void TDlgReadBlock::follow(BlockProgram &program)
{
    // The dialog is the context object, so these connections are dropped when the dialog is freed
    // on close.
    connect(&program, &BlockProgram::progressChanged, this, [this](int position, int maximum) {
        m_bar->setRange(0, maximum);
        m_bar->setValue(position);
    });
    connect(&program, &BlockProgram::programRead, this, &QDialog::close);
    connect(&program, &BlockProgram::readFailed, this, &QDialog::close);
}

TDlgReadBlock *StartProgramRead(QWidget *parent, BlockProgram &program, int address, int unitPosition)
{
    auto *dialog = new TDlgReadBlock(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->follow(program);
    dialog->show();
    // The guard skips the queued read if the program object has been destroyed before the event
    // loop reaches the call.
    QPointer<BlockProgram> p(&program);
    QMetaObject::invokeMethod(
        &program,
        [p, address, unitPosition] {
            if (p)
                p->ReadProgram(uint8_t(address), unitPosition);
        },
        Qt::QueuedConnection);
    return dialog;
}

} // namespace scada
