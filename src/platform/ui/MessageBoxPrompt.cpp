/*
 * Implements Prompt with QMessageBox. Most methods are modal boxes parented to m_parent, and an
 * empty caption falls back to the application display name. notice() shows the only non-modal box
 * and tracks it with a QPointer, so repeated notices raise the open box instead of stacking a new
 * one. confirm() builds its own box with a custom accept button and "Leave it" as both the default
 * and the escape button.
 */
#include "platform/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace scada {

namespace {
QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}
} // namespace

void MessageBoxPrompt::information(const QString &text, const QString &caption)
{
    QMessageBox::information(m_parent, captionOr(caption), text);
}

void MessageBoxPrompt::notice(const QString &text, const QString &caption)
{
    // Boxes deleted on close leave null pointers, which are removed before searching.
    m_notices.removeAll(nullptr);
    for (const QPointer<QMessageBox> &open : std::as_const(m_notices)) {
        // Matched on text only: a notice with the same text but another caption raises the open
        // one.
        if (open->text() == text) {
            open->raise();
            return;
        }
    }
    auto *box = new QMessageBox(QMessageBox::Information, captionOr(caption), text, QMessageBox::Ok, m_parent);
    box->setObjectName(QStringLiteral("NoticeBox"));
    // Deleted when closed, which clears its QPointer in m_notices.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
    m_notices.append(box);
}

void MessageBoxPrompt::warning(const QString &text, const QString &caption)
{
    QMessageBox::warning(m_parent, captionOr(caption), text);
}

void MessageBoxPrompt::error(const QString &text, const QString &caption)
{
    QMessageBox::critical(m_parent, captionOr(caption), text);
}

bool MessageBoxPrompt::yesNo(const QString &text, const QString &caption)
{
    // No is the default, so pressing Enter does not answer yes.
    return QMessageBox::question(m_parent, captionOr(caption), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

bool MessageBoxPrompt::okCancel(const QString &text, const QString &caption)
{
    return QMessageBox::question(m_parent, captionOr(caption), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

bool MessageBoxPrompt::confirm(const QString &text, const QString &acceptText, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, captionOr(caption), text, QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    QPushButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    QPushButton *leave = box.addButton(QStringLiteral("Leave it"), QMessageBox::RejectRole);
    // Enter and Escape both choose to leave.
    box.setDefaultButton(leave);
    box.setEscapeButton(leave);
    box.exec();
    // Closing the box any way other than the accept button returns false.
    return box.clickedButton() == accept;
}

PromptAnswer MessageBoxPrompt::yesNoCancel(const QString &text, const QString &caption)
{
    auto r = QMessageBox::question(m_parent, captionOr(caption), text,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (r == QMessageBox::Yes)
        return PromptAnswer::Yes;
    if (r == QMessageBox::No)
        return PromptAnswer::No;
    // Cancel also covers Escape and closing the window.
    return PromptAnswer::Cancel;
}

} // namespace scada
