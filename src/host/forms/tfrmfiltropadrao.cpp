/*
 * Builds the standard filter dialog in its constructor and carries its option list to and from
 * QSettings. Each button click goes through a guarded connection to a virtual handler, so a
 * screen's override runs in place of the base one. Saving and loading meet only in the settings
 * group that OptionsGroup() names, so both must see the same screen code. The criteria area starts
 * empty, with a layout ready for the screen's controls.
 */
#include "host/forms/tfrmfiltropadrao.h"

#include "host/forms/formicons.h"
#include "host/guard.h"
#include "host/messages.h"
#include "host/ui/tflatbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

TfrmFiltroPadrao::TfrmFiltroPadrao(QWidget *parent)
    : TModalForm(parent, CloseAction::Hide)
    , m_msgPadrao(std::make_unique<TMessages>())
{
    setObjectName(QStringLiteral("frmFiltroPadrao"));
    // A plain view of the object m_msgPadrao owns; it lives as long as the dialog and must not be
    // deleted through this pointer.
    msgPadrao = m_msgPadrao.get();

    panBotoes = new QFrame(this);
    panBotoes->setObjectName(QStringLiteral("panBotoes"));
    panBotoes->setFrameShape(QFrame::StyledPanel);
    auto *bar = new QHBoxLayout(panBotoes);
    bar->setContentsMargins(2, 2, 6, 2);
    bar->setSpacing(1);
    // Only creates the button under the given parent; the caller still has to add it to a layout.
    const auto button = [this](QWidget *parent, const char *name, const QString &hint, CommandIcon icon) {
        auto *b = new TFlatButton(QString::fromLatin1(name), hint, StandardCommandIcon(icon, this), parent);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(64);
        return b;
    };
    sbtConfirma = button(panBotoes, "sbtConfirma", tr("Confirmar"), CommandIcon::Confirm);
    // The same key as the maintenance screens' confirm, so the filter is run without the mouse.
    sbtConfirma->setShortcut(QKeySequence(Qt::Key_F10));
    btfSaveOpc = button(panBotoes, "btfSaveOpc", tr("Salvar opções"), CommandIcon::Options);
    panBotao = new QFrame(panBotoes);
    panBotao->setObjectName(QStringLiteral("panBotao"));
    auto *panLayout = new QHBoxLayout(panBotao);
    panLayout->setContentsMargins(0, 0, 0, 0);
    btfLoadOpc = button(panBotao, "btfLoadOpc", tr("Carregar opções"), CommandIcon::Load);
    panLayout->addWidget(btfLoadOpc);
    bar->addWidget(sbtConfirma);
    bar->addWidget(btfSaveOpc);
    bar->addWidget(panBotao);
    bar->addStretch(1);
    lblCodTela = new QLabel(panBotoes);
    lblCodTela->setObjectName(QStringLiteral("lblCodTela"));
    lblCodTela->setToolTip(tr("Código da tela"));
    lblCodTela->setForegroundRole(QPalette::PlaceholderText);
    bar->addWidget(lblCodTela);

    panFiltro = new QWidget(this);
    panFiltro->setObjectName(QStringLiteral("panFiltro"));
    // The layout attaches itself to panFiltro, so no pointer is kept; screens reach it through
    // panFiltro->layout().
    new QVBoxLayout(panFiltro);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(panBotoes);
    layout->addWidget(panFiltro, 1);

    ConnectGuarded(sbtConfirma, &QAbstractButton::clicked, this, [this] { sbtConfirmaClick(sbtConfirma); });
    ConnectGuarded(btfSaveOpc, &QAbstractButton::clicked, this, [this] { btfSaveOpcClick(btfSaveOpc); });
    ConnectGuarded(btfLoadOpc, &QAbstractButton::clicked, this, [this] { btfLoadOpcClick(btfLoadOpc); });
}

TfrmFiltroPadrao::~TfrmFiltroPadrao() = default;

// With the label text " 0123 " the group is "Opcoes/0123"; with a blank label and the
// constructor's object name it is "Opcoes/frmFiltroPadrao". Changing either between a save and a
// load points the load at another group.
QString TfrmFiltroPadrao::OptionsGroup() const
{
    QString code = lblCodTela->text().trimmed();
    if (code.isEmpty())
        code = objectName();
    return QStringLiteral("Opcoes/") + code;
}

void TfrmFiltroPadrao::sbtConfirmaClick(QObject *)
{
    done(QDialog::Accepted);
}

void TfrmFiltroPadrao::btfSaveOpcClick(QObject *)
{
    QSettings settings;
    // Removes the whole group first, so an option dropped from the list since the last save does
    // not come back on the next load.
    settings.remove(OptionsGroup());
    settings.beginGroup(OptionsGroup());
    for (const QString &name : Opcoes.Names())
        settings.setValue(name, Opcoes.Value(name));
    settings.endGroup();
    settings.sync();
}

void TfrmFiltroPadrao::btfLoadOpcClick(QObject *)
{
    QSettings settings;
    settings.beginGroup(OptionsGroup());
    // The current list is emptied even when nothing was ever saved, so a first load leaves no
    // options. Values return as strings whatever type the settings store gives back.
    Opcoes.Clear();
    for (const QString &name : settings.childKeys())
        Opcoes.SetValue(name, settings.value(name).toString());
    settings.endGroup();
}

