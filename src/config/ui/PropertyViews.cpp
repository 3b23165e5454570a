/*
 * Builds read-only property dialogs. PropertyView lays out a form of labelled read-only line edits
 * and keeps each edit under its label; the four subclasses add their labels in the constructor and
 * set the texts in fill. The unit view looks up its FtuTable row through Database, while the point
 * views copy fields of the unit and point records they are given. Each fill finds an edit by the
 * same label string the constructor added, so the two label lists have to match.
 */
#include "config/ui/PropertyViews.h"

#include "config/ConfigStore.h"
#include "store/Database.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace scada {

namespace {

// The low byte is red, the next is green and the third is blue, matching the 0x00BBGGRR layout.
// For example, 0x0000FF gives "#ff0000" and 0xFF0000 gives "#0000ff".
QString colourName(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)).name();
}

// Only ASCII letters and digits are kept after "Value". "Station Name" becomes "ValueStationName",
// and a label with none of them, such as each of the pulse view's labels, becomes just "Value".
QString objectNameOf(const QString &label)
{
    QString n = QStringLiteral("Value");
    for (QChar c : label)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            n += c;
    return n;
}

} // namespace

QString AlarmKindText(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("From Off to On");
    case 1:
        return QStringLiteral("From On to Off");
    case 2:
        return QStringLiteral("Both");
    default:
        return {};
    }
}

PropertyView::PropertyView(const QString &objectName, const QString &caption, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    m_form = new QFormLayout(this);
}

// Each edit is owned by the dialog and is added as a new row of whatever layout m_form points to
// at call time. If the same label is added twice, the later edit replaces the earlier one in
// m_values, but both rows stay in the form.
QLineEdit *PropertyView::addValue(const QString &label)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(objectNameOf(label));
    e->setReadOnly(true);
    m_form->addRow(label, e);
    m_values.insert(label, e);
    return e;
}

QString PropertyView::value(const QString &label) const
{
    // An unknown label finds no edit in the hash, so the result is an empty string.
    const QLineEdit *e = m_values.value(label);
    return e ? e->text() : QString();
}

// ------------------------------------------------------------------ unit view --

TFormQelProperty::TFormQelProperty(QWidget *parent)
    : PropertyView(QStringLiteral("FormQelProperty"), QStringLiteral("Qel Property"), parent)
{
    for (const char *l : {"Station Name", "Qel Name", "Description", "Qel Address", "Marked", "QelType", "Yc Num",
                          "YxNum", "Ym Num", "Protocol Type", "Phone Code"})
        addValue(QLatin1String(l));
    // The checkbox is disabled, so it only shows the stored Enabled flag.
    m_enabled = new QCheckBox(QStringLiteral("Enabled"), this);
    m_enabled->setObjectName(QStringLiteral("CheckBoxEnabled"));
    m_enabled->setEnabled(false);
    m_form->addRow(m_enabled);
}

bool TFormQelProperty::fill(const Database &db, const QString &unitName)
{
    // Only the first 20 characters of the name are matched, bound as a value. When several rows
    // match, the first one returned is shown.
    const QList<QVariantMap> rows =
        db.rows(QStringLiteral("FtuTable"), QStringLiteral("FtuName = ?"), {unitName.left(20)});
    if (rows.isEmpty())
        return false;
    const QVariantMap &r = rows.front();
    // Each label passed here must be one the constructor added, or no edit is found. FtuType 1 is
    // shown as "20" and any other value as "10".
    auto set = [this](const char *label, const QString &v) { m_values.value(QLatin1String(label))->setText(v); };
    set("Station Name", r.value("Station").toString());
    set("Qel Name", r.value("FtuName").toString());
    set("Description", r.value("Describe").toString());
    set("Qel Address", r.value("FtuAddress").toString());
    set("Marked", r.value("Mark").toString());
    set("QelType", r.value("FtuType").toInt() == 1 ? QStringLiteral("20") : QStringLiteral("10"));
    set("Yc Num", r.value("YcNum").toString());
    set("YxNum", r.value("YxNum").toString());
    set("Ym Num", r.value("DdNum").toString());
    set("Protocol Type", r.value("ProtocolType").toString());
    set("Phone Code", r.value("PhoneCode").toString());
    m_enabled->setChecked(r.value("Enabled").toBool());
    return true;
}

// --------------------------------------------------------------- digital view --

TFormYaoXinShuXin::TFormYaoXinShuXin(QWidget *parent)
    : PropertyView(QStringLiteral("FormYaoXinShuXin"), QStringLiteral("Didital Property"), parent)
{
    for (const char *l :
         {"Station", "QelName", "YxPoint", "Property", "State", "Contact", "Alarm level", "Alarm State"})
        addValue(QLatin1String(l));
    // The two panels are plain widgets at least 40 x 16 in size; fill sets their colour through a
    // style sheet.
    m_normalPanel = new QWidget(this);
    m_normalPanel->setObjectName(QStringLiteral("PanelNormal"));
    m_alarmPanel = new QWidget(this);
    m_alarmPanel->setObjectName(QStringLiteral("PanelAlarm"));
    for (QWidget *p : {m_normalPanel, m_alarmPanel}) {
        p->setMinimumSize(40, 16);
        p->setAutoFillBackground(true);
    }
    m_form->addRow(QStringLiteral("NormalColor"), m_normalPanel);
    m_form->addRow(QStringLiteral("AlarmColor "), m_alarmPanel);
}

void TFormYaoXinShuXin::fill(const TFtuRec &unit, const TYxRec &point)
{
    m_values.value(QStringLiteral("Station"))->setText(unit.stationName);
    m_values.value(QStringLiteral("QelName"))->setText(unit.name);
    m_values.value(QStringLiteral("YxPoint"))->setText(point.name);
    m_values.value(QStringLiteral("Property"))->setText(point.property);
    m_values.value(QStringLiteral("State"))->setText(point.state ? QStringLiteral("On") : QStringLiteral("Off"));
    // A touchKind of 1 reads "Normal Close" and any other value reads "Normal Open"; a true state
    // reads "On".
    m_values.value(QStringLiteral("Contact"))
        ->setText(point.touchKind == 1 ? QStringLiteral("Normal Close") : QStringLiteral("Normal Open"));
    // "Alarm level" shows the point's videoTrigger number.
    m_values.value(QStringLiteral("Alarm level"))->setText(QString::number(point.videoTrigger));
    m_values.value(QStringLiteral("Alarm State"))->setText(AlarmKindText(point.alarmKind));
    // The raw colours are kept, so normalColour() and alarmColour() return the values the panels
    // were painted from.
    m_normal = point.normalColor;
    m_alarm = point.alarmColor;
    m_normalPanel->setStyleSheet(QStringLiteral("background-color: %1").arg(colourName(m_normal)));
    m_alarmPanel->setStyleSheet(QStringLiteral("background-color: %1").arg(colourName(m_alarm)));
}

// ----------------------------------------------------------------- pulse view --

TFormYmProperty::TFormYmProperty(QWidget *parent)
    : PropertyView(QStringLiteral("FormYmProperty"), QStringLiteral("遥脉属性"), parent)
{
    for (const char *l : {"厂站名：", "控制器名：", "遥脉点名：", "属性：", "系数：", "数值："})
        addValue(QString::fromUtf8(l));
}

void TFormYmProperty::fill(const TFtuRec &unit, const TYmRec &point)
{
    // The values are listed in the same order as the label loop below, because i pairs each value
    // with its label by position.
    const QStringList v{unit.stationName,     unit.name, point.name, point.property, RealText(point.coefficient),
                        RealText(point.value)};
    int i = 0;
    for (const char *l : {"厂站名：", "控制器名：", "遥脉点名：", "属性：", "系数：", "数值："})
        m_values.value(QString::fromUtf8(l))->setText(v[i++]);
}

// ---------------------------------------------------------------- analog view --

TFormYcShuXin::TFormYcShuXin(QWidget *parent)
    : PropertyView(QStringLiteral("FormYcShuXin"), QStringLiteral("Analog Property"), parent)
{
    auto *group = new QGroupBox(QStringLiteral("Monitor Up"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *inner = new QFormLayout(group);
    m_form->addRow(group);
    // addValue always adds rows to m_form, so swapping in the group's layout puts all twelve rows
    // inside the group box. The second swap makes m_form the dialog's own layout again.
    std::swap(m_form, inner);
    for (const char *l : {"Station", "Qel", "Point", "Quotiety", "Unit", "Property", "Alarm Low", "Alarm Up",
                          "Monitor Low", "Monitot Up", "Quotiety_A", "Quotiety_B"})
        addValue(QLatin1String(l));
    std::swap(m_form, inner);
}

void TFormYcShuXin::fill(const TFtuRec &unit, const TYcRec &p)
{
    auto set = [this](const char *label, const QString &v) { m_values.value(QLatin1String(label))->setText(v); };
    set("Station", unit.stationName);
    set("Qel", unit.name);
    set("Point", p.name);
    set("Quotiety", RealText(p.coefficient));
    set("Unit", p.unitText);
    set("Property", p.property);
    set("Alarm Low", RealText(p.alarmLow));
    set("Alarm Up", RealText(p.alarmHigh));
    set("Monitor Low", RealText(p.qualifiedLow));
    set("Monitot Up", RealText(p.qualifiedHigh));
    set("Quotiety_A", RealText(p.coefficientA));
    set("Quotiety_B", RealText(p.coefficientB));
}

} // namespace scada
