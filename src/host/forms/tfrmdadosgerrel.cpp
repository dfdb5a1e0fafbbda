/*
 * A form that lists the layouts of one report and prints, previews, edits, copies or exports the
 * chosen one. The report code is the text of lblCodRel, which must be set before FormCreate loads
 * the list. Each button handler takes the title from chosenLayout and passes it on to Commands(),
 * which is either the object given to SetReportCommands or an engine-backed one made on first use.
 * Query parameters travel the other way: printing, previewing and exporting pass a callback that
 * has rpddPadrao fill them in.
 */
#include "host/forms/tfrmdadosgerrel.h"

#include "host/export/spreadsheetexport.h"
#include "host/forms/formicons.h"
#include "host/messages.h"
#include "host/ui/uiservices.h"
#include "host/guard.h"
#include "host/forms/reportcommands.h"
#include "host/forms/treportdesignerdialog.h"
#include "host/messages.h"
#include "host/ui/tflatbutton.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmDadosGerRel::TfrmDadosGerRel(QWidget *parent)
    : TModalForm(parent, CloseAction::Free)
    , m_msgPadrao(std::make_unique<TMessages>())
    , m_msgMensagens(std::make_unique<TMessages>(MensagensBase()))
{
    setObjectName(QStringLiteral("frmDadosGerRel"));
    // Plain pointers to objects the unique_ptr members own; they must not be deleted through
    // these.
    msgPadrao = m_msgPadrao.get();
    msgMensagens = m_msgMensagens.get();
    rpddPadrao = new TReportDesignerDialog(this);
    rpddPadrao->setObjectName(QStringLiteral("rpddPadrao"));

    panBotoes = new QFrame(this);
    panBotoes->setObjectName(QStringLiteral("panBotoes"));
    panBotoes->setFrameShape(QFrame::StyledPanel);
    auto *bar = new QHBoxLayout(panBotoes);
    bar->setContentsMargins(2, 2, 6, 2);
    bar->setSpacing(1);
    // Adds each button to the bar as it is made, so the order of the calls below is the order on
    // screen.
    const auto button = [&](const char *name, const QString &hint, CommandIcon icon) {
        auto *b = new TFlatButton(QString::fromLatin1(name), hint, StandardCommandIcon(icon, this), panBotoes);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(64);
        bar->addWidget(b);
        return b;
    };
    sbtPrint = button("sbtPrint", tr("Imprimir"), CommandIcon::Print);
    sbtPreview = button("sbtPreview", tr("Visualizar"), CommandIcon::Preview);
    sbtExportar = button("sbtExportar", tr("Exportar"), CommandIcon::Export);
    sbtExportar->setToolTip(tr("Exportar o relatório para uma planilha"));
    sbtReportEdit = button("sbtReportEdit", tr("Editar layout"), CommandIcon::Edit);
    sbtSalvarComo = button("sbtSalvarComo", tr("Salvar como"), CommandIcon::SaveAs);
    bvlSeparator = new QFrame(panBotoes);
    bvlSeparator->setObjectName(QStringLiteral("bvlSeparator"));
    bvlSeparator->setFrameShape(QFrame::VLine);
    bvlSeparator->setFrameShadow(QFrame::Sunken);
    bar->addWidget(bvlSeparator);
    sbtFechar = button("sbtFechar", tr("Fechar"), CommandIcon::Close);
    // Takes up the spare width, which keeps the buttons on the left and the two codes on the
    // right.
    bar->addStretch(1);
    lblCodRel = new QLabel(panBotoes);
    lblCodRel->setObjectName(QStringLiteral("lblCodRel"));
    lblCodRel->setToolTip(tr("Código do relatório"));
    lblCodTela = new QLabel(panBotoes);
    lblCodTela->setObjectName(QStringLiteral("lblCodTela"));
    lblCodTela->setToolTip(tr("Código da tela"));
    for (QLabel *l : {lblCodRel, lblCodTela})
        l->setForegroundRole(QPalette::PlaceholderText);
    bar->addWidget(lblCodRel);
    bar->addSpacing(8);
    bar->addWidget(lblCodTela);

    grbDadosRel = new QGroupBox(tr("Dados do relatório"), this);
    grbDadosRel->setObjectName(QStringLiteral("grbDadosRel"));
    auto *group = new QVBoxLayout(grbDadosRel);
    panRelat = new QFrame(grbDadosRel);
    panRelat->setObjectName(QStringLiteral("panRelat"));
    auto *relat = new QHBoxLayout(panRelat);
    relat->setContentsMargins(0, 0, 0, 0);
    lblRelat = new QLabel(tr("&Relatório:"), panRelat);
    lblRelat->setObjectName(QStringLiteral("lblRelat"));
    cbbReportNames = new QComboBox(panRelat);
    cbbReportNames->setObjectName(QStringLiteral("cbbReportNames"));
    cbbReportNames->setMinimumWidth(260);
    // Makes the label's "&R" shortcut move the focus to the combo box.
    lblRelat->setBuddy(cbbReportNames);
    relat->addWidget(lblRelat);
    relat->addWidget(cbbReportNames, 1);
    group->addWidget(panRelat);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(panBotoes);
    layout->addWidget(grbDadosRel, 1);

    // Each handler receives its button as sender. The lambda copies b and handler because it runs
    // long after this constructor has returned. Going through ConnectGuarded lets the commands
    // report failures by throwing.
    const auto click = [this](TFlatButton *b, void (TfrmDadosGerRel::*handler)(QObject *)) {
        ConnectGuarded(b, &QAbstractButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
    };
    click(sbtPrint, &TfrmDadosGerRel::sbtPrintClick);
    click(sbtPreview, &TfrmDadosGerRel::sbtPreviewClick);
    click(sbtReportEdit, &TfrmDadosGerRel::sbtReportEditClick);
    click(sbtSalvarComo, &TfrmDadosGerRel::sbtSalvarComoClick);
    click(sbtExportar, &TfrmDadosGerRel::sbtExportarClick);
    click(sbtFechar, &TfrmDadosGerRel::sbtFecharClick);
}

TfrmDadosGerRel::~TfrmDadosGerRel() = default;

void TfrmDadosGerRel::SetReportCommands(ReportCommands *commands)
{
    // Only the pointer is kept, so the object must live as long as the form may use it. Null
    // brings back the engine-backed commands.
    m_commands = commands;
}

ReportCommands &TfrmDadosGerRel::Commands()
{
    if (m_commands)
        return *m_commands;
    // Made only when needed, so a form given its own commands before first use never builds a
    // report engine.
    if (!m_engineCommands)
        m_engineCommands = std::make_unique<EngineReportCommands>();
    return *m_engineCommands;
}

void TfrmDadosGerRel::LoadReportNames()
{
    // Read before clear() wipes it. The titles are fetched before clearing too, so if that throws
    // the old list stays.
    const QString chosen = cbbReportNames->currentText();
    const QStringList titles = Commands().LayoutTitles(lblCodRel->text().trimmed());
    cbbReportNames->clear();
    cbbReportNames->addItems(titles);
    const int again = cbbReportNames->findText(chosen);
    // Keeps the choice across a reload: with "B" chosen, B stays chosen wherever it now stands; if
    // it is gone the first title is taken, and an empty list has no choice (-1).
    cbbReportNames->setCurrentIndex(again >= 0 ? again : (titles.isEmpty() ? -1 : 0));
}

QString TfrmDadosGerRel::chosenLayout()
{
    // An empty list is asked for once more, as the code or the stored layouts may have changed
    // since FormCreate.
    if (cbbReportNames->count() == 0)
        LoadReportNames();
    const QString title = cbbReportNames->currentText();
    if (title.isEmpty())
        MensErro(msgMensagens->Msg(QStringLiteral("SemRel")).arg(lblCodRel->text().trimmed()), true);
    return title;
}

void TfrmDadosGerRel::FormCreate(QObject *sender)
{
    TModalForm::FormCreate(sender);
    // Comes after the base class's own work and needs the code in lblCodRel; a blank label would
    // ask for the layouts of a blank code.
    LoadReportNames();
}

void TfrmDadosGerRel::sbtPrintClick(QObject *)
{
    const QString title = chosenLayout();
    Commands().Print(lblCodRel->text().trimmed(), title, [this](ReportParams &p) { rpddPadrao->FillParams(p); });
}

void TfrmDadosGerRel::sbtPreviewClick(QObject *)
{
    const QString title = chosenLayout();
    Commands().Preview(lblCodRel->text().trimmed(), title, [this](ReportParams &p) { rpddPadrao->FillParams(p); });
}

void TfrmDadosGerRel::sbtReportEditClick(QObject *)
{
    const QString title = chosenLayout();
    // The saved title may differ from the old one, so the list is reloaded and the returned title
    // looked up. If it is not found, findText gives -1 and qMax turns that into the first entry. A
    // cancelled edit changes nothing.
    if (const std::optional<QString> saved = Commands().EditLayout(lblCodRel->text().trimmed(), title, this)) {
        LoadReportNames();
        cbbReportNames->setCurrentIndex(qMax(0, cbbReportNames->findText(*saved)));
    }
}

void TfrmDadosGerRel::sbtSalvarComoClick(QObject *)
{
    const QString title = chosenLayout();
    const std::optional<QString> copy =
        Commands().SaveLayoutAs(lblCodRel->text().trimmed(), title, msgMensagens->Msg(QStringLiteral("NovoCaption")),
                                msgMensagens->Msg(QStringLiteral("NovoPrompt")));
    // The reload alone would keep the original selected; the copy is chosen explicitly.
    if (copy) {
        LoadReportNames();
        cbbReportNames->setCurrentIndex(qMax(0, cbbReportNames->findText(*copy)));
    }
}

QString TfrmDadosGerRel::ExportFileName(const QString &layoutTitle) const
{
    // Only a proposal for the save dialog; the path that comes back decides the file.
    return spreadsheet::fileNameOf(layoutTitle) + QStringLiteral(".xlsx");
}

void TfrmDadosGerRel::sbtExportarClick(QObject *)
{
    const QString title = chosenLayout();
    UiServices &ui = UiServices::instance();
    QString path = ui.chooseSaveFile(tr("Exportar relatório"), spreadsheet::fileFilter(), ExportFileName(title));
    // An empty path means no file was chosen, so the report is not run at all. This must be tested
    // before withSuffix, which works on the path.
    if (path.isEmpty())
        return;
    // From here on the completed path is used for both the export and the message, so the person
    // reads the name that was actually passed on.
    path = spreadsheet::withSuffix(path);
    const spreadsheet::Outcome outcome = Commands().Export(lblCodRel->text().trimmed(), title,
                                                           [this](ReportParams &p) { rpddPadrao->FillParams(p); }, path);
    switch (outcome.status) {
    case spreadsheet::Outcome::Status::Failed: MensErro(outcome.error, true); break;
    case spreadsheet::Outcome::Status::Cancelled:
        ui.showMessage(UiServices::MessageKind::Information, tr("Exportação cancelada. Nenhum arquivo foi gravado."));
        break;
    case spreadsheet::Outcome::Status::Written:
        // Both values go into one arg call, so a title that itself contains "%2" is shown as it is
        // and not replaced by the path.
        ui.showMessage(UiServices::MessageKind::Information,
                       tr("Relatório \"%1\" exportado para o arquivo \"%2\".").arg(title, QDir::toNativeSeparators(path)));
        break;
    }
}

void TfrmDadosGerRel::sbtFecharClick(QObject *)
{
    // Goes through the normal close event, so the form's close handling decides what happens, as
    // it does for the window's own close button.
    close();
}

