// The simulator's line pacing: when each byte is complete at a baud rate
// (the timing itself, not wall time).
#include "LinePacer.h"

#include <gtest/gtest.h>

using namespace qelsim;

TEST(LinePacer, BytesFollowEachOtherAtTheLineRate)
{
    EXPECT_EQ(LinePacer::byteTimeNs(9600), 1'041'667);
    EXPECT_EQ(LinePacer::byteTimeNs(0), 0);

    LinePacer line(9600);
    // a request: 26 bytes offered at once take 26 byte times
    const QList<qint64> request = line.offer(1'000'000, 26);
    ASSERT_EQ(request.size(), 26);
    EXPECT_EQ(request.first(), 1'000'000 + 1'041'667);
    EXPECT_EQ(request.last(), 1'000'000 + 27'083'333); // no drift over the run
    for (int i = 1; i < request.size(); ++i)
        EXPECT_NEAR(double(request[i] - request[i - 1]), 1'041'667.0, 1.0);

    // offered while the line is busy: queued behind the bytes before
    const QList<qint64> more = line.offer(5'000'000, 2);
    EXPECT_EQ(more.first(), request.last() + 1'041'667);
    EXPECT_EQ(line.freeAtNs(), more.last());

    // after a pause: from the moment offered
    const QList<qint64> later = line.offer(100'000'000, 1);
    EXPECT_EQ(later.first(), 100'000'000 + 1'041'667);
}

TEST(LinePacer, WithoutARateEveryByteIsCompleteWhenOffered)
{
    LinePacer line;
    EXPECT_EQ(line.baud(), 0);
    EXPECT_EQ(line.offer(42, 3), (QList<qint64>{42, 42, 42}));
    EXPECT_TRUE(line.offer(50, 0).isEmpty());
    EXPECT_EQ(LinePacer(-5).baud(), 0);
}
