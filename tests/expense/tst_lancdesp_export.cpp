// The expense list leaves the screen: exported to XLSX and CSV and read back, copied to the
// clipboard, sorted by a column title, and the posting deleted after sorting is the one shown
// selected.
#include "expensescreentest.h"
#include "screenprobe.h"
#include "spreadsheetreadback.h"

#include "filter/cli_qvr56202.h"
#include "filter/tfrmfiltrolancdesp.h"
#include "host/data/datasettablemodel.h"

#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

class TestLancDespExport : public ExpenseScreenTest
{
    Q_OBJECT

protected:
    void initOpened() override { QVERIFY(f->cdsLancamentos->RecordCount() > 10); }

private slots:
    void shouldProposeTheFilterPeriodAndGiveBackTheListFromXlsx();
    void shouldGiveBackTheListFromCsv();
    void shouldExportInTheOrderTheGridShows();
    void shouldRefuseAnUnwritableTargetWithAMessageAndNoFile();
    void shouldWriteNothingWhenTheExportIsCancelled_data();
    void shouldWriteNothingWhenTheExportIsCancelled();
    void shouldCopyTheSelectedRowsAsSpreadsheetLines();
    void shouldSortByATitleAndReverseOnTheSecondClick();
    void shouldDeleteTheRowShownSelectedAfterSortingByValue();

private:
    QString text(int row, const char *field) const
    {
        return f->cdsLancamentos->ValueAt(row, f->cdsLancamentos->FieldByName(QString::fromLatin1(field)).Index())
            .toString();
    }
    double number(int row, const char *field) const
    {
        return f->cdsLancamentos->ValueAt(row, f->cdsLancamentos->FieldByName(QString::fromLatin1(field)).Index())
            .toDouble();
    }
    QDate day(int row) const
    {
        return f->cdsLancamentos->ValueAt(row, f->cdsLancamentos->FieldByName(QStringLiteral("DTLANCDESP")).Index())
            .toDateTime()
            .date();
    }
    static QString centsText(qint64 cents)
    {
        const QString sign = cents < 0 ? QStringLiteral("-") : QString();
        cents = std::llabs(cents);
        return sign + QString::number(cents / 100) + u',' + QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
    }
    qint64 cents(int row) const { return std::llround(number(row, "VRLANCDESP") * 100); }
    // The texts a spreadsheet shows for a row of the list, in the export's columns.
    QStringList expectedRow(int r) const
    {
        return {QString::number(qint64(number(r, "NRSEQLANCDESP"))), day(r).toString(QStringLiteral("dd/MM/yyyy")),
                QString::number(qint64(number(r, "CDTIPODESP"))), text(r, "NMDESPESA"), text(r, "DSLANCDESP"),
                centsText(cents(r)), text(r, "CDFILIAL"), text(r, "NMFILIAL"), text(r, "CDCENTCUST"),
                text(r, "NMCENTCUST"), text(r, "CDEMPRESA"), text(r, "NMEMPRESA"), text(r, "NRLANCCONT")};
    }
    void clickTitle(int column)
    {
        QHeaderView *header = f->dbgPadrao->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    void clickRow(int viewRow, Qt::KeyboardModifiers modifiers = {})
    {
        f->dbgPadrao->scrollTo(f->dbgPadrao->model()->index(viewRow, 0));
        const QRect cell = f->dbgPadrao->visualRect(f->dbgPadrao->model()->index(viewRow, 1));
        QTest::mouseClick(f->dbgPadrao->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    qint64 currentSequence() const { return qint64(f->cdsLancamentosNRSEQLANCDESP->AsFloat()); }

    QTemporaryDir m_dir;
};

void TestLancDespExport::shouldProposeTheFilterPeriodAndGiveBackTheListFromXlsx()
{
    // Given the list the default filter loaded
    const QString path = m_dir.filePath(QStringLiteral("lista.xlsx"));
    fx.ui.queueChooseFile(path);
    const int rows = f->cdsLancamentos->RecordCount();

    // When it is exported from the menu
    QVERIFY(f->mnuExportar->isEnabled());
    f->mnuExportar->trigger();

    // Then the name proposed is the period's, a progress indication ran, and the sheet read
    // back gives each row: number and date cells, exact cents, texts with their accents
    QVERIFY2(errorTexts(fx.ui).isEmpty(), qPrintable(errorTexts(fx.ui).join(u'\n')));
    QCOMPARE(fx.ui.lastProposedName(),
             QStringLiteral("lancamentos-%1-a-%2.xlsx")
                 .arg(frmFiltroLancDesp->Filtro.DtIni.date().toString(Qt::ISODate),
                      frmFiltroLancDesp->Filtro.DtFin.date().toString(Qt::ISODate)));
    QCOMPARE(fx.ui.progressHistory(),
             (QStringList{QStringLiteral("start: Exportando os lançamentos..."), QStringLiteral("stop")}));
    QCOMPARE(fx.ui.lastProgressLabel(), QStringLiteral("Linha %1 de %1").arg(rows));
    const readback::XlsxSheet sheet = readback::readXlsxSheet(path, 1);
    QCOMPARE(sheet.cell(1, "A"), QStringLiteral("Nº do lançamento"));
    QCOMPARE(sheet.cell(1, "F"), QStringLiteral("Valor"));
    QCOMPARE(sheet.frozenAt, QStringLiteral("A2"));
    QCOMPARE(sheet.autoFilter, QStringLiteral("A1:M%1").arg(rows + 1));
    QCOMPARE(sheet.rows.size(), rows + 1);
    bool accents = false;
    for (int r = 0; r < rows; ++r) {
        const int line = r + 2;
        const QStringList expected = expectedRow(r);
        QCOMPARE(sheet.cell(line, "A"), expected[0]);
        QCOMPARE(sheet.rows[line]["B"].type, QStringLiteral("n"));
        QCOMPARE(sheet.cell(line, "B"), readback::serialOf(day(r)));
        QCOMPARE(sheet.cell(line, "C"), expected[2]);
        QCOMPARE(std::llround(sheet.cell(line, "F").toDouble() * 100), cents(r));
        for (const char *column : {"D", "E", "G", "H", "I", "J", "K", "L", "M"}) {
            const int i = int(column[0] - 'A');
            QCOMPARE(sheet.cell(line, QString::fromLatin1(column)), expected[i]);
            accents = accents || std::any_of(expected[i].begin(), expected[i].end(), [](QChar c) { return c.unicode() > 127; });
        }
    }
    QVERIFY(accents);
    QCOMPARE(fx.ui.lastMessage()->kind, UiServices::MessageKind::Information);
}

void TestLancDespExport::shouldGiveBackTheListFromCsv()
{
    const QString path = m_dir.filePath(QStringLiteral("lista.csv"));
    fx.ui.queueChooseFile(path);

    f->sbtExportar->click();

    QVERIFY2(errorTexts(fx.ui).isEmpty(), qPrintable(errorTexts(fx.ui).join(u'\n')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const readback::Csv csv = readback::parseCsv(file.readAll());
    QVERIFY(csv.bom);
    QCOMPARE(csv.rows.size(), f->cdsLancamentos->RecordCount() + 1);
    QCOMPARE(csv.rows[0].value(4), QStringLiteral("Descrição"));
    for (int r = 0; r < f->cdsLancamentos->RecordCount(); ++r)
        QCOMPARE(csv.rows[r + 1], expectedRow(r));
}

void TestLancDespExport::shouldExportInTheOrderTheGridShows()
{
    // Given the list sorted by value, largest first
    clickTitle(3);
    clickTitle(3);
    QCOMPARE(f->dbgPadrao->Model()->sortOrder(), Qt::DescendingOrder);
    const QString path = m_dir.filePath(QStringLiteral("ordenada.csv"));
    fx.ui.queueChooseFile(path);

    f->sbtExportar->click();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const readback::Csv csv = readback::parseCsv(file.readAll());
    QCOMPARE(csv.rows.size(), f->cdsLancamentos->RecordCount() + 1);
    for (int v = 0; v < f->cdsLancamentos->RecordCount(); ++v)
        QCOMPARE(csv.rows[v + 1], expectedRow(f->dbgPadrao->Model()->dataSetRow(v)));
}

void TestLancDespExport::shouldRefuseAnUnwritableTargetWithAMessageAndNoFile()
{
    // A folder that is a file cannot take anything, whoever runs the test
    QFile plain(m_dir.filePath(QStringLiteral("nao-e-pasta")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = plain.fileName() + QStringLiteral("/lista.xlsx");
    fx.ui.queueChooseFile(path);

    f->sbtExportar->click();

    QCOMPARE(errorTexts(fx.ui).size(), 1);
    QVERIFY2(errorTexts(fx.ui)[0].startsWith(QStringLiteral("Não foi possível gravar o arquivo \"lista.xlsx\"")),
             qPrintable(errorTexts(fx.ui)[0]));
    QVERIFY(errorTexts(fx.ui)[0].contains(QStringLiteral("escolha outra pasta")));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!fx.ui.progressShown());
}

void TestLancDespExport::shouldWriteNothingWhenTheExportIsCancelled_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("xlsx") << QStringLiteral("cancelada.xlsx");
    QTest::newRow("csv") << QStringLiteral("cancelada.csv");
}

void TestLancDespExport::shouldWriteNothingWhenTheExportIsCancelled()
{
    QFETCH(QString, fileName);
    // Given the person who presses Cancelar as soon as the progress shows
    fx.ui.queueChooseFile(m_dir.filePath(fileName));
    fx.ui.cancelProgressAt(0);

    f->sbtExportar->click();

    // Then the export says so and leaves no file, not even a part of one
    QVERIFY(fx.ui.progressCancelled());
    QVERIFY(!fx.ui.progressShown());
    QCOMPARE(fx.ui.lastMessage()->kind, UiServices::MessageKind::Information);
    QCOMPARE(fx.ui.lastMessage()->text, QStringLiteral("Exportação cancelada. Nenhum arquivo foi gravado."));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*cancelada*")}, QDir::Files | QDir::Hidden), QStringList());
    fx.ui.cancelProgressAt(-1);
}

void TestLancDespExport::shouldCopyTheSelectedRowsAsSpreadsheetLines()
{
    // Given three rows selected with the mouse, the third with Ctrl and one row skipped
    clickRow(1);
    clickRow(2, Qt::ShiftModifier);
    clickRow(4, Qt::ControlModifier);
    QCOMPARE(f->dbgPadrao->SelectedDataSetRows(), (std::vector<int>{1, 2, 4}));
    QCOMPARE(f->cdsLancamentos->RecNo(), 4);

    // When Ctrl+C is pressed in the grid
    QApplication::clipboard()->clear();
    f->dbgPadrao->setFocus();
    QTest::keyClick(f->dbgPadrao, Qt::Key_C, Qt::ControlModifier);

    // Then the clipboard holds the three rows as the grid shows them, tab-separated
    QStringList lines;
    for (const int r : {1, 2, 4})
        lines << QStringList{day(r).toString(QStringLiteral("dd/MM/yyyy")), text(r, "NMDESPESA"),
                             text(r, "DSLANCDESP"), centsText(cents(r))}
                     .join(u'\t');
    QCOMPARE(QApplication::clipboard()->text(), lines.join(u'\n') + u'\n');
    // The grid's context menu offers the same command
    QVERIFY(f->pmnGrade->actions().contains(f->dbgPadrao->CopyAction()));
}

void TestLancDespExport::shouldSortByATitleAndReverseOnTheSecondClick()
{
    DataSetTableModel *model = f->dbgPadrao->Model();
    QHeaderView *header = f->dbgPadrao->horizontalHeader();
    const int rows = f->cdsLancamentos->RecordCount();
    f->cdsLancamentos->SetRecNo(5);
    const qint64 current = currentSequence();

    clickTitle(3);

    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    for (int v = 1; v < rows; ++v)
        QVERIFY(cents(model->dataSetRow(v - 1)) <= cents(model->dataSetRow(v)));
    // The current posting stays current, and it is the row shown selected
    QCOMPARE(currentSequence(), current);
    QCOMPARE(model->dataSetRow(f->dbgPadrao->currentIndex().row()), f->cdsLancamentos->RecNo());
    QCOMPARE(f->dbgPadrao->SelectedDataSetRows(), std::vector<int>{f->cdsLancamentos->RecNo()});

    clickTitle(3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    for (int v = 1; v < rows; ++v)
        QVERIFY(cents(model->dataSetRow(v - 1)) >= cents(model->dataSetRow(v)));

    // Texts by the reader's order (accents as their letters)
    clickTitle(1);
    for (int v = 1; v < rows; ++v)
        QVERIFY(QString::localeAwareCompare(text(model->dataSetRow(v - 1), "NMDESPESA"),
                                            text(model->dataSetRow(v), "NMDESPESA")) <= 0);

    // A reload returns to the server's order
    f->sbtVerificar->click();
    QVERIFY(!model->sorted() && !header->isSortIndicatorShown());
    QCOMPARE(model->dataSetRow(7), 7);
}

void TestLancDespExport::shouldDeleteTheRowShownSelectedAfterSortingByValue()
{
    // Given the list sorted by value and a deletable posting clicked where it is shown
    constexpr qint64 kAfterProcessingDate = 38; // P + 1: neither locked nor in a closed period
    clickTitle(3);
    DataSetTableModel *model = f->dbgPadrao->Model();
    int shownAt = -1;
    for (int v = 0; v < model->rowCount(); ++v)
        if (qint64(number(model->dataSetRow(v), "NRSEQLANCDESP")) == kAfterProcessingDate)
            shownAt = v;
    QVERIFY(shownAt >= 0);
    // The place it is shown at holds another posting in the dataset's own order
    const qint64 inDataSetAtThatPlace = qint64(number(shownAt, "NRSEQLANCDESP"));
    QVERIFY(inDataSetAtThatPlace != kAfterProcessingDate);
    clickRow(shownAt == 0 ? 1 : 0);
    clickRow(shownAt);
    QCOMPARE(currentSequence(), kAfterProcessingDate);
    QCOMPARE(f->depDataMov->GetDate(), day(f->cdsLancamentos->RecNo()));

    // When it is deleted
    fx.ui.queueAsk(UiServices::Button::Yes);
    f->sbtExcluir->click();

    // Then that posting is gone, the one at its place in the dataset's order is not
    QVERIFY2(errorTexts(fx.ui).isEmpty(), qPrintable(errorTexts(fx.ui).join(u'\n')));
    const auto stored = [this](qint64 sequence) {
        return fx.database()->scalar(QStringLiteral("SELECT COUNT(*) FROM LANCDESP WHERE NRSEQLANCDESP = ?"), {sequence})
            .toLongLong();
    };
    QCOMPARE(stored(kAfterProcessingDate), 0);
    QCOMPARE(stored(inDataSetAtThatPlace), 1);
}

QTEST_MAIN(TestLancDespExport)
#include "tst_lancdesp_export.moc"
