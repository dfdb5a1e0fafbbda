/*
 * Exercises ModuleLoader and LoadBPL against small modules built for the purpose: where modules
 * are looked for, how the parameter array reaches ExecuteBPL, and how failures come back. The
 * loader is one shared instance, so init() resets its folder before each test, and a test that
 * loads something first sets the folder, through the environment or setModulesDir. What the module
 * received is read back through functions it exports.
 */
#include "host/abort.h"
#include "host/loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

using CallsFn = int (*)();
using LastFn = const QCborArray *(*)();

class tst_loader : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The environment and the loader both outlive a test, so a folder left by one would change
        // the result of the next. An empty folder means "not set".
        qunsetenv("GESTAO_MODULES_DIR");
        ModuleLoader::instance().setModulesDir(QString());
    }

    // The order of choice is the folder set in code, then the environment variable, then the path
    // beside the program. The variable is read on demand: setting it changes the answer of a
    // loader already in use.
    void shouldLookNextToTheProgramUnlessTold()
    {
        ModuleLoader &loader = ModuleLoader::instance();
        QCOMPARE(loader.modulesDir(),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/gestao/modules"));
        qputenv("GESTAO_MODULES_DIR", "/opt/gestao/modulos");
        QCOMPARE(loader.modulesDir(), QString("/opt/gestao/modulos"));
        loader.setModulesDir(HOST_TEST_MODULES_DIR);
        QCOMPARE(loader.modulesDir(), QString(HOST_TEST_MODULES_DIR));
        QCOMPARE(loader.modulePath("ZLD10200"), QString(HOST_TEST_MODULES_DIR "/ZLD10200.so"));
    }

    void shouldHandTheArrayToTheModuleAndReturn()
    {
        qputenv("GESTAO_MODULES_DIR", HOST_TEST_MODULES_DIR);
        ModuleLoader &loader = ModuleLoader::instance();
        const QCborArray params{"01", "", QCborArray{1, 2}};
        LoadBPL("hosttestmodule", params);
        LoadBPL("hosttestmodule", QCborArray{"02"});
        // resolve gives an untyped address, so CallsFn and LastFn must match the signatures the
        // module exports.
        auto calls = reinterpret_cast<CallsFn>(loader.resolve("hosttestmodule", "TestModuleCalls"));
        auto last = reinterpret_cast<LastFn>(loader.resolve("hosttestmodule", "TestModuleLastParams"));
        // At least 2, not exactly 2, because the counter lives in the module and runs on for as
        // long as it stays loaded.
        QVERIFY(calls() >= 2);
        // The module keeps its own copy, so the second array can be read after the temporary
        // passed to LoadBPL is gone.
        QCOMPARE(*last(), QCborArray{"02"});
        // One library object per module, however often it is used
        QCOMPARE(&loader.load("hosttestmodule"), &loader.load("hosttestmodule"));
        QVERIFY(loader.isLoaded("hosttestmodule"));
    }

    void shouldLetTheModulesExceptionsReachTheCaller()
    {
        ModuleLoader::instance().setModulesDir(HOST_TEST_MODULES_DIR);
        // The module throws on these two commands. LoadBPL must let the exception through with its
        // type intact, because callers tell a silent abort from an error by type.
        QVERIFY_THROWS_EXCEPTION(EAbort, LoadBPL("hosttestmodule", QCborArray{"abortar"}));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, LoadBPL("hosttestmodule", QCborArray{"falhar"}));
    }

    void shouldSayWhatIsMissing()
    {
        ModuleLoader::instance().setModulesDir(HOST_TEST_MODULES_DIR);
        try {
            LoadBPL("ZLD99999", {});
            QFAIL("loaded");
        } catch (const EModuleError &e) {
            QCOMPARE(e.message(), QString("Módulo 'ZLD99999' não encontrado em '%1'.").arg(HOST_TEST_MODULES_DIR));
        }
        try {
            // This module is found and loads, but has no ExecuteBPL, so the message differs from
            // that of a missing file.
            LoadBPL("hostnoentry", {});
            QFAIL("entered");
        } catch (const EModuleError &e) {
            QCOMPARE(e.message(), QString("Módulo 'hostnoentry' não exporta a entrada 'ExecuteBPL'."));
        }
    }

    // The name is joined to the folder and ".so" to make the path, so a separator in it would lead
    // to another folder. An empty name and a leading dot are refused as well.
    void shouldRefuseNamesThatAreNotPlain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../hosttestmodule";
        QTest::newRow("folder") << "sub/hosttestmodule";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("empty") << "";
        QTest::newRow("hidden") << ".x";
    }
    void shouldRefuseNamesThatAreNotPlain()
    {
        QFETCH(QString, name);
        ModuleLoader::instance().setModulesDir(HOST_TEST_MODULES_DIR);
        try {
            LoadBPL(name, {});
            QFAIL("loaded");
        } catch (const EModuleError &e) {
            QVERIFY(e.message().startsWith("Nome de módulo inválido"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_loader)
#include "tst_loader.moc"
