#pragma once
// One JSON object written with its keys in the order they were added, as
// the documented payloads show them (QJsonObject sorts its keys).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace scada {

class OrderedJson {
public:
    OrderedJson &add(const char *key, const QJsonValue &value)
    {
        m_text += m_text.isEmpty() ? "{" : ",";
        m_text += encode(QString::fromLatin1(key));
        m_text += ':';
        m_text += encode(value);
        return *this;
    }
    QByteArray text() const { return m_text.isEmpty() ? QByteArray("{}") : m_text + '}'; }

private:
    static QByteArray encode(const QJsonValue &value)
    {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }
    QByteArray m_text;
};

} // namespace scada
