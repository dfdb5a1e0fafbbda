#pragma once

#include "host/hostexport.h"

#include <QObject>

#include <functional>

class ReportParams;

// The report form's link to the report engine's designer: the engine raises
// BeforeGetQueryParams with the parameter list of the layout's query before running it, and the
// screen fills the values (ParamByName(...).SetValue; Has(name) for optional ones). The Boolean
// is passed along for the screens' sake; nothing reads it.
class GESTAO_HOST_EXPORT TReportDesignerDialog : public QObject
{
    Q_OBJECT

public:
    explicit TReportDesignerDialog(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    std::function<void(ReportParams &params, bool &handled)> BeforeGetQueryParams;

    // What the form hands to the report commands.
    void FillParams(ReportParams &params) const
    {
        bool handled = false;
        if (BeforeGetQueryParams)
            BeforeGetQueryParams(params, handled);
    }
};
