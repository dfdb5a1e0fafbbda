#pragma once

// Driving the host application the way a person does: menus, toolbar buttons, the keyboard in
// the posting boxes. The package's screens are not linked into the test; they are found by the
// names of their controls, as a person finds them by their labels.
#include "host/data/clientdataset.h"
#include "host/data/datasource.h"
#include "host/data/field.h"
#include "host/loader.h"
#include "host/ui/tdbgrid.h"
#include "shell/hostmainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

#include <utility>

// One posting as it is typed, box by box in tab order.
struct TypedPosting
{
    QDate date;
    QString type;
    QString description;
    QString branch;
    QString costCentre;
    QString value; // as typed, "123,45"
};

class RoadDriver
{
public:
    explicit RoadDriver(HostMainWindow *window) : m_window(window) {}

    // A short wait, then whatever is still queued (on a loaded machine one turn of the event
    // loop can outlast the wait, and what it posted would be left for later).
    static void settle(int ms = 15)
    {
        QTest::qWait(ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5000);
    }

    // "Módulos > Lançamento de Despesas": the host loads the package and runs IniProc.
    void openFromMenu()
    {
        auto *action = m_window->findChild<QAction *>(QStringLiteral("mnuLancDesp"));
        QVERIFY(action);
        action->trigger();
        settle(50);
    }

    QMdiSubWindow *subWindow() const
    {
        const auto subs = m_window->mdiArea()->subWindowList();
        return subs.isEmpty() ? nullptr : subs.first();
    }
    QWidget *screen() const { return subWindow() ? subWindow()->widget() : nullptr; }

    // The package's unit flag: the expense screen exists.
    static bool screenCreated()
    {
        auto *flag = reinterpret_cast<bool *>(
            ModuleLoader::instance().resolve(QStringLiteral("Pkg_qvr56200"), "boStCriado"));
        return flag && *flag;
    }

    template<class T = QWidget>
    T *control(const char *name) const
    {
        return screen() ? screen()->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // The browse list, as the grid shows it.
    ClientDataSet *list() const
    {
        auto *grid = control<TDBGrid>("dbgPadrao");
        return grid && grid->GetDataSource() ? grid->GetDataSource()->DataSet() : nullptr;
    }
    QStringList listColumn(const QString &field) const
    {
        QStringList values;
        ClientDataSet *ds = list();
        const int index = ds->FieldByName(field).Index();
        for (int row = 0; row < ds->RecordCount(); ++row)
            values << ds->ValueAt(row, index).toString();
        return values;
    }
    int listCount() const { return list() ? list()->RecordCount() : -1; }

    // A toolbar button, clicked with the mouse; false when it is missing or disabled.
    bool click(const char *button)
    {
        auto *b = control<QAbstractButton>(button);
        if (!b || !b->isEnabled())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        return true;
    }

    static QWidget *focus() { return QApplication::focusWidget(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : screen(), k, mods);
        settle();
    }

    // Typed key by key; letters outside ASCII ("ç", "ã") arrive as the text of their key event,
    // as a keyboard layout sends them.
    static void typeText(const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(focus(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, focus(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // The posting box holding the focus, by name ("" outside the posting group).
    QString focusedBox() const
    {
        auto *group = control<QGroupBox>("grbLancamento");
        for (QWidget *w = focus(); w && group; w = w->parentWidget())
            if (w->parentWidget() == group)
                return w->objectName();
        return {};
    }

    // F2, then every box typed and left with Tab. False, with the reason, when the focus was
    // not where the tab order puts it.
    bool typePosting(const TypedPosting &p, QString *why)
    {
        // The person first brings the screen forward: the keys go to the active MDI child.
        if (!focus() || !screen()->isAncestorOf(focus())) {
            m_window->mdiArea()->setActiveSubWindow(subWindow());
            if (auto *grid = control<QWidget>("dbgPadrao"); grid && grid->isVisible())
                grid->setFocus();
            settle();
        }
        key(Qt::Key_F2);
        const std::pair<const char *, QString> steps[] = {
            {"depDataMov", p.date.toString(QStringLiteral("ddMMyyyy"))},
            {"medTpLanc", p.type},
            {"edtDsLancamento", p.description},
            {"medFilial", p.branch},
            {"medCentCust", p.costCentre},
            {"nedLancamento", p.value}};
        for (const auto &[box, text] : steps) {
            if (focusedBox() != QLatin1String(box)) {
                *why = QStringLiteral("'%1': foco em '%2' (%3) em vez de '%4'")
                           .arg(p.description, focusedBox(),
                                focus() ? QString::fromLatin1(focus()->metaObject()->className()) + u' ' + focus()->objectName()
                                        : QStringLiteral("nenhum"),
                                QLatin1String(box));
                return false;
            }
            QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(focus(), Qt::Key_Delete);
            typeText(text);
            key(Qt::Key_Tab);
        }
        return true;
    }

    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        // Ligatures ("fi") and the like come back as their plain letters.
        return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    }

private:
    HostMainWindow *m_window;
};
