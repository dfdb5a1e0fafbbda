/*
 * Turns a workbook and a chosen path into a finished file. The suffix of the path picks the CSV or
 * the XLSX writer, which writes into the temporary device of a ReplaceFile, and commit() then puts
 * the result in the target's place. Each early return skips commit(), so a failed or cancelled
 * writing leaves the target alone. The text helpers supply the dialog filter and the file names
 * that lead to such a path.
 */
#include "host/export/spreadsheetexport.h"

#include "host/export/csvwriter.h"
#include "host/export/replacefile.h"
#include "host/export/xlsxbook.h"
#include "host/ui/uiservices.h"

#include <QFileInfo>
#include <QTemporaryFile>

namespace spreadsheet {

QString fileFilter()
{
    return QStringLiteral("Planilha XLSX (*.xlsx);;CSV para planilhas, separado por ponto e vírgula (*.csv)");
}

Format formatOf(const QString &path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? Format::Csv : Format::Xlsx;
}

QString withSuffix(const QString &path)
{
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
        || path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".xlsx");
}

QString fileNameOf(const QString &title)
{
    QString name;
    // Form D splits an accented letter into its base letter and a mark, and the mark is then
    // dropped: "Ação / 2026" gives "acao-2026", the run of blanks and slash becoming one hyphen.
    for (const QChar c : title.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber() && c.unicode() < 128)
            name.append(c.toLower());
        else if (!name.isEmpty() && !name.endsWith(u'-'))
            name.append(u'-');
    }
    while (name.endsWith(u'-'))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("relatorio") : name;
}

QString periodFileName(const QString &prefix, const QDate &from, const QDate &to, Format format)
{
    QString name = prefix;
    if (from.isValid())
        name += u'-' + from.toString(Qt::ISODate);
    // With only an end date the name reads "<prefix>-ate-2027-01-14", so it cannot be taken for a
    // start date.
    if (to.isValid())
        name += (from.isValid() ? QStringLiteral("-a-") : QStringLiteral("-ate-")) + to.toString(Qt::ISODate);
    return name + (format == Format::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx"));
}

Outcome writeWorkbook(const Workbook &book, const QString &path, const Progress &progress)
{
    // The status starts as Failed, so the error paths below only have to fill in the text.
    Outcome outcome;
    ReplaceFile target(path);
    if (!target.open()) {
        outcome.error = target.error();
        return outcome;
    }
    WriteStatus status = WriteStatus::Failed;
    QString reason;
    if (formatOf(path) == Format::Csv) {
        status = writeCsv(book, target.device(), progress);
        // writeCsv hands back no reason of its own, unlike writeXlsx, so a general one is given
        // here.
        if (status == WriteStatus::Failed)
            reason = QStringLiteral("o disco está cheio ou não aceitou a gravação");
    } else {
        status = writeXlsx(book, target.device(), progress, &reason);
    }
    if (status == WriteStatus::Cancelled) {
        outcome.status = Outcome::Status::Cancelled;
        return outcome; // the temporary file goes with target
    }
    if (status == WriteStatus::Failed) {
        outcome.error = ReplaceFile::cannotWrite(path, reason);
        return outcome;
    }
    if (!target.commit()) {
        outcome.error = target.error();
        return outcome;
    }
    outcome.status = Outcome::Status::Written;
    return outcome;
}

Outcome writeWorkbookShowingProgress(const Workbook &book, const QString &path, const QString &title)
{
    // Filled by reference from the writing thread and read only after runWithProgress has
    // returned.
    Outcome outcome;
    // The writing runs away from the window's thread: it only reads the rows it is given.
    UiServices::instance().runWithProgress(ProgressText{title, QStringLiteral("Linha")}, [&](WorkProgress &work) {
        outcome = writeWorkbook(book, path, [&work](qint64 done, qint64 total) {
            work.report(int(done), int(total));
            return !work.cancelled();
        });
    });
    return outcome;
}

} // namespace spreadsheet
