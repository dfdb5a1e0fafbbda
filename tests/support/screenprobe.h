/*
 * Takes snapshots of which commands and panels of the expense screen are enabled, so that a test
 * compares one value instead of many widgets. Enabling::of() reads the live form, the named
 * factories give the expected states, and the two toString functions turn a mismatch into readable
 * text. The change command is not part of the snapshot, so menusFollowButtons() and
 * changeCommandOff() look at it separately.
 */
#pragma once

// Reading and driving the expense screen in tests: the enabling table, page switching through
// the page control, and the state of the demo database.
#include "expense/tfrmlancdesp.h"
#include "host/data/clientdataset.h"
#include "support/scriptedui.h"
#include "host/ui/focus.h"
#include "host/ui/tbtnpesquisa.h"
#include "host/ui/tdbdateeditplus.h"
#include "host/ui/tdbedit.h"
#include "host/ui/tdbgrid.h"
#include "host/ui/tdbtext.h"
#include "host/ui/tflatbutton.h"
#include "host/ui/tpagecontrol.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

// The enabled state of every row of the enabling table, as one comparable value.
struct Enabling
{
    // The factories below fill these fields by position, so a field added or moved here shifts the
    // meaning of their lists.
    bool grupo = false, incluir = false, excluir = false, procurar = false, verificar = false, contab = false,
         filtro = false, grade = false, confirmar = false, cancelar = false, navegacao = false;

    bool operator==(const Enabling &) const = default;

    // isEnabled() is also false when a parent widget is disabled, so this records what the user
    // can really use, not just each widget's own flag.
    static Enabling of(const TfrmLancDesp &f)
    {
        Enabling e;
        e.grupo = f.grbLancamento->isEnabled();
        e.incluir = f.sbtIncluir->isEnabled();
        e.excluir = f.sbtExcluir->isEnabled();
        e.procurar = f.sbtProcurar->isEnabled();
        e.verificar = f.sbtVerificar->isEnabled();
        e.contab = f.sbtContab->isEnabled();
        e.filtro = f.sbtFiltro->isEnabled();
        e.grade = f.scbFolhaDados->isEnabled();
        e.confirmar = f.sbtConfirmar->isEnabled();
        e.cancelar = f.sbtCancelar->isEnabled();
        e.navegacao = f.panNavigator->isEnabled();
        return e;
    }

    // Lists just the enabled rows, in field order: listClosed() gives "grupo,navegacao", and a
    // state with nothing enabled gives an empty string.
    QString toString() const
    {
        QStringList on;
        const std::pair<bool, const char *> rows[] = {
            {grupo, "grupo"}, {incluir, "incluir"}, {excluir, "excluir"}, {procurar, "procurar"},
            {verificar, "verificar"}, {contab, "contab"}, {filtro, "filtro"}, {grade, "grade"},
            {confirmar, "confirmar"}, {cancelar, "cancelar"}, {navegacao, "navegacao"}};
        for (const auto &[value, name] : rows)
            if (value)
                on << QString::fromLatin1(name);
        return on.join(u',');
    }

    static Enabling browsingList() { return {false, true, true, true, true, true, true, true, false, false, true}; }
    // Compared with browsingList(), the commands excluir, procurar, verificar and contab are off,
    // while incluir, filtro, grade and navegacao stay on.
    static Enabling browsingEmpty() { return {false, true, false, false, false, false, true, true, false, false, true}; }
    static Enabling listClosed() { return {true, false, false, false, false, false, false, false, false, false, true}; }
    // The one expected state with confirmar and cancelar on, and the one with navegacao off.
    static Enabling postingOpen() { return {true, false, false, false, false, false, false, false, true, true, false}; }
};

// QCOMPARE finds this overload through the argument's type and releases the text with delete[],
// hence the qstrdup copy.
inline char *toString(const Enabling &e)
{
    return qstrdup(qPrintable(e.toString()));
}

// Every menu item of a command copies its button.
inline bool menusFollowButtons(const TfrmLancDesp &f)
{
    const std::pair<TFlatButton *, QAction *> pairs[] = {
        {f.sbtIncluir, f.mnuIncluir},   {f.sbtAlterar, f.mnuAlterar},   {f.sbtExcluir, f.mnuExcluir},
        {f.sbtProcurar, f.mnuProcurar}, {f.sbtVerificar, f.mnuVerificar}, {f.sbtCancelar, f.mnuCancelar},
        {f.sbtConfirmar, f.mnuConfirmar}, {f.sbtFiltro, f.mnuFiltro},   {f.sbtContab, f.mnuContab}};
    for (const auto &[button, item] : pairs)
        if (button->isEnabled() != item->isEnabled())
            return false;
    return true;
}

// Both must be off: a disabled button with an enabled menu item still gives false.
inline bool changeCommandOff(const TfrmLancDesp &f)
{
    return !f.sbtAlterar->isEnabled() && !f.mnuAlterar->isEnabled();
}

// What the screen showed as errors (questions are recorded among the messages too).
inline QStringList errorTexts(const ScriptedUiServices &ui)
{
    QStringList texts;
    for (const auto &message : ui.messages())
        if (message.kind == UiServices::MessageKind::Error)
            texts << message.text;
    return texts;
}
