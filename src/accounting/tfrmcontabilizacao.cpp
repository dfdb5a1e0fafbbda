/*
 * Shows one accounting entry in a modal, read-only dialog: a header with company, number and date,
 * an optional notice, and three tabs for lines, apportionment and errors. The constructor builds
 * the widgets first and then has the fill methods copy the entry into them, so the entry need not
 * outlive the constructor. Everything displayed comes from the entry as handed over; no database
 * is read here, so error texts must already be filled in. Amounts stay in integer cents until they
 * are formatted for a cell or label.
 */
#include "accounting/tfrmcontabilizacao.h"

#include "core/money.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Formats in the default locale with two decimals: 123456 cents reads 1.234,56 under Brazilian
// settings.
QString money(qint64 cents)
{
    return QLocale().toString(core::fromCents(cents), 'f', 2);
}

// The object name lets the box be found with findChild or addressed in a style sheet. The parent
// owns the box.
QLineEdit *readOnlyBox(const char *name, const QString &text, QWidget *parent)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    // Tab skips the box, but a click still gives it focus, so its text can be selected and copied.
    box->setFocusPolicy(Qt::ClickFocus);
    // Read-only boxes take the button face, as everywhere in the host.
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    box->setPalette(p);
    return box;
}

// Starts with no rows; the fill methods set the count. Sorting is left off, and they rely on that:
// with it on, a row could move while its cells are still being set.
QTableWidget *grid(const char *name, const QStringList &headers, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    // Row height follows the font, with 8 pixels of room, so larger system fonts are not cut off.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

// The table takes ownership of the item. The row must already exist, since QTableWidget does not
// add rows for an item outside its range.
void setCell(QTableWidget *table, int row, int column, const QString &text,
             Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setToolTip(text); // long histories do not fit their column
    table->setItem(row, column, item);
}

// For amounts and sequence numbers, so that their digits line up at the right edge.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

// Creation order matters: the grids and the total labels must exist before the fill methods run,
// because those write straight into them.
TfrmContabilizacao::TfrmContabilizacao(const AccountingEntry &entry, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmContabilizacao"));
    setWindowTitle(QStringLiteral("Contabilização"));
    setModal(true);
    // Wide enough for a posting's history text on the usual 1366-pixel office screen.
    resize(1120, 560);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *left = new QFormLayout;
    auto *right = new QFormLayout;
    // Without a name only the code is shown, which avoids a dangling " - ".
    const QString company = entry.companyName.isEmpty()
                                ? entry.company
                                : QStringLiteral("%1 - %2").arg(entry.company, entry.companyName);
    edtEmpresa = readOnlyBox("edtEmpresa", company, this);
    edtNrLancCont = readOnlyBox("edtNrLancCont", entry.entryNumber, this);
    // An invalid date, as in an entry that was not found, leaves the box empty.
    edtData = readOnlyBox("edtData",
                          entry.date.isValid() ? QLocale().toString(entry.date, QLocale::ShortFormat) : QString(),
                          this);
    left->addRow(QStringLiteral("Empresa:"), edtEmpresa);
    right->addRow(QStringLiteral("Lançamento contábil:"), edtNrLancCont);
    right->addRow(QStringLiteral("Data:"), edtData);
    // The stretch factors split the width 3 to 2 in favour of the company, whose name is the
    // longest text.
    header->addLayout(left, 3);
    header->addSpacing(16);
    header->addLayout(right, 2);
    layout->addLayout(header);

    lblAviso = new QLabel(entry.notice, this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    // A hidden label takes no space in the layout, so an entry without a notice shows no gap.
    lblAviso->setVisible(!entry.notice.isEmpty());
    lblAviso->setWordWrap(true);
    layout->addWidget(lblAviso);

    pgcContab = new QTabWidget(this);
    pgcContab->setObjectName(QStringLiteral("pgcContab"));
    grdLancamentos = grid("grdLancamentos",
                          {QStringLiteral("Seq."), QStringLiteral("Conta Contábil"), QStringLiteral("C. Reduzido"),
                           QStringLiteral("Nome"), QStringLiteral("Histórico"),
                           QStringLiteral("Descrição do Histórico"), QStringLiteral("Débito"),
                           QStringLiteral("Crédito")},
                          this);
    grdRateio = grid("grdRateio",
                     {QStringLiteral("Seq."), QStringLiteral("Filial"), QStringLiteral("Nome da Filial"),
                      QStringLiteral("C. Custo"), QStringLiteral("Nome do Centro de Custo"),
                      QStringLiteral("Valor")},
                     this);
    grdErros = grid("grdErros", {QStringLiteral("Código"), QStringLiteral("Seq."), QStringLiteral("Descrição")},
                    this);

    // The lines tab needs a page of its own because the totals sit below the grid; the other two
    // grids are tab pages themselves.
    auto *linesPage = new QWidget(this);
    auto *linesLayout = new QVBoxLayout(linesPage);
    linesLayout->addWidget(grdLancamentos);
    auto *totals = new QHBoxLayout;
    lblSituacao = new QLabel(linesPage);
    lblSituacao->setObjectName(QStringLiteral("lblSituacao"));
    lblTotalDebito = new QLabel(linesPage);
    lblTotalDebito->setObjectName(QStringLiteral("lblTotalDebito"));
    lblTotalCredito = new QLabel(linesPage);
    lblTotalCredito->setObjectName(QStringLiteral("lblTotalCredito"));
    totals->addWidget(lblSituacao);
    totals->addStretch();
    totals->addWidget(lblTotalDebito);
    totals->addSpacing(24);
    totals->addWidget(lblTotalCredito);
    linesLayout->addLayout(totals);

    // The counts in the tab titles are taken once, here, and show without opening a tab whether it
    // holds anything.
    pgcContab->addTab(linesPage, QStringLiteral("Lançamentos (%1)").arg(entry.lines.size()));
    pgcContab->addTab(grdRateio, QStringLiteral("Rateio (%1)").arg(entry.apportionment.size()));
    pgcContab->addTab(grdErros, QStringLiteral("Erros (%1)").arg(entry.errors.size()));
    // The tabs are the item with a stretch factor, so extra height goes to the grids.
    layout->addWidget(pgcContab, 1);

    fillLines(entry);
    fillApportionment(entry);
    fillErrors(entry);
    // Errors are why the window opened after a refused save: they come first then.
    if (!entry.errors.isEmpty())
        pgcContab->setCurrentWidget(grdErros);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("btnFechar"));
    close->setText(QStringLiteral("&Fechar"));
    // The Close button has the reject role, so clicking it emits rejected rather than accepted.
    // Escape ends in the same reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Besides the grid this fills the totals and the balance message below it, all from the same
// lines.
void TfrmContabilizacao::fillLines(const AccountingEntry &entry)
{
    // The rows have to be there before setCell places items in them.
    grdLancamentos->setRowCount(int(entry.lines.size()));
    for (int row = 0; row < entry.lines.size(); ++row) {
        const AccountingLine &line = entry.lines[row];
        setCell(grdLancamentos, row, 0, line.sequence, kRight);
        setCell(grdLancamentos, row, 1, line.account);
        setCell(grdLancamentos, row, 2, line.reducedAccount);
        setCell(grdLancamentos, row, 3, line.accountName);
        setCell(grdLancamentos, row, 4, line.history);
        setCell(grdLancamentos, row, 5, line.historyText);
        // Exactly one of the two amount columns is filled: a debit of 1250 cents shows 12,50 under
        // Débito and leaves Crédito blank.
        setCell(grdLancamentos, row, 6, line.debit ? money(line.cents) : QString(), kRight);
        setCell(grdLancamentos, row, 7, line.debit ? QString() : money(line.cents), kRight);
    }
    grdLancamentos->resizeColumnsToContents();
    // Sizing to contents would shrink a side without amounts to its heading, so both keep at least
    // 96 pixels.
    for (int column : {6, 7})
        grdLancamentos->setColumnWidth(column, std::max(grdLancamentos->columnWidth(column), 96));
    // Set after the sizing, so that the history description takes whatever width the other columns
    // leave.
    grdLancamentos->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);

    lblTotalDebito->setText(QStringLiteral("Total débito: %1").arg(money(entry.totalDebit())));
    lblTotalCredito->setText(QStringLiteral("Total crédito: %1").arg(money(entry.totalCredit())));
    // Tested before the balance, because an entry without lines has two totals of zero and would
    // count as balanced. The difference further down is debit minus credit, so debits of 10,00
    // against credits of 12,50 show -2,50.
    if (entry.lines.isEmpty())
        lblSituacao->setText(QStringLiteral("Sem partidas contábeis."));
    else if (entry.balanced())
        lblSituacao->setText(QStringLiteral("Lançamento balanceado."));
    else
        lblSituacao->setText(QStringLiteral("Lançamento desbalanceado: diferença de %1.")
                                 .arg(money(entry.totalDebit() - entry.totalCredit())));
}

// The first column holds the sequence of the accounting line being shared out, which ties each row
// to the lines tab; the share's own sequence is not shown.
void TfrmContabilizacao::fillApportionment(const AccountingEntry &entry)
{
    grdRateio->setRowCount(int(entry.apportionment.size()));
    for (int row = 0; row < entry.apportionment.size(); ++row) {
        const Apportionment &a = entry.apportionment[row];
        setCell(grdRateio, row, 0, a.lineSequence, kRight);
        setCell(grdRateio, row, 1, a.branch);
        setCell(grdRateio, row, 2, a.branchName);
        setCell(grdRateio, row, 3, a.costCentre);
        setCell(grdRateio, row, 4, a.costCentreName);
        setCell(grdRateio, row, 5, money(a.cents), kRight);
    }
    grdRateio->resizeColumnsToContents();
    // Keeps the amount column at 110 pixels or more, even when the grid is empty.
    grdRateio->setColumnWidth(5, std::max(grdRateio->columnWidth(5), 110));
    grdRateio->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
}

// Rows keep the order of the entry's list. The sequence column is blank for an error that names no
// line.
void TfrmContabilizacao::fillErrors(const AccountingEntry &entry)
{
    grdErros->setRowCount(int(entry.errors.size()));
    for (int row = 0; row < entry.errors.size(); ++row) {
        const AccountingError &e = entry.errors[row];
        setCell(grdErros, row, 0, e.code);
        setCell(grdErros, row, 1, e.lineSequence, kRight);
        setCell(grdErros, row, 2, e.text);
    }
    grdErros->resizeColumnsToContents();
    // The description is the long text here, so it gets the remaining width; the tooltip holds it
    // whole if it is still cut.
    grdErros->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}
