#pragma once

#include "host/hostexport.h"
#include "host/report/reportlayout.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Editor of a layout's definition (its JSON text). "Salvar" accepts only a definition that
// passes every check of the layout format and keeps the report code; the errors are shown
// under the text otherwise.
class GESTAO_HOST_EXPORT LayoutEditorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LayoutEditorDialog(const ReportLayout &layout, QWidget *parent = nullptr);

    QString definitionText() const;
    void setDefinitionText(const QString &text);
    // Checks the text; shows and returns the errors (empty when valid).
    QStringList validate();
    // The edited layout (valid after the dialog was accepted).
    const ReportLayout &layout() const { return m_layout; }

    QPlainTextEdit *editor() const { return m_edit; }
    QLabel *errorLabel() const { return m_errors; }
    QPushButton *saveButton() const { return m_save; }

private:
    void trySave();

    ReportLayout m_layout;
    QString m_reportCode;
    QString m_filePath;
    QPlainTextEdit *m_edit = nullptr;
    QLabel *m_errors = nullptr;
    QPushButton *m_save = nullptr;
};
