#pragma once

#include "host/hostexport.h"

#include <QFrame>

// A small "Aguarde..." panel over the middle of the main window while a long call blocks it.
// The calls are synchronous, so it is painted at once instead of waiting for the event loop.
class GESTAO_HOST_EXPORT BusyIndicator : public QFrame
{
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget *over);
    void ShowNow();
};
