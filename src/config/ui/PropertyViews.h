#pragma once
// The read-only views of how a unit or a point behind a picture object is
// configured. The unit view reads the unit's FtuTable row; the point views
// copy the values of the point model at the moment they are opened.

#include "acquisition/PointModel.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QFormLayout;
class QLineEdit;

namespace scada {

class Database;

// A form of labelled read-only values; value(label) is the text shown.
class PropertyView : public QDialog {
    Q_OBJECT
public:
    PropertyView(const QString &objectName, const QString &caption, QWidget *parent);
    QString value(const QString &label) const;

protected:
    QLineEdit *addValue(const QString &label);
    QFormLayout *m_form;
    QHash<QString, QLineEdit *> m_values;
};

class TFormQelProperty : public PropertyView {
    Q_OBJECT
public:
    explicit TFormQelProperty(QWidget *parent = nullptr);
    // Fills the view from the unit's first FtuTable row; false when there is none.
    bool fill(const Database &db, const QString &unitName);
    QCheckBox *enabledBox() const { return m_enabled; }

private:
    QCheckBox *m_enabled;
};

class TFormYaoXinShuXin : public PropertyView {
    Q_OBJECT
public:
    explicit TFormYaoXinShuXin(QWidget *parent = nullptr);
    void fill(const TFtuRec &unit, const TYxRec &point);
    // The colours of the two panels (0x00BBGGRR).
    quint32 normalColour() const { return m_normal; }
    quint32 alarmColour() const { return m_alarm; }

private:
    QWidget *m_normalPanel, *m_alarmPanel;
    quint32 m_normal = 0, m_alarm = 0;
};

class TFormYmProperty : public PropertyView {
    Q_OBJECT
public:
    explicit TFormYmProperty(QWidget *parent = nullptr);
    void fill(const TFtuRec &unit, const TYmRec &point);
};

class TFormYcShuXin : public PropertyView {
    Q_OBJECT
public:
    explicit TFormYcShuXin(QWidget *parent = nullptr);
    void fill(const TFtuRec &unit, const TYcRec &point);
};

// "Alarm State" text of a stored AlarmKind: 0 "From Off to On", 1 "From On
// to Off", 2 "Both", anything else nothing.
QString AlarmKindText(int kind);

} // namespace scada
