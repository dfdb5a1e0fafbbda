#pragma once

// TfrmListFiliais — parameters of the branch cash book (unit Cli_qvr56210).

#include "module/pkgexport.h"

#include <QDialog>

class PKG_QVR56200_EXPORT TfrmListFiliais : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmListFiliais(QWidget *parent = nullptr);
    ~TfrmListFiliais() override;
};
