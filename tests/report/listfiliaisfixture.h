#pragma once

// Fixture of the cash-book screen's tests: the real application server on a demo database with
// the expense screen open on it (the screen runs on its connection), the layouts in a reports
// folder of the test's own, and the screen opened as the expense screen's print command opens it.

#include "support/expensefixture.h"

#include "report/cli_qvr56210.h"
#include "report/tfrmlistfiliais.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

class ListFiliaisFixture : public ExpenseFixture
{
public:
    // The server, the session of branch 0001 and the expense screen after its first activation.
    // The layouts are copied, so that a layout written by a test never reaches the tree.
    // False (with a warning) when any of it cannot be had.
    bool startOnTheExpenseScreen()
    {
        const QString source = QStringLiteral(GESTAO_SOURCE_DIR "/reports/QVR562");
        if (!m_reports.isValid() || !QDir().mkpath(m_reports.filePath(QStringLiteral("QVR562")))) {
            qWarning("pasta de relatórios do teste indisponível");
            return false;
        }
        for (const QString &name : QDir(source).entryList({QStringLiteral("*.json")}, QDir::Files)) {
            if (!QFile::copy(source + u'/' + name, m_reports.filePath(QStringLiteral("QVR562/") + name))) {
                qWarning("leiaute não copiado: %s", qPrintable(name));
                return false;
            }
        }
        qputenv("GESTAO_REPORTS_DIR", m_reports.path().toLocal8Bit());

        if (!start())
            return false;
        Session::instance().branch = QStringLiteral("0001");
        Session::instance().operatorName = QStringLiteral("teste");
        if (!openScreen())
            return false;
        if (!QTest::qWaitFor([] { return !frmLancDesp->PrimeiraAtivacaoPendente(); }, 30000)) {
            qWarning("a tela de lançamentos não terminou a primeira ativação");
            return false;
        }
        return true;
    }

    // Opens the screen as the print command does (CriaListFiliais) and runs the body while it is
    // up; the modal screen is closed (its close handler runs) before CriaListFiliais returns.
    void withScreen(const std::function<void(TfrmListFiliais &)> &body)
    {
        bool ran = false;
        ui.queueModal([&](QDialog &dialog) {
            ran = true;
            [&] {
                auto &form = static_cast<TfrmListFiliais &>(dialog);
                // The modal window has been shown and activated: its activation steps ran.
                QTRY_VERIFY_WITH_TIMEOUT(!form.PrimeiraAtivacaoPendente(), 30000);
                body(form);
            }();
            return int(QDialog::Rejected);
        });
        CriaListFiliais();
        QVERIFY(ran);
        // Closing the modal screen ran its close handler and freed it.
        QVERIFY(!boIdCriado);
        QTRY_VERIFY(!frmListFiliais);
    }

    static void chooseLayout(TfrmListFiliais &form, const QString &title)
    {
        const int index = form.cbbReportNames->findText(title);
        QVERIFY2(index >= 0, qPrintable(title));
        form.cbbReportNames->setCurrentIndex(index);
    }

    // The text of a PDF the screen wrote, laid out as on the page.
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Where the screen reads its layouts from (a test may write one there).
    QString reportsFolder() const { return m_reports.path(); }

private:
    QTemporaryDir m_reports;
};
