// The exception log and the program-wide exception handler.
#include "history/ExceptionLog.h"
#include "common/Errors.h"
#include "history/ui/ExceptionHandler.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <gtest/gtest.h>
#include <stdexcept>

using namespace scada;

namespace {

// Builds a local QDateTime from its parts; ms defaults to zero, so most cases fall on a whole
// second.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Hands out the given moments one after another.
struct SteppingClock {
    // Moments still to hand out. The last one is never removed, so a one-entry list acts as a
    // fixed clock and a longer list repeats its final moment once the others are used.
    QList<QDateTime> moments;
    TGlobalExHandler::Now fn()
    {
        // takeFirst is used only while more than one moment remains. Every SteppingClock here is
        // given at least one moment. The lambda captures this, so the clock must outlive the
        // handler that calls it.
        return [this] { return moments.size() > 1 ? moments.takeFirst() : moments.first(); };
    }
};

} // namespace

// Year, month, day and hour are unpadded, while minutes and seconds take two digits, so 9, 5, 3
// prints as 9:05:03. The time is dropped only when every part, milliseconds included, is zero; one
// millisecond past midnight still prints 0:00:00.
TEST(ExceptionLog, TimestampShowsTimeExceptAtExactMidnight)
{
    struct Case {
        QDateTime when;
        const char *text;
    } cases[] = {
        {at(2005, 3, 12, 10, 15, 30), "2005-3-12 10:15:30"},
        {at(2005, 3, 12, 9, 5, 3), "2005-3-12 9:05:03"},
        {at(2005, 12, 1, 0, 0, 0), "2005-12-1"},
        {at(2005, 12, 1, 0, 0, 0, 1), "2005-12-1 0:00:00"},
        {at(2005, 12, 1, 23, 59, 59), "2005-12-1 23:59:59"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExceptionLogTimestamp(c.when).toStdString(), c.text);
}

// Each call shows one Error box captioned "scada:error" with the message as given. It then appends
// "[stamp]", two spaces, the exception class name run straight into the message, and a newline. A
// newline inside the message is written as is, so that entry spans two lines of the file.
TEST(ExceptionLog, HandlerShowsThenAppendsOldestFirstWithMessageUnchanged)
{
    TempPlant plant;
    FakePrompt prompt;
    // One moment per call, so the two log lines get consecutive seconds.
    SteppingClock clock{{at(2005, 3, 12, 10, 15, 30), at(2005, 3, 12, 10, 15, 31)}};
    TGlobalExHandler handler(prompt, plant.path(), clock.fn());

    handler.HandleException(nullptr, EDBEngineError("Table is busy."));
    handler.HandleException(nullptr, EConvertError("'abc' is not a valid integer value\nsecond line"));

    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[0].kind, PromptKind::Error);
    EXPECT_EQ(prompt.shown[0].caption, "scada:error");
    EXPECT_EQ(prompt.shown[0].text, "Table is busy.");
    EXPECT_EQ(prompt.shown[1].text, "'abc' is not a valid integer value\nsecond line");

    EXPECT_EQ(QString::fromUtf8(plant.read("except.txt")),
              "[2005-3-12 10:15:30]  EDBEngineErrorTable is busy.\n"
              "[2005-3-12 10:15:31]  EConvertError'abc' is not a valid integer value\n"
              "second line\n");
}

TEST(ExceptionLog, AppendsToExistingFileAndKeepsNonAsciiText)
{
    TempPlant plant;
    // The existing line must survive: the handler appends and does not rewrite the file.
    plant.write("except.txt", "[2004-1-1 1:00:00]  EInOutErrorold\n");
    FakePrompt prompt;
    // Exact midnight, so the new line's stamp carries only the date.
    SteppingClock clock{{at(2005, 3, 12, 0, 0, 0)}};
    TGlobalExHandler handler(prompt, plant.path(), clock.fn());

    handler.HandleException(nullptr, EInOutError(QString::fromUtf8("文件错误")));

    EXPECT_EQ(QString::fromUtf8(plant.read("except.txt")), QString::fromUtf8("[2004-1-1 1:00:00]  EInOutErrorold\n"
                                                                             "[2005-3-12]  EInOutError文件错误\n"));
}

TEST(ExceptionLog, UnwritableLogIsSwallowedAfterTheBox)
{
    TempPlant plant;
    // A directory sits where the log file should be, so opening the log for writing fails.
    ASSERT_TRUE(QDir(plant.path()).mkdir("except.txt")); // a folder where the file should be
    FakePrompt prompt;
    TGlobalExHandler handler(prompt, plant.path());

    // A failed append is reported as false rather than thrown, which is what lets HandleException
    // go on after its box.
    EXPECT_FALSE(AppendExceptionLog(plant.path(), "x\n"));
    EXPECT_NO_THROW(handler.HandleException(nullptr, ECommError("port lost")));
    EXPECT_NO_THROW(handler.HandleException(nullptr, ECommError("port lost again")));
    EXPECT_EQ(prompt.texts(), QStringList({"port lost", "port lost again"}));

    // A log folder that does not exist is handled the same way: the box still shows and nothing
    // escapes.
    TGlobalExHandler nowhere(prompt, plant.file("no/such/folder"));
    EXPECT_NO_THROW(nowhere.HandleException(nullptr, ECommError("third")));
    EXPECT_EQ(prompt.lastText(), "third");
}

namespace {

// A prompt whose box runs "its own event loop", in which another exception
// escapes (or whose box itself fails).
class NestingPrompt : public FakePrompt {
public:
    // Set after construction, because the handler must be built with this prompt first.
    TGlobalExHandler *handler = nullptr;
    bool throwInstead = false;
    // Records the box, then either throws as a failing box would, or re-enters the handler with a
    // new exception, as a nested event loop inside a modal box could.
    void error(const QString &text, const QString &caption) override
    {
        FakePrompt::error(text, caption);
        if (throwInstead)
            throw std::runtime_error("box failed");
        handler->HandleException(nullptr, EReadError("again: " + text));
    }
};

} // namespace

TEST(ExceptionLog, ExceptionWhileBoxIsOpenIsLoggedNotShown)
{
    TempPlant plant;
    NestingPrompt prompt;
    SteppingClock clock{{at(2005, 3, 12, 10, 0, 0)}};
    TGlobalExHandler handler(prompt, plant.path(), clock.fn());
    prompt.handler = &handler;

    // The nested exception is logged first: the outer call writes its own line only after its box
    // returns.
    handler.HandleException(nullptr, EReadError("paint"));

    EXPECT_EQ(prompt.texts(), QStringList({"paint"}));
    EXPECT_EQ(QString::fromUtf8(plant.read("except.txt")), "[2005-3-12 10:00:00]  EReadErroragain: paint\n"
                                                           "[2005-3-12 10:00:00]  EReadErrorpaint\n");

    // The next exception after the box closed is shown again; a box that
    // fails does not keep its line out of the log.
    prompt.throwInstead = true;
    // With throwInstead set, the box itself throws. HandleException contains that throw, still
    // writes the line, and shows boxes again because the earlier box has closed.
    EXPECT_NO_THROW(handler.HandleException(nullptr, EReadError("later")));
    EXPECT_EQ(prompt.lastText(), "later");
    EXPECT_TRUE(QString::fromUtf8(plant.read("except.txt")).endsWith("EReadErrorlater\n"));
}

namespace {

// Counts every User event and runs raise when one is set. Any other event type goes to
// QObject::event.
class Thrower : public QObject {
public:
    std::function<void()> raise;
    int seen = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            ++seen;
            if (raise)
                raise();
            // Returning true marks the User event as handled, so notify reports true when nothing
            // throws.
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(ExceptionLog, NotifyGuardHandsEscapedExceptionsToHandler)
{
    TempPlant plant;
    FakePrompt prompt;
    SteppingClock clock{{at(2005, 3, 12, 10, 15, 30)}};
    TGlobalExHandler handler(prompt, plant.path(), clock.fn());
    Thrower target;
    QEvent ev(QEvent::User);
    // What ScadaApplication::notify does: the base notify under the guard.
    auto send = [&](TGlobalExHandler *h) {
        // deliverGuarded runs the delivery; if it throws, the exception goes to h and the call
        // returns false instead of propagating.
        return deliverGuarded(h, &target, [&] { return qApp->notify(&target, &ev); });
    };

    EXPECT_TRUE(send(&handler)); // nothing thrown: delivered as usual
    EXPECT_TRUE(prompt.shown.isEmpty());

    // Standard exceptions are logged under their std:: name. bad_alloc is logged as EOutOfMemory
    // with message "std::bad_alloc", and a thrown non-exception value as Exception with "Unknown
    // exception".
    struct Case {
        std::function<void()> raise;
        const char *line;
    } cases[] = {
        {[] { throw EDBEngineError("Key violation."); }, "EDBEngineErrorKey violation."},
        {[] { throw std::out_of_range("index 7"); }, "std::out_of_range"
                                                     "index 7"},
        {[] { throw std::bad_alloc(); }, "EOutOfMemory"
                                         "std::bad_alloc"},
        {[] { throw 42; }, "ExceptionUnknown exception"},
    };
    // Every line carries the same stamp, because the clock holds a single moment.
    QString expected;
    for (const Case &c : cases) {
        target.raise = c.raise;
        EXPECT_FALSE(send(&handler));
        expected += QStringLiteral("[2005-3-12 10:15:30]  ") + c.line + '\n';
    }
    // Five deliveries in all (one clean send plus four throwing cases) but only four boxes, one
    // per throw.
    EXPECT_EQ(target.seen, 5);
    EXPECT_EQ(prompt.shown.size(), 4);
    EXPECT_EQ(prompt.shown.first().caption, "scada:error");
    EXPECT_EQ(QString::fromUtf8(plant.read("except.txt")), expected);

    // No handler installed: still contained.
    target.raise = [] { throw EDBEngineError("dropped"); };
    // With no handler the guard still catches and returns false. The inner check tests the return
    // value; the outer check tests that nothing escaped.
    EXPECT_NO_THROW(EXPECT_FALSE(send(nullptr)));
}
