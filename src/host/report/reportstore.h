#pragma once

#include "host/hostexport.h"
#include "host/report/reportlayout.h"

#include <QList>
#include <QString>

// The reports folder: one sub-folder per report code, one JSON file per layout
// (<reports>/QVR562/livro-caixa.json). The folder is, in order: the GESTAO_REPORTS_DIR
// environment variable, the setting "relatorios/pasta", or share/gestao/reports beside the
// programs. Layouts are saved where they are read, so the folder must be writable for "save as".
class GESTAO_HOST_EXPORT ReportStore
{
public:
    struct Entry
    {
        QString title;
        QString filePath;
    };

    ReportStore(); // defaultFolder()
    explicit ReportStore(QString folder);

    static QString defaultFolder();
    QString folder() const { return m_folder; }
    QString codeFolder(const QString &reportCode) const;

    // The layouts of a report code, by title. A file that cannot be read is listed under its
    // file name, so that choosing it shows what is wrong with it.
    QList<Entry> list(const QString &reportCode) const;

    // Reads and checks a layout file. Throws EReportError: MissingLayout when the file is not
    // there (the report code and the folder go with it), InvalidLayout when it is not a valid
    // layout of that report code.
    ReportLayout load(const QString &reportCode, const QString &filePath) const;
    // The layout of that title (the first when several have it; the first of all for an empty
    // title). MissingLayout when there is none.
    ReportLayout loadByTitle(const QString &reportCode, const QString &title) const;

    // Writes the layout over its own file (layout.filePath), atomically. InvalidLayout when it
    // does not validate, Io when the file cannot be written.
    void save(const ReportLayout &layout) const;
    // Stores a copy under a new title in a new file of the code's folder; returns the copy.
    ReportLayout saveAs(const ReportLayout &layout, const QString &newTitle) const;

private:
    QString m_folder;
};
