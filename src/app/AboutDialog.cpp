/*
 * Builds a fixed-size modal About box. Its product and maker texts are filled in at each show from
 * the unit word and from the maker block that the branding number selects. An event filter on the
 * link panel and on its three labels highlights the label under the pointer. Releasing the mouse
 * on a label hands its text to openLink, with a "mailto:" prefix for the mail label.
 */
#include "app/AboutDialog.h"

#include "platform/Desktop.h"
#include <QApplication>

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace scada {

const QList<MakerBlock> &TFormAbout::makerBlocks()
{
    // The list is built once, on the first call, and has two entries. Only branding 0 and 1 pick
    // their own block.
    static const QList<MakerBlock> blocks = {
        {QStringLiteral("Scada System project team"), QStringLiteral("https://scada-system.example.org"),
         QStringLiteral("https://scada-system.example.org/support"),
         QStringLiteral("support@scada-system.example.org")},
        {QStringLiteral("Scada System integrators"), QStringLiteral("https://scada-system.example.org/partners"),
         QStringLiteral("https://scada-system.example.org/docs"), QStringLiteral("partners@scada-system.example.org")},
    };
    return blocks;
}

TFormAbout::TFormAbout(const QString &unitWord, int branding, QWidget *parent)
    : QDialog(parent), m_unitWord(unitWord), m_branding(branding)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About this system"));
    setModal(true);
    // By default links go to the desktop handler; a test may replace openLink after construction.
    openLink = [](const QString &link) { OpenUrlWithDesktop(QUrl(link)); };

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    m_product = new QLabel(this);
    m_product->setObjectName(QStringLiteral("ProductName"));
    QFont big = m_product->font();
    // The product name is drawn bold at 1.6 times the normal size, for example 9 pt becomes 14.4
    // pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_product->setFont(big);
    m_version = new QLabel(QStringLiteral("Version: %1").arg(QStringLiteral(SCADA_VERSION)), this);
    m_version->setObjectName(QStringLiteral("Version"));
    m_company = new QLabel(this);
    m_company->setObjectName(QStringLiteral("Company"));

    m_linkPanel = new QWidget(this);
    m_linkPanel->setObjectName(QStringLiteral("Panel1"));
    // Mouse tracking lets MouseMove arrive with no button pressed, so moving over the panel's free
    // space between labels clears all highlights.
    m_linkPanel->setMouseTracking(true);
    m_linkPanel->installEventFilter(this);
    auto *links = new QVBoxLayout(m_linkPanel);
    links->setContentsMargins(8, 8, 8, 8);
    m_web1 = new QLabel(m_linkPanel);
    m_web1->setObjectName(QStringLiteral("WebLabel1"));
    m_web2 = new QLabel(m_linkPanel);
    m_web2->setObjectName(QStringLiteral("WebLabel2"));
    m_mail = new QLabel(m_linkPanel);
    m_mail->setObjectName(QStringLiteral("MailLabel"));
    for (QLabel *l : {m_web1, m_web2, m_mail}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        // Every label starts in the normal, non-underlined style.
        setLinkStyle(l, false);
        links->addWidget(l);
    }

    auto *text = new QVBoxLayout;
    text->addWidget(m_product);
    text->addWidget(m_version);
    text->addWidget(m_company);
    text->addWidget(m_linkPanel);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The size is fixed at the content's size hint, but never smaller than 420 by 240.
    setFixedSize(sizeHint().expandedTo(QSize(420, 240)));
}

void TFormAbout::showEvent(QShowEvent *event)
{
    m_product->setText(QStringLiteral("Scada for  %1 ").arg(m_unitWord));
    const auto &blocks = makerBlocks();
    // value() falls back to the first block for any index out of range, for example a branding of
    // 5 or -1.
    const MakerBlock &b = blocks.value(m_branding, blocks.first());
    m_company->setText(b.company);
    m_web1->setText(b.web1);
    m_web2->setText(b.web2);
    m_mail->setText(b.mail);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TFormAbout::setLinkStyle(QLabel *label, bool hot)
{
    QFont f = label->font();
    f.setBold(true);
    f.setUnderline(hot);
    label->setFont(f);
    QPalette p = label->palette();
    // A hot label turns blue. Otherwise it takes the dialog's own text colour, which undoes an
    // earlier highlight.
    p.setColor(QPalette::WindowText, hot ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
    label->setPalette(p);
}

bool TFormAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // Entering or moving over a label highlights that label. Moving over the bare panel resets all
    // three labels.
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        if (label) {
            setLinkStyle(label, true);
        } else if (watched == m_linkPanel) {
            for (QLabel *l : {m_web1, m_web2, m_mail})
                setLinkStyle(l, false);
        }
    } else if (event->type() == QEvent::Leave && label) {
        setLinkStyle(label, false);
    } else if (event->type() == QEvent::MouseButtonRelease && label) {
        // Only the mail label gets the "mailto:" prefix; the web labels open their text as it
        // stands.
        if (label == m_mail)
            openLink(QStringLiteral("mailto:") + label->text());
        else
            openLink(label->text());
        // The release is consumed here so that it goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace scada
