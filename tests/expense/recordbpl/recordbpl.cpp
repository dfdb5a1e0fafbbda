// Stand-in for the accounting module in the expense tests: records each parameter array it is
// handed (one CBOR item per call, appended to the file named by GESTAO_TEST_BPL_RECORD) and
// returns at once, as the real module does when its window is closed.
#include <QCborArray>
#include <QCborValue>
#include <QFile>

#include <cstdlib>

extern "C" Q_DECL_EXPORT void ExecuteBPL(const QCborArray *params)
{
    const char *path = std::getenv("GESTAO_TEST_BPL_RECORD");
    if (!path || !params)
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::Append))
        return;
    file.write(QCborValue(*params).toCbor());
}
