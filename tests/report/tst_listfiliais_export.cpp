// The cash book to a spreadsheet from its screen: the same parameter checks as printing, a name
// with the period, one sheet (or CSV block) per branch and cost centre whose closing balances
// are those the PDF shows, in the same order, and running balances that add up.
#include "listfiliaisfixture.h"
#include "support/spreadsheetreadback.h"

#include "host/ui/tdateeditplus.h"
#include "host/ui/tflatbutton.h"
#include "report/cli_qvr56210.h"
#include "report/tfrmlistfiliais.h"

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// The amounts of the lines of the PDF that start with the label, in page order.
QStringList pdfAmountsAfter(const QString &pdf, const QString &label)
{
    QStringList amounts;
    static const QRegularExpression last(QStringLiteral("(-?[0-9.]+,[0-9]{2})\\s*$"));
    for (const QString &line : ListFiliaisFixture::pdfText(pdf).split(u'\n')) {
        if (!line.trimmed().startsWith(label))
            continue;
        if (const auto m = last.match(line); m.hasMatch())
            amounts << m.captured(1);
    }
    return amounts;
}

// "1.234,56" from whole cents, as the PDF writes it.
QString brl(qint64 cents)
{
    QString digits = QString::number(std::llabs(cents) / 100);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return (cents < 0 ? QStringLiteral("-") : QString()) + digits + u','
           + QStringLiteral("%1").arg(std::llabs(cents) % 100, 2, 10, QChar(u'0'));
}

qint64 centsOf(const QString &number)
{
    return std::llround(number.toDouble() * 100);
}

} // namespace

class TestListFiliaisExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { fx.ui.clearMessages(); }
    void cleanupTestCase() { fx.stop(); }

    void shouldExportTheClosingBalancesOfThePdf();
    void shouldExportOneCsvBlockPerBranchAndCostCentre();
    void shouldCheckTheParametersBeforeExporting();

private:
    void withScreen(const std::function<void(TfrmListFiliais &)> &body) { fx.withScreen(body); }
    static void chooseLivroCaixa(TfrmListFiliais &f) { ListFiliaisFixture::chooseLayout(f, QStringLiteral("Livro Caixa")); }

    ListFiliaisFixture fx;
    QTemporaryDir m_dir;
};

void TestListFiliaisExport::initTestCase()
{
    QVERIFY(fx.startOnTheExpenseScreen());
}

void TestListFiliaisExport::shouldExportTheClosingBalancesOfThePdf()
{
    withScreen([&](TfrmListFiliais &f) {
        // Given the cash book of every branch, previewed as a PDF
        chooseLivroCaixa(f);
        QTest::mouseClick(f.sbtPreview, Qt::LeftButton);
        QCOMPARE(fx.ui.reportFiles().size() > 0, true);
        const QStringList pdfClosings = pdfAmountsAfter(fx.ui.reportFiles().constLast(), QStringLiteral("Saldo final em"));
        QVERIFY(pdfClosings.size() >= 8);

        // When it is exported as XLSX
        const QString path = m_dir.filePath(QStringLiteral("livro.xlsx"));
        fx.ui.queueChooseFile(path);
        QTest::mouseClick(f.sbtExportar, Qt::LeftButton);
        QCOMPARE(fx.ui.lastProposedName(), QStringLiteral("livro-caixa-%1-a-%2.xlsx")
                                               .arg(f.depDataIni->GetDate().toString(Qt::ISODate),
                                                    f.depDataFin->GetDate().toString(Qt::ISODate)));
        QCOMPARE(fx.ui.lastMessage()->kind, UiServices::MessageKind::Information);

        // Then each branch and cost centre has its sheet, and their closing balances are the
        // PDF's; on each sheet the running balance adds up from the opening to the closing
        const QStringList names = readback::xlsxSheetNames(path);
        QCOMPARE(names.size(), pdfClosings.size() + 1);
        QCOMPARE(names.constFirst(), QStringLiteral("0001 - 0001"));
        QCOMPARE(names.constLast(), QStringLiteral("Resumo"));
        QStringList closings;
        for (int s = 1; s < names.size(); ++s) {
            const readback::XlsxSheet sheet = readback::readXlsxSheet(path, s);
            QVERIFY(sheet.cell(1, "A") == QStringLiteral("Livro Caixa"));
            int header = 0;
            for (auto it = sheet.rows.cbegin(); it != sheet.rows.cend() && !header; ++it)
                if (it.value().value(QStringLiteral("A")).value == QStringLiteral("Data"))
                    header = it.key();
            QVERIFY2(header > 0, qPrintable(names[s]));
            QCOMPARE(sheet.frozenAt, QStringLiteral("A%1").arg(header + 1));
            QCOMPARE(sheet.cell(header + 1, "A").left(17), QStringLiteral("Saldo anterior em"));
            qint64 balance = centsOf(sheet.cell(header + 1, "F"));
            qint64 entries = 0;
            qint64 exits = 0;
            int r = header + 2;
            for (; sheet.rows.value(r).value(QStringLiteral("A")).type == u"n"; ++r) {
                QVERIFY(sheet.cell(r, "A").toInt() > 40000); // a date cell
                entries += centsOf(sheet.cell(r, "D"));
                exits += centsOf(sheet.cell(r, "E"));
                balance += centsOf(sheet.cell(r, "D")) - centsOf(sheet.cell(r, "E"));
                QCOMPARE(centsOf(sheet.cell(r, "F")), balance);
            }
            QCOMPARE(sheet.cell(r, "A"), QStringLiteral("Totais do período"));
            QCOMPARE(centsOf(sheet.cell(r, "D")), entries);
            QCOMPARE(centsOf(sheet.cell(r, "E")), exits);
            QVERIFY(sheet.cell(r + 1, "A").startsWith(QStringLiteral("Saldo final em")));
            QCOMPARE(centsOf(sheet.cell(r + 1, "F")), balance);
            closings << brl(centsOf(sheet.cell(r + 1, "F")));
        }
        QCOMPARE(closings, pdfClosings);
        // The summary has the branch totals and the grand total with the PDF's closing balance
        const QStringList pdfTotals = pdfAmountsAfter(fx.ui.reportFiles().constLast(), QStringLiteral("Total geral"));
        const readback::XlsxSheet resumo = readback::readXlsxSheet(path, names.size());
        QString grand;
        for (const auto &row : resumo.rows)
            if (row.value(QStringLiteral("A")).value.startsWith(QStringLiteral("Total geral")))
                grand = brl(centsOf(row.value(QStringLiteral("E")).value));
        QCOMPARE(grand, pdfTotals.value(0));
    });
}

void TestListFiliaisExport::shouldExportOneCsvBlockPerBranchAndCostCentre()
{
    withScreen([&](TfrmListFiliais &f) {
        chooseLivroCaixa(f);
        QTest::mouseClick(f.sbtPreview, Qt::LeftButton);
        const QStringList pdfClosings = pdfAmountsAfter(fx.ui.reportFiles().constLast(), QStringLiteral("Saldo final em"));
        const QString path = m_dir.filePath(QStringLiteral("livro.csv"));
        fx.ui.queueChooseFile(path);

        QTest::mouseClick(f.sbtExportar, Qt::LeftButton);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const readback::Csv csv = readback::parseCsv(file.readAll());
        QVERIFY(csv.bom);
        QStringList closings;
        int headers = 0;
        for (const QStringList &row : csv.rows) {
            if (row.value(0).startsWith(QStringLiteral("Saldo final em")))
                closings << brl(centsOf(QString(row.value(5)).replace(u',', u'.')));
            if (row.value(0) == QStringLiteral("Data") && row.value(5) == QStringLiteral("Saldo"))
                ++headers;
            // Dates as dd/mm/aaaa, amounts with a decimal comma and no thousands separator
            if (QRegularExpression(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$")).match(row.value(0)).hasMatch())
                QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+,\\d{2}$")).match(row.value(5)).hasMatch(),
                         qPrintable(row.join(u';')));
        }
        QCOMPARE(headers, pdfClosings.size());
        QCOMPARE(closings, pdfClosings);
        QVERIFY(csv.rows.constFirst().value(0) == QStringLiteral("Livro Caixa"));
    });
}

void TestListFiliaisExport::shouldCheckTheParametersBeforeExporting()
{
    withScreen([&](TfrmListFiliais &f) {
        // "Lista" without a marked branch stops the export as it stops printing
        f.rbtListaFili->click();
        QTest::mouseClick(f.sbtExportar, Qt::LeftButton);
        QCOMPARE(fx.ui.messageTexts(), QStringList{QStringLiteral("Filial deve ser informada.")});
        QVERIFY(!fx.ui.dialogs().constLast().startsWith(QStringLiteral("chooseSaveFile")));
        f.rbtTodosFili->click();
    });
}

QTEST_MAIN(TestListFiliaisExport)
#include "tst_listfiliais_export.moc"
