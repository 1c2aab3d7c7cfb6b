// A plain Qt Serial Port client: the yardstick for vq742-cli read who. It opens the port given
// at 115200 baud, asks station 1 for WHO and prints the reply; exit 1 without one.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSerialPort>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite))
        return 1;
    port.write("\x02"
               "001WHO\x03\r\n");
    QByteArray reply;
    const QDeadlineTimer deadline(1000);
    while (!reply.endsWith('\n') && port.waitForReadyRead(int(deadline.remainingTime())))
        reply += port.readAll();
    std::fwrite(reply.constData(), 1, std::size_t(reply.size()), stdout);
    return reply.endsWith('\n') ? 0 : 1;
}
