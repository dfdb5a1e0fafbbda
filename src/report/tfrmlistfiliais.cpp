#include "report/tfrmlistfiliais.h"

TfrmListFiliais::TfrmListFiliais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmListFiliais"));
    setWindowTitle(QStringLiteral("Livro Caixa"));
}

TfrmListFiliais::~TfrmListFiliais() = default;
