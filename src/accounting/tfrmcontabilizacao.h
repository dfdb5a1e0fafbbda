#pragma once

#include "accounting/accountingentry.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

// "Contabilização": one accounting entry with its lines (debits and credits with their totals),
// the apportionment over branches and cost centres and the accounting errors. Read-only.
class TfrmContabilizacao : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmContabilizacao(const AccountingEntry &entry, QWidget *parent = nullptr);

    QLineEdit *edtEmpresa = nullptr;
    QLineEdit *edtNrLancCont = nullptr;
    QLineEdit *edtData = nullptr;
    QLabel *lblAviso = nullptr;
    QTabWidget *pgcContab = nullptr;
    QTableWidget *grdLancamentos = nullptr;
    QTableWidget *grdRateio = nullptr;
    QTableWidget *grdErros = nullptr;
    QLabel *lblTotalDebito = nullptr;
    QLabel *lblTotalCredito = nullptr;
    QLabel *lblSituacao = nullptr;

private:
    void fillLines(const AccountingEntry &entry);
    void fillApportionment(const AccountingEntry &entry);
    void fillErrors(const AccountingEntry &entry);
};
