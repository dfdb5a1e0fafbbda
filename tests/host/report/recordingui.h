/*
 * Takes the place of the user interface while report code runs, by installing itself as the
 * current UiServices for as long as it lives. A question, or a modal window without a script,
 * throws, so it cannot pass unnoticed; row choices, searches and file choices answer as if
 * cancelled.
 */
#pragma once

#include "host/ui/uiservices.h"

#include <QDialog>
#include <QPdfWriter>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <stdexcept>

// UI services for the report tests: records what the engine showed and answers from the test.
// Preview and print render into a PDF in a temporary folder, so both paths paint for real.
class RecordingUi : public UiServices
{
public:
    RecordingUi() { UiServices::install(this); }
    // Leaves no services installed instead of bringing back earlier ones, so two of these objects
    // should not overlap.
    ~RecordingUi() override { UiServices::install(nullptr); }

    QStringList messages;
    std::optional<QString> textAnswer;           // askText's answer (nullopt = cancelled)
    QStringList askedTexts;                      // "caption|prompt|initial"
    std::function<int(QDialog &)> onModal;       // execModal's script
    bool printAccepted = true;
    int busyStarts = 0;
    int busyDepth = 0;
    int maxBusyDepth = 0;
    int previews = 0;
    int prints = 0;
    QString lastRendered; // PDF of the last preview or print

    void showMessage(MessageKind, const QString &text) override { messages.append(text); }
    Button ask(MessageKind, const QString &text, int) override
    {
        throw std::logic_error("pergunta não esperada: " + text.toStdString());
    }
    std::optional<int> chooseRow(const QString &, ClientDataSet &) override { return std::nullopt; }
    std::optional<QList<int>> markRows(const QString &, const QString &, ClientDataSet &, const QString &,
                                       const QList<int> &) override
    {
        return std::nullopt;
    }
    std::optional<std::pair<QString, QString>> search(ClientDataSet &) override { return std::nullopt; }
    std::optional<QString> askText(const QString &caption, const QString &prompt, const QString &initial) override
    {
        askedTexts.append(caption + u'|' + prompt + u'|' + initial);
        return textAnswer;
    }
    int execModal(QDialog &dialog) override
    {
        if (!onModal)
            throw std::logic_error("janela modal não esperada");
        return onModal(dialog);
    }
    void busyStart(QWidget *) override
    {
        ++busyStarts;
        // The depth is raised before it is compared, so two nested starts give a maximum of 2.
        maxBusyDepth = std::max(maxBusyDepth, ++busyDepth);
    }
    void busyStop() override
    {
        // A stop without a start leaves the depth at 0, so the next start still counts as 1.
        if (busyDepth > 0)
            --busyDepth;
    }
    bool busy() const override { return busyDepth > 0; }
    void previewReport(const QString &, const RenderFn &render) override
    {
        ++previews;
        renderToFile(render);
    }
    bool printReport(const QString &, const RenderFn &render) override
    {
        ++prints;
        // A refused print is counted but renders nothing, and lastRendered keeps the earlier file.
        if (!printAccepted)
            return false;
        renderToFile(render);
        return true;
    }
    QString chooseFile(const QString &, const QString &, bool) override { return {}; }

private:
    void renderToFile(const RenderFn &render)
    {
        // The counters are raised before this point, which keeps the names apart: a preview, a
        // refused print and an accepted print leave render-1.pdf and render-3.pdf.
        lastRendered = m_dir.filePath(QStringLiteral("render-%1.pdf").arg(previews + prints));
        QPdfWriter writer(lastRendered);
        render(writer);
    }
    // The folder is deleted with this object, so rendered files must be read before then.
    QTemporaryDir m_dir;
};
