#include "LinePacer.h"

namespace qelsim {

qint64 LinePacer::byteTimeNs(int baud)
{
    if (baud <= 0)
        return 0;
    return (10 * qint64(1'000'000'000) + baud / 2) / baud;
}

QList<qint64> LinePacer::offer(qint64 nowNs, int count)
{
    QList<qint64> due;
    if (count <= 0)
        return due;
    due.reserve(count);
    if (m_baud == 0) {
        due.fill(nowNs, count);
        m_freeAt = qMax(m_freeAt, nowNs);
        return due;
    }
    // Counted from the start of the run in tenths of a bit, so that the
    // rounding of one byte time does not add up over a long run.
    const qint64 start = qMax(nowNs, m_freeAt);
    for (int k = 1; k <= count; ++k)
        due.append(start + (10 * qint64(1'000'000'000) * k + m_baud / 2) / m_baud);
    m_freeAt = due.last();
    return due;
}

} // namespace qelsim
