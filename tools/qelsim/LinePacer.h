#pragma once
// The timing of bytes in one direction of a serial line at a given baud
// rate, 10 bits a byte (start bit, 8 data bits, stop bit). A byte offered
// while the line is busy follows the bytes before it; a byte is complete
// one byte time after it started. Baud 0 means no pacing: every byte is
// complete when it is offered. Times are nanoseconds of any monotonic clock.

#include <QList>
#include <QtGlobal>

namespace qelsim {

class LinePacer {
public:
    explicit LinePacer(int baud = 0) : m_baud(baud > 0 ? baud : 0) {}

    int baud() const { return m_baud; }
    // Nanoseconds that one byte takes on the line (0 without pacing).
    static qint64 byteTimeNs(int baud);
    // Offers count bytes at nowNs; returns the time each one is complete,
    // in order.
    QList<qint64> offer(qint64 nowNs, int count);
    // The time the last byte offered is complete.
    qint64 freeAtNs() const { return m_freeAt; }

private:
    int m_baud;
    qint64 m_freeAt = 0;
};

} // namespace qelsim
