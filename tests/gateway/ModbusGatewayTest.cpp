// The Modbus side: the answers under the map (exceptions included) and a
// real client, mbpoll, on loopback.
#include "GatewayFixture.h"

#include "gateway/ModbusGateway.h"

#include <QModbusPdu>
#include <QRegularExpression>

using namespace scada;
using namespace scada::test;

namespace {

struct ModbusGatewayTest : ::testing::Test {
    GatewayPlant p;
    // Taken by FreePort when the fixture is built, so another process could claim it before the
    // gateway listens.
    int port = FreePort();

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(p.open());
        // Unit 0 (Intake, 20 channels): two analog values, digital inputs;
        // unit 1 silent, unit 2 not polled.
        p.unit(0).yc[0].value = 12.5;
        // 12.5 and -3.25 are exact in single precision, so the expected register bytes and mbpoll
        // output can be compared exactly.
        p.unit(0).yc[1].value = -3.25;
        p.unit(0).yx[4].state = true;
        p.unit(0).yx[6].state = true;
        // The three units are set up for the three state values checked later: unit 0 replied (0),
        // unit 1 is silent (1) and unit 2 is not polled (2).
        p.unit(0).lastReply = QTime::currentTime();
        p.unit(1).lastReply = QTime::currentTime();
        p.unit(1).silentSince = QDateTime::currentDateTime();
        p.unit(2).mark = 0;
    }
    void startModbus(const QByteArray &more = {})
    {
        // The extra lines in more are appended after the port, which is how the write and
        // client-list tests add their settings.
        p.writeIni("[Modbus]\nEnabled=1\nAddress=127.0.0.1\nPort=" + QByteArray::number(port) + "\n" + more);
        p.startGateway();
        ASSERT_TRUE(p.gateway->modbusListening()) << p.messages().join('\n').toStdString();
    }
    // mbpoll once against the gateway; its output and exit code.
    std::pair<QString, int> mbpoll(const QStringList &args)
    {
        ChildProcess c;
        c.p.setProcessChannelMode(QProcess::MergedChannels);
        // -0 makes references start at zero to match the map's addresses, -1 polls once, and -o 2
        // limits the wait for a reply.
        c.p.start(QStringLiteral("mbpoll"),
                  QStringList{"-m", "tcp", "-a", "1", "-p", QString::number(port), "-0", "-1", "-o", "2"} + args +
                      QStringList{"127.0.0.1"});
        // An EXPECT rather than an ASSERT, so the output is still returned and shown even after a
        // timeout.
        EXPECT_TRUE(waitFor([&] { return c.p.state() == QProcess::NotRunning; }, 15000));
        return {QString::fromUtf8(c.p.readAll()), c.p.exitCode()};
    }
    std::pair<QString, int> mbpollWrite(const QStringList &args, const QString &value)
    {
        ChildProcess c;
        c.p.setProcessChannelMode(QProcess::MergedChannels);
        // The write form drops -1 and puts the value after the host.
        c.p.start(QStringLiteral("mbpoll"),
                  QStringList{"-m", "tcp", "-a", "1", "-p", QString::number(port), "-0", "-o", "2"} + args +
                      QStringList{"127.0.0.1", value});
        EXPECT_TRUE(waitFor([&] { return c.p.state() == QProcess::NotRunning; }, 15000));
        return {QString::fromUtf8(c.p.readAll()), c.p.exitCode()};
    }
};

QModbusRequest read(QModbusPdu::FunctionCode fc, quint16 start, quint16 count)
{
    return QModbusRequest(fc, start, count);
}

} // namespace

TEST_F(ModbusGatewayTest, AnswersUnderTheMapAndRefusesEverythingElse)
{
    ASSERT_NO_FATAL_FAILURE(startModbus());
    ModbusGateway &m = *p.gateway->modbus();
    const int analog = int(m.map().analog.size());
    const int digital = int(m.map().digital.size());
    // Each analog value takes two input registers, so with 90 values the last valid register is 2
    // * 90 - 1 = 179.
    ASSERT_EQ(analog, 90); // the demo plant's YcTable rows
    struct Case {
        const char *what;
        QModbusRequest request;
        // Standard Modbus exception codes: 1 is illegal function, 2 illegal data address and 3
        // illegal data value. 126 registers is one more than a single read may ask for.
        int exception; // 0: answered
    } cases[] = {
        {"floats of the first unit", read(QModbusPdu::ReadInputRegisters, 0, 4), 0},
        {"the last analog register", read(QModbusPdu::ReadInputRegisters, quint16(2 * analog - 1), 1), 0},
        {"one past the analog registers", read(QModbusPdu::ReadInputRegisters, quint16(2 * analog), 1), 2},
        {"unit states", read(QModbusPdu::ReadInputRegisters, 30000, 6), 0},
        {"a unit that is not there", read(QModbusPdu::ReadInputRegisters, 30000, 7), 2},
        {"below the unit states", read(QModbusPdu::ReadInputRegisters, 29999, 1), 2},
        {"too many registers", read(QModbusPdu::ReadInputRegisters, 0, 126), 3},
        {"all discrete inputs", read(QModbusPdu::ReadDiscreteInputs, 0, quint16(digital)), 0},
        {"past the discrete inputs", read(QModbusPdu::ReadDiscreteInputs, quint16(digital), 1), 2},
        {"an output coil", read(QModbusPdu::ReadCoils, 12, 8), 0},
        {"an input is no coil", read(QModbusPdu::ReadCoils, 0, 1), 2},
        {"holding registers are not served", read(QModbusPdu::ReadHoldingRegisters, 0, 1), 1},
        {"a coil write without AllowWrites", QModbusRequest(QModbusPdu::WriteSingleCoil, quint16(12), quint16(0xFF00)),
         1},
        {"a register write", QModbusRequest(QModbusPdu::WriteSingleRegister, quint16(0), quint16(1)), 1},
        {"a truncated read", QModbusRequest(QModbusPdu::ReadInputRegisters, QByteArray("\x00", 1)), 3},
    };
    for (const Case &c : cases) {
        const QModbusResponse r = m.answer(c.request);
        // A request that is answered must carry no exception at all.
        EXPECT_EQ(r.isException() ? int(r.exceptionCode()) : 0, c.exception) << c.what;
    }
    // Floats high word first, unit states 0/1/2.
    const QByteArray floats = m.answer(read(QModbusPdu::ReadInputRegisters, 0, 4)).data();
    // The byte count is 4 registers * 2 = 08, followed by 12.5 as 0x41480000 and -3.25 as
    // 0xC0500000, high word first.
    EXPECT_EQ(floats.toHex(), QByteArray("08"
                                         "41480000"
                                         "c0500000"));
    const QByteArray states = m.answer(read(QModbusPdu::ReadInputRegisters, 30000, 3)).data();
    // The byte count is 3 * 2 = 06, followed by one register per unit, in unit order.
    EXPECT_EQ(states.toHex(), QByteArray("06"
                                         "0000"
                                         "0001"
                                         "0002"));
    // Answering the refused coil write left no switch queued.
    EXPECT_FALSE(p.station->rt.poll().switchPending()); // the refused write reached nothing
}

TEST_F(ModbusGatewayTest, MbpollReadsFloatsInputsAndStatesAndHasItsWriteRefused)
{
    ASSERT_NO_FATAL_FAILURE(startModbus());
    // -B reads the high word first, matching the order the gateway sends.
    auto [floats, rc1] = mbpoll({"-t", "3:float", "-B", "-r", "0", "-c", "2"});
    EXPECT_EQ(rc1, 0) << floats.toStdString();
    // Either spacing mbpoll may use after the reference is accepted.
    EXPECT_TRUE(floats.contains("[0]: \t12.5") || floats.contains("[0]: 12.5")) << floats.toStdString();
    EXPECT_TRUE(floats.contains("-3.25")) << floats.toStdString();

    // Inputs 4 and 6 were set true in SetUp. Input 5 reads 0.
    auto [inputs, rc2] = mbpoll({"-t", "1", "-r", "4", "-c", "3"});
    EXPECT_EQ(rc2, 0) << inputs.toStdString();
    EXPECT_TRUE(inputs.contains(QRegularExpression("\\[4\\]:\\s+1"))) << inputs.toStdString();
    EXPECT_TRUE(inputs.contains(QRegularExpression("\\[5\\]:\\s+0"))) << inputs.toStdString();
    EXPECT_TRUE(inputs.contains(QRegularExpression("\\[6\\]:\\s+1"))) << inputs.toStdString();

    auto [states, rc3] = mbpoll({"-t", "3", "-r", "30000", "-c", "3"});
    EXPECT_EQ(rc3, 0) << states.toStdString();
    EXPECT_TRUE(states.contains(QRegularExpression("\\[30000\\]:\\s+0"))) << states.toStdString();
    EXPECT_TRUE(states.contains(QRegularExpression("\\[30001\\]:\\s+1"))) << states.toStdString();
    EXPECT_TRUE(states.contains(QRegularExpression("\\[30002\\]:\\s+2"))) << states.toStdString();

    // Without AllowWrites, the gateway answers illegal function, and mbpoll exits with an error.
    auto [write, rc4] = mbpollWrite({"-t", "0", "-r", "12"}, "1");
    EXPECT_NE(rc4, 0);
    EXPECT_TRUE(write.contains("Illegal function", Qt::CaseInsensitive)) << write.toStdString();
    EXPECT_FALSE(p.station->rt.poll().switchPending());
    // After mbpoll has exited, the gateway counts no connected client.
    EXPECT_EQ(p.gateway->modbusClients(), 0);
}

TEST_F(ModbusGatewayTest, AnAllowedWriteSwitchesTheOutputThroughTheQueueAndIsLogged)
{
    // Writes are allowed only for the listed loopback client.
    ASSERT_NO_FATAL_FAILURE(startModbus("AllowWrites=1\nAllowedClients=127.0.0.1\n"));
    auto [out, rc] = mbpollWrite({"-t", "0", "-r", "12"}, "1");
    EXPECT_EQ(rc, 0) << out.toStdString();
    // An allowed write queues the switch frame and logs a message naming the client.
    EXPECT_TRUE(p.station->rt.poll().switchPending());
    EXPECT_TRUE(p.hasMessage(QStringLiteral("switch on from Modbus client 127.0.0.1")))
        << p.messages().join('\n').toStdString();
    // The coil reads what the unit reports, not what was written.
    EXPECT_FALSE(p.unit(0).yx[12].state);
    const QModbusResponse coil = p.gateway->modbus()->answer(read(QModbusPdu::ReadCoils, 12, 1));
    // One data byte with bit 0 clear: the coil reads off until the unit reports the new state.
    EXPECT_EQ(coil.data().toHex(), QByteArray("0100"));
    // One switch at a time: a second one while the first is under way is refused.
    const QModbusResponse busy =
        p.gateway->modbus()->answer(QModbusRequest(QModbusPdu::WriteSingleCoil, quint16(13), quint16(0xFF00)));
    // While the first switch is still pending, a second coil write is answered with
    // ServerDeviceBusy.
    EXPECT_EQ(busy.exceptionCode(), QModbusPdu::ServerDeviceBusy);
}

TEST_F(ModbusGatewayTest, AClientNotAllowedIsDisconnectedAtOnce)
{
    // The loopback client is not in the list, so it is dropped before any read is answered.
    ASSERT_NO_FATAL_FAILURE(startModbus("AllowedClients=10.1.2.3\n"));
    auto [out, rc] = mbpoll({"-t", "3", "-r", "30000", "-c", "1"});
    EXPECT_NE(rc, 0) << out.toStdString();
    EXPECT_FALSE(out.contains("[30000]:")) << out.toStdString();
    EXPECT_TRUE(p.hasMessage(QStringLiteral("Modbus client 127.0.0.1 is not allowed")));
    EXPECT_EQ(p.gateway->modbusClients(), 0);
}

TEST_F(ModbusGatewayTest, APortThatCannotBeTakenIsNamedAndTheStationGoesOn)
{
    // Holding the port here makes the gateway's listen fail, and the failure must appear as a
    // message naming the address.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, quint16(port)));
    p.writeIni("[Modbus]\nEnabled=1\nPort=" + QByteArray::number(port) + "\n");
    p.startGateway();
    EXPECT_FALSE(p.gateway->modbusListening());
    EXPECT_TRUE(p.hasMessage(QStringLiteral("Modbus server cannot listen on 127.0.0.1:%1").arg(port)));
}
