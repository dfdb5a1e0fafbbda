/*
 * Drives UnitRunner with a table of four units whose routines write to a shared log, and checks
 * order, repetition and recovery from a failed initialisation. The log and the switch that makes
 * unit B fail are globals, because the table holds plain function pointers; init() resets both
 * before each test. Each test then compares the log with the expected sequence.
 */
#include "module/unitrunner.h"

#include <QStringList>
#include <QTest>

#include <stdexcept>

namespace {

QStringList g_log;
bool g_failB = false;

void initA() { g_log << "init A"; }
void finalA() { g_log << "final A"; }
// Throws before logging, so a failed attempt leaves no "init B" in the log.
void initB()
{
    if (g_failB)
        throw std::runtime_error("B");
    g_log << "init B";
}
void finalB() { g_log << "final B"; }
void initC() { g_log << "init C"; }
void finalC() { g_log << "final C"; }

// Required has no routines, so the runner must accept null pointers and pass over them.
const PackageUnitInfo kUnits[] = {
    {"Required", nullptr, nullptr},
    {"A", &initA, &finalA},
    {"B", &initB, &finalB},
    {"C", &initC, &finalC},
};
const PackageInfoTable kTable = {4, kUnits};

} // namespace

class tst_UnitRunner : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        g_log.clear();
        g_failB = false;
    }

    void shouldInitialiseInTableOrderAndFinaliseInReverse()
    {
        // Given a table of units, when the package is initialised and finalised
        UnitRunner runner(kTable);
        runner.initialize();
        runner.finalize();
        // Then each routine ran once, finalisations last unit first
        QCOMPARE(g_log, QStringList({"init A", "init B", "init C", "final C", "final B", "final A"}));
    }

    void shouldRunEachInitialisationOnlyOnce()
    {
        UnitRunner runner(kTable);
        runner.initialize();
        runner.initialize();
        QCOMPARE(g_log, QStringList({"init A", "init B", "init C"}));
        // Four, not three: the unit without routines counts as initialised as well.
        QCOMPARE(runner.initializedCount(), 4);
    }

    void shouldInitialiseAgainAfterFinalisation()
    {
        UnitRunner runner(kTable);
        runner.initialize();
        runner.finalize();
        runner.finalize(); // nothing left to finalise
        g_log.clear();
        runner.initialize();
        QCOMPARE(g_log, QStringList({"init A", "init B", "init C"}));
    }

    void shouldFinaliseOnlyTheUnitsBeforeAFailedInitialisation()
    {
        // Given a unit whose initialisation fails
        g_failB = true;
        UnitRunner runner(kTable);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runner.initialize());
        // Required and A; the unit that failed is not counted, so it is not finalised either.
        QCOMPARE(runner.initializedCount(), 2);
        // When the package is finalised, only the units initialised before it are finalised
        runner.finalize();
        QCOMPARE(g_log, QStringList({"init A", "final A"}));
    }

    void shouldRetryAFailedInitialisation()
    {
        g_failB = true;
        UnitRunner runner(kTable);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runner.initialize());
        g_failB = false;
        runner.initialize();
        // The second call goes on at B: "init A" is logged only once.
        QCOMPARE(g_log, QStringList({"init A", "init B", "init C"}));
    }
};

QTEST_APPLESS_MAIN(tst_UnitRunner)
#include "tst_unitrunner.moc"
