/*
 * Lets the user edit a report layout as JSON text and hands back the parsed result. The
 * constructor fills the editor from the layout; both "Verificar" and "Salvar" run validate(),
 * which parses the text, replaces m_layout only when it passes and shows the errors otherwise.
 * "Salvar" closes the dialog only after a pass.
 */
#include "host/report/layouteditordialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The code and path are kept apart from m_layout, which validate() replaces with what the user
// typed.
LayoutEditorDialog::LayoutEditorDialog(const ReportLayout &layout, QWidget *parent)
    : QDialog(parent), m_layout(layout), m_reportCode(layout.reportCode), m_filePath(layout.filePath)
{
    setObjectName(QStringLiteral("dlgEditaRelatorio"));
    setWindowTitle(QStringLiteral("Editar relatório - %1").arg(layout.title));
    resize(860, 640);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("edtDefinicao"));
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setPlainText(QString::fromUtf8(reportLayoutToJson(layout)));

    m_errors = new QLabel(this);
    m_errors->setObjectName(QStringLiteral("lblErros"));
    m_errors->setWordWrap(true);
    m_errors->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errors->setStyleSheet(QStringLiteral("color: #a00000"));
    m_errors->hide();

    auto *check = new QPushButton(QStringLiteral("Verificar"), this);
    check->setObjectName(QStringLiteral("btnVerificar"));
    m_save = new QPushButton(QStringLiteral("Salvar"), this);
    m_save->setObjectName(QStringLiteral("btnSalvar"));
    m_save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("btnCancelar"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(check);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);

    auto *main = new QVBoxLayout(this);
    main->addWidget(m_edit, 1);
    main->addWidget(m_errors);
    main->addLayout(buttons);

    connect(check, &QPushButton::clicked, this, [this] {
        // validate() hides the label on success, so it is recoloured, filled and shown again here.
        if (validate().isEmpty()) {
            m_errors->setStyleSheet(QStringLiteral("color: #006000"));
            m_errors->setText(QStringLiteral("Definição válida."));
            m_errors->show();
        }
    });
    connect(m_save, &QPushButton::clicked, this, &LayoutEditorDialog::trySave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString LayoutEditorDialog::definitionText() const
{
    return m_edit->toPlainText();
}

void LayoutEditorDialog::setDefinitionText(const QString &text)
{
    m_edit->setPlainText(text);
}

QStringList LayoutEditorDialog::validate()
{
    QStringList errors;
    auto parsed = parseReportLayout(definitionText().toUtf8());
    if (!parsed) {
        // The parser returns its problems as one string, one per line.
        errors = parsed.error().split(u'\n');
    } else if (parsed->reportCode.compare(m_reportCode, Qt::CaseInsensitive) != 0) {
        // Case is ignored: "abc1" is accepted for "ABC1".
        errors.append(QStringLiteral("O código do relatório deve continuar '%1'.").arg(m_reportCode));
    } else {
        m_layout = std::move(parsed).value();
        // The parser sees only the text, so the path of the original layout is put back.
        m_layout.filePath = m_filePath;
    }
    if (errors.isEmpty()) {
        m_errors->hide();
    } else {
        // An earlier "Verificar" may have left the label green.
        m_errors->setStyleSheet(QStringLiteral("color: #a00000"));
        m_errors->setText(errors.join(u'\n'));
        m_errors->show();
    }
    return errors;
}

void LayoutEditorDialog::trySave()
{
    // Checked again because the text may have changed since the last "Verificar".
    if (validate().isEmpty())
        accept();
}
