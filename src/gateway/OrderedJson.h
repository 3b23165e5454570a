#pragma once
// One JSON object written with its keys in the order they were added, as
// the documented payloads show them (QJsonObject sorts its keys), and
// cheaply: values go out once per change of every published point.

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace scada {

class OrderedJson {
public:
    OrderedJson &add(const char *key, const QString &value)
    {
        this->key(key);
        string(value);
        return *this;
    }
    OrderedJson &add(const char *key, const char *value) { return add(key, QString::fromUtf8(value)); }
    OrderedJson &add(const char *key, double value)
    {
        this->key(key);
        // JSON has no infinities or NaN.
        m_text += qIsFinite(value) ? QByteArray::number(value, 'g', QLocale::FloatingPointShortest) : "null";
        return *this;
    }
    OrderedJson &add(const char *key, qint64 value)
    {
        this->key(key);
        m_text += QByteArray::number(value);
        return *this;
    }
    OrderedJson &add(const char *key, int value) { return add(key, qint64(value)); }
    OrderedJson &add(const char *key, bool value)
    {
        this->key(key);
        m_text += value ? "true" : "false";
        return *this;
    }
    QByteArray text() const { return m_text.isEmpty() ? QByteArray("{}") : m_text + '}'; }

private:
    void key(const char *k)
    {
        m_text += m_text.isEmpty() ? "{\"" : ",\"";
        m_text += k;
        m_text += "\":";
    }
    void string(const QString &s)
    {
        m_text += '"';
        for (const char c : s.toUtf8()) {
            switch (c) {
            case '"':
                m_text += "\\\"";
                break;
            case '\\':
                m_text += "\\\\";
                break;
            case '\n':
                m_text += "\\n";
                break;
            case '\r':
                m_text += "\\r";
                break;
            case '\t':
                m_text += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    m_text += "\\u00";
                    m_text += "0123456789abcdef"[(c >> 4) & 0xF];
                    m_text += "0123456789abcdef"[c & 0xF];
                } else {
                    m_text += c;
                }
            }
        }
        m_text += '"';
    }
    QByteArray m_text;
};

} // namespace scada
