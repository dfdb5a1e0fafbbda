/*
 * Takes the place of the real UI for as long as an object of it lives, so that host code can run
 * without a person. Construction installs it in UiServices and destruction installs null. A test
 * queues its answers first, runs the host code, then reads the public fields. Calls that choose,
 * mark, search or ask for text give nothing back, and a modal dialog is rejected without being
 * run.
 */
#pragma once

#include "host/ui/uiservices.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

#include <stdexcept>

// A minimal recording UI for the host-data tests: messages are recorded, questions answered
// from a queue (an unexpected question throws), busy start/stop counted.
class FakeUiServices : public UiServices
{
public:
    FakeUiServices() { UiServices::install(this); }
    ~FakeUiServices() override { UiServices::install(nullptr); }

    QList<QPair<MessageKind, QString>> messages;
    QList<Button> answers;
    int busyStarts = 0;
    int busyStops = 0;
    bool isBusy = false;

    void showMessage(MessageKind kind, const QString &text) override { messages.append({kind, text}); }
    Button ask(MessageKind kind, const QString &text, int) override
    {
        // Recorded before the queue is looked at, so a question that throws can still be found in
        // messages.
        messages.append({kind, text});
        if (answers.isEmpty())
            throw std::logic_error("pergunta sem resposta programada");
        return answers.takeFirst();
    }
    std::optional<int> chooseRow(const QString &, ClientDataSet &) override { return std::nullopt; }
    std::optional<QList<int>> markRows(const QString &, const QString &, ClientDataSet &, const QString &,
                                       const QList<int> &) override
    {
        return std::nullopt;
    }
    std::optional<std::pair<QString, QString>> search(ClientDataSet &) override { return std::nullopt; }
    std::optional<QString> askText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    int execModal(QDialog &) override { return QDialog::Rejected; }
    void busyStart(QWidget *) override
    {
        ++busyStarts;
        // A plain flag, not a depth: after two starts and one stop it is false, while the counters
        // still show the difference.
        isBusy = true;
    }
    void busyStop() override
    {
        ++busyStops;
        isBusy = false;
    }
    bool busy() const override { return isBusy; }
    void previewReport(const QString &, const RenderFn &) override {}
    bool printReport(const QString &, const RenderFn &) override { return false; }
    QString chooseFile(const QString &, const QString &, bool) override { return {}; }
};
