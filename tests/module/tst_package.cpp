/*
 * Checks the built package library from the outside: which symbols it exports, what its unit table
 * lists, and what loading, initialising and finalising it do. The host's loader resolves the
 * symbols, while nm reads the library file for the export checks. The test that writes to the
 * package's variables first finalises and initialises the package, so it does not depend on what
 * ran before. Checks that need nm or lrelease are skipped where the tool is missing.
 */
#include "host/loader.h"
#include "module/packageinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPackage = QStringLiteral("Pkg_qvr56200");

// T is the type as exported: a function type such as void() yields a function pointer, bool yields
// a pointer to the package's own variable. Nothing checks the type, so it must match the package's
// declaration.
template <typename T>
T *symbol(const char *name)
{
    return reinterpret_cast<T *>(ModuleLoader::instance().resolve(kPackage, name));
}

QString packageFile()
{
    return QStringLiteral(GESTAO_MODULES_DIR "/Pkg_qvr56200.so");
}

} // namespace

// The package as the host's loader sees it: its exports, its unit table, its language file.
class tst_Package : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The folder is set before the first resolve so that the loader looks there. A failure
        // here stops the run, since QtTest runs no test function after a failed initTestCase.
        qputenv("GESTAO_MODULES_DIR", GESTAO_MODULES_DIR);
        QVERIFY2(ModuleLoader::instance().resolve(kPackage, "IniProc"), "the package does not load");
    }

    void shouldExportUnderPlainNames_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"IniProc", "CriaLancamento", "CriaFiltroLancDesp", "CriaListFiliais",
                                 "Initialize", "Finalize", "GetPackageInfoTable", "frmLancDesp", "boStCriado",
                                 "boValidaIdComp", "boInclusao", "boAltera", "boAtualizaSaldo",
                                 "frmFiltroLancDesp", "stCdReduCont", "frmListFiliais", "boIdCriado"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void shouldExportUnderPlainNames()
    {
        QFETCH(QString, name);
        // Found by the loader under the plain name...
        QVERIFY(ModuleLoader::instance().resolve(kPackage, name.toLatin1().constData()));
        // ...and listed so in the dynamic symbol table.
        const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
        if (nm.isEmpty())
            QSKIP("nm não está instalado");
        QProcess p;
        p.start(nm, {"-D", "--defined-only", packageFile()});
        QVERIFY(p.waitForFinished(20000));
        const QString table = QString::fromLatin1(p.readAllStandardOutput());
        // nm prints address, type and name. Uppercase T, D, B and R are exported code, data,
        // zeroed data and read-only data. "0000000000001139 T IniProc" matches, while a mangled
        // "_Z7IniProcv" does not, because the name must fill the rest of the line.
        const QRegularExpression line(QStringLiteral("^[0-9a-f]+ [TDBR] %1$").arg(name),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(table).hasMatch(), qPrintable(name));
    }

    void shouldExportNothingButTheEntriesVariablesAndScreenClasses()
    {
        // Hidden visibility keeps the package unloadable: no stray inline statics or helpers.
        const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
        if (nm.isEmpty())
            QSKIP("nm não está instalado");
        QProcess p;
        p.start(nm, {"-D", "--defined-only", "-C", packageFile()});
        QVERIFY(p.waitForFinished(20000));
        const QStringList plain = {"IniProc", "CriaLancamento", "CriaFiltroLancDesp", "CriaListFiliais",
                                   "Initialize", "Finalize", "GetPackageInfoTable", "frmLancDesp", "boStCriado",
                                   "boValidaIdComp", "boInclusao", "boAltera", "boAtualizaSaldo",
                                   "frmFiltroLancDesp", "stCdReduCont", "frmListFiliais", "boIdCriado",
                                   "__bss_start", "_edata", "_end", "_init", "_fini"};
        // The names are demangled here, so a class shows up inside longer ones such as "vtable for
        // TfrmLancDesp"; a whole-word match at any place accepts these.
        const QRegularExpression screenClass(QStringLiteral("\\b(TfrmLancDesp|TfrmFiltroLancDesp|TfrmListFiliais|"
                                                            "TFILTRO|TTIPO|TFILIAL)\\b"));
        const QStringList lines = QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Without output the loop below would check nothing and pass.
        QVERIFY(!lines.isEmpty());
        for (const QString &l : lines) {
            // Takes everything from the third field on, since a demangled name may itself contain
            // spaces.
            const QString name = l.section(' ', 2);
            QVERIFY2(plain.contains(name) || screenClass.match(name).hasMatch(), qPrintable(l));
        }
    }

    void shouldListTheUnitsInInitialisationOrder()
    {
        auto *table = symbol<const PackageInfoTable *()>("GetPackageInfoTable")();
        // Three is the least that the index arithmetic below needs.
        QVERIFY(table && table->unitCount >= 3);
        QStringList names;
        for (int i = 0; i < table->unitCount; ++i)
            names << QString::fromLatin1(table->units[i].name);
        // The package's own units come after those of the libraries it requires, in this order.
        QCOMPARE(names.mid(names.size() - 3), QStringList({"Cli_qvr56202", "Cli_qvr56210", "Cli_qvr56200"}));
        // Units of the required libraries are listed by name only: both of their routine pointers
        // must be null.
        for (int i = 0; i < table->unitCount - 3; ++i) {
            QVERIFY2(!names[i].startsWith(QStringLiteral("Cli_")), qPrintable(names[i]));
            QVERIFY(!table->units[i].initialization && !table->units[i].finalization);
        }
        for (int i = table->unitCount - 3; i < table->unitCount; ++i)
            QVERIFY(table->units[i].initialization && table->units[i].finalization);
    }

    void shouldInitialiseTheUnitsOnceAndAgainAfterFinalisation()
    {
        auto *initialize = symbol<void()>("Initialize");
        auto *finalize = symbol<void()>("Finalize");
        // References to the package's own variables, so the assignments below change what the
        // package itself sees.
        bool &boStCriado = *symbol<bool>("boStCriado");
        bool &boValidaIdComp = *symbol<bool>("boValidaIdComp");
        bool &boIdCriado = *symbol<bool>("boIdCriado");
        void *&frmFiltroLancDesp = *symbol<void *>("frmFiltroLancDesp");
        int marker = 0; // never dereferenced: the initialisation only empties the variable

        // Given the package freshly initialised and its flags moved away from their start values
        finalize();
        // Finalising first matters: on a package already initialised, Initialize alone does
        // nothing.
        initialize();
        // Each value differs from what the initialisation sets, so a second run of it would show.
        boStCriado = true;
        boValidaIdComp = false;
        boIdCriado = true;
        frmFiltroLancDesp = &marker;
        // When Initialize runs a second time, nothing is initialised again
        initialize();
        QCOMPARE(boStCriado, true);
        QCOMPARE(frmFiltroLancDesp, static_cast<void *>(&marker));
        // After Finalize, Initialize runs the unit initialisations again
        finalize();
        initialize();
        QCOMPARE(boStCriado, false);
        QCOMPARE(boValidaIdComp, true);
        QCOMPARE(boIdCriado, false);
        QCOMPARE(frmFiltroLancDesp, nullptr);
    }

    void shouldLoadTheLanguageFileBesideThePackage()
    {
        // With a folder given, findExecutable searches only there and not on the PATH.
        const QString lrelease = QStandardPaths::findExecutable(QStringLiteral("lrelease"), {"/usr/lib/qt6/bin"});
        if (lrelease.isEmpty())
            QSKIP("lrelease não está instalado");
        // Given a copy of the package with a language file of its base name beside it
        QTemporaryDir dir;
        const QString copy = dir.filePath("Pkg_qvr56200.so");
        QVERIFY(QFile::copy(packageFile(), copy));
        QFile ts(dir.filePath("Pkg_qvr56200.ts"));
        QVERIFY(ts.open(QIODevice::WriteOnly));
        ts.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS><TS version=\"2.1\" language=\"en\">"
                 "<context><name>TfrmLancDesp</name><message><source>Lançamento de Despesas</source>"
                 "<translation>Expense postings</translation></message></context></TS>");
        // Closing writes the buffered text out before lrelease reads the file.
        ts.close();
        QProcess p;
        p.start(lrelease, {"-silent", ts.fileName(), "-qm", dir.filePath("Pkg_qvr56200.qm")});
        QVERIFY(p.waitForFinished(20000) && p.exitCode() == 0);

        // A lambda, so the lookup is made anew at each call and follows the loading and unloading.
        const auto translated = [] {
            return QCoreApplication::translate("TfrmLancDesp", "Lançamento de Despesas");
        };
        QCOMPARE(translated(), QStringLiteral("Lançamento de Despesas"));
        // When that copy is loaded, its texts come from the language file; unloaded, they do not
        QLibrary library(copy);
        // Loading alone must bring in the texts; Initialize is not called on the copy.
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        QCOMPARE(translated(), QStringLiteral("Expense postings"));
        QVERIFY(library.unload());
        QCOMPARE(translated(), QStringLiteral("Lançamento de Despesas"));
    }
};

QTEST_MAIN(tst_Package)
#include "tst_package.moc"
