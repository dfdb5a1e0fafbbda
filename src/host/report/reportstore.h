#pragma once

#include "host/hostexport.h"
#include "host/report/reportlayout.h"

#include <QList>
#include <QString>

// The report layouts: one sub-folder per report code, one JSON file per layout
// (<reports>/QVR562/livro-caixa.json), in two folders:
// - the shipped layouts, read only: the GESTAO_REPORTS_DIR environment variable, the setting
//   "relatorios/pasta", or share/gestao/reports beside the programs;
// - the user's own layouts: ${XDG_DATA_HOME:-~/.local/share}/gestao/reports. "Save as" and the
//   layout editor write there; an edited shipped layout becomes the user's copy of that file,
//   which then stands in for the shipped one.
class GESTAO_HOST_EXPORT ReportStore
{
public:
    struct Entry
    {
        QString title;
        QString filePath;
    };

    ReportStore(); // defaultFolder() and userFolder()
    // One folder for both: layouts are read and written there.
    explicit ReportStore(QString folder);
    ReportStore(QString shippedFolder, QString userFolder);

    static QString defaultFolder();
    static QString defaultUserFolder();
    QString folder() const { return m_folder; }
    QString userFolder() const { return m_userFolder; }
    QString codeFolder(const QString &reportCode) const;
    QString userCodeFolder(const QString &reportCode) const;

    // The layouts of a report code: the user's by title, then the shipped ones by title (less
    // those the user has a copy of). A file that cannot be read is listed under its file name,
    // so that choosing it shows what is wrong with it.
    QList<Entry> list(const QString &reportCode) const;

    // Reads and checks a layout file. Throws EReportError: MissingLayout when the file is not
    // there (the report code and the folder go with it), InvalidLayout when it is not a valid
    // layout of that report code.
    ReportLayout load(const QString &reportCode, const QString &filePath) const;
    // The layout of that title (the first when several have it; the first of all for an empty
    // title). MissingLayout when there is none.
    ReportLayout loadByTitle(const QString &reportCode, const QString &title) const;

    // Writes the layout atomically: over its own file when that is one of the user's, else as
    // the user's copy of it (same file name in the user's folder). Returns the file written.
    // InvalidLayout when it does not validate, Io when the file cannot be written.
    QString save(const ReportLayout &layout) const;
    // Stores a copy under a new title in a new file of the user's folder; returns the copy.
    ReportLayout saveAs(const ReportLayout &layout, const QString &newTitle) const;

private:
    QList<Entry> listFolder(const QString &folder) const;

    QString m_folder;
    QString m_userFolder;
};
