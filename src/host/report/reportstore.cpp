/*
 * Finds, reads and writes report layouts kept as JSON files, in one subfolder per report code. Two
 * roots are used: a shipped one, which is read, and a user one, which is read first and receives
 * what is saved. A user file hides the shipped file of the same name, and this link by file name
 * is what listing, saving and naming a copy all depend on. A layout carries the path it was loaded
 * from, which save() uses to choose its target. Failures are thrown as EReportError with a message
 * for the user.
 */
#include "host/report/reportstore.h"

#include "host/report/reporterror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

[[noreturn]] void fail(ReportError::Kind kind, const QString &message, const QString &code = {}, const QString &dir = {})
{
    throw EReportError({kind, message, code, dir});
}

// Only the message gets the platform's separators; the error carries the folder as it was given.
[[noreturn]] void missing(const QString &code, const QString &dir)
{
    fail(ReportError::Kind::MissingLayout, missingLayoutText(code, QDir::toNativeSeparators(dir)), code, dir);
}

// A file name from a title: lower-case ASCII letters and digits joined by hyphens.
QString slug(const QString &title)
{
    // Compatibility decomposition splits an accented letter into its base letter and a mark, so
    // "Relação Mensal" becomes "relacao-mensal".
    const QString plain = title.normalized(QString::NormalizationForm_KD);
    QString out;
    bool hyphen = false;
    for (QChar c : plain) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            out += c.toLower();
            // Marks are dropped without a hyphen, or "relação" would come out as "relac-a-o". A
            // run of other characters gives a single hyphen, and none at the start.
            hyphen = false;
        } else if (!hyphen && !out.isEmpty() && c.category() != QChar::Mark_NonSpacing) {
            out += u'-';
            hyphen = true;
        }
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    // A title with no ASCII letter or digit still needs a file name.
    return out.isEmpty() ? QStringLiteral("relatorio") : out.left(60);
}

} // namespace

ReportStore::ReportStore() : m_folder(defaultFolder()), m_userFolder(defaultUserFolder()) {}

// One folder plays both parts: list() then reads it once and save() writes in it.
ReportStore::ReportStore(QString folder) : m_folder(folder), m_userFolder(folder) {}

ReportStore::ReportStore(QString shippedFolder, QString userFolder)
    : m_folder(std::move(shippedFolder)), m_userFolder(std::move(userFolder))
{
}

QString ReportStore::defaultUserFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/gestao/reports"));
}

// The first one set wins: the environment variable, then the stored setting, then a folder
// relative to the program. The last needs the application object to exist, as its path comes from
// there.
QString ReportStore::defaultFolder()
{
    const QString env = qEnvironmentVariable("GESTAO_REPORTS_DIR");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    const QString setting = QSettings().value(QStringLiteral("relatorios/pasta")).toString();
    if (!setting.isEmpty())
        return QDir::cleanPath(setting);
#ifdef GESTAO_REPORTS_SUBDIR
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QStringLiteral(GESTAO_REPORTS_SUBDIR));
#else
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/gestao/reports"));
#endif
}

QString ReportStore::codeFolder(const QString &reportCode) const
{
    return QDir(m_folder).filePath(reportCode);
}

QString ReportStore::userCodeFolder(const QString &reportCode) const
{
    return QDir(m_userFolder).filePath(reportCode);
}

QList<ReportStore::Entry> ReportStore::list(const QString &reportCode) const
{
    // User layouts come first and each part keeps its own title order, so the result is not sorted
    // as a whole. With a.json in the user folder and a.json and b.json shipped, the list holds the
    // user's a.json and the shipped b.json.
    QList<Entry> entries = listFolder(userCodeFolder(reportCode));
    if (QDir::cleanPath(m_userFolder) == QDir::cleanPath(m_folder))
        return entries;
    QStringList userFiles;
    for (const Entry &e : entries)
        userFiles.append(QFileInfo(e.filePath).fileName());
    for (const Entry &e : listFolder(codeFolder(reportCode))) {
        // Compared by file name, not by title: a user copy whose title was changed still hides the
        // shipped file.
        if (!userFiles.contains(QFileInfo(e.filePath).fileName()))
            entries.append(e);
    }
    return entries;
}

QList<ReportStore::Entry> ReportStore::listFolder(const QString &folder) const
{
    QList<Entry> entries;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &fi : files) {
        QString title;
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
            title = doc.object().value(u"title").toString().trimmed();
        }
        // A file that cannot be read or parsed is listed all the same, under its file name, so
        // that choosing it brings load()'s explanation instead of the layout silently
        // disappearing.
        entries.append({title.isEmpty() ? fi.fileName() : title, fi.absoluteFilePath()});
    }
    // Files arrive in name order, and the stable sort keeps that order among equal titles.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return QString::localeAwareCompare(a.title, b.title) < 0;
    });
    return entries;
}

ReportLayout ReportStore::load(const QString &reportCode, const QString &filePath) const
{
    QFile f(filePath);
    // Tested apart from opening, so that an absent file and one that cannot be read give different
    // errors.
    if (!f.exists())
        missing(reportCode, codeFolder(reportCode));
    if (!f.open(QIODevice::ReadOnly))
        fail(ReportError::Kind::Io, QStringLiteral("Não foi possível ler o arquivo de relatório '%1'. Confira se ele pode ser "
                                                   "lido pelo seu usuário (%2).")
                                        .arg(QDir::toNativeSeparators(filePath), f.errorString()));
    auto parsed = parseReportLayout(f.readAll());
    if (!parsed)
        fail(ReportError::Kind::InvalidLayout, QStringLiteral("O arquivo de relatório '%1' não é válido:\n%2")
                                                   .arg(QDir::toNativeSeparators(filePath), parsed.error()));
    ReportLayout layout = std::move(parsed).value();
    // Catches a layout put in another report's folder; a difference in letter case is accepted.
    if (layout.reportCode.compare(reportCode, Qt::CaseInsensitive) != 0)
        fail(ReportError::Kind::InvalidLayout,
             QStringLiteral("O arquivo de relatório '%1' é do relatório '%2', não do relatório '%3'.")
                 .arg(QDir::toNativeSeparators(filePath), layout.reportCode, reportCode));
    // save() refuses a layout without this path and takes the file name from it.
    layout.filePath = QFileInfo(filePath).absoluteFilePath();
    return layout;
}

ReportLayout ReportStore::loadByTitle(const QString &reportCode, const QString &title) const
{
    const QList<Entry> entries = list(reportCode);
    for (const Entry &e : entries) {
        // An empty title takes the first entry, which is a user layout when there is one.
        // Otherwise the match is exact, including letter case, and an untitled file can be found
        // by its file name.
        if (title.isEmpty() || e.title == title)
            return load(reportCode, e.filePath);
    }
    missing(reportCode, codeFolder(reportCode));
}

// Returns the path actually written, which differs from layout.filePath when a shipped layout was
// edited; a caller that keeps the layout has to take over the new path.
QString ReportStore::save(const ReportLayout &layout) const
{
    const QStringList errors = validateReportLayout(layout);
    if (!errors.isEmpty())
        fail(ReportError::Kind::InvalidLayout, QStringLiteral("A definição do relatório não é válida:\n%1").arg(errors.join(u'\n')));
    if (layout.filePath.isEmpty())
        fail(ReportError::Kind::Io, QStringLiteral("O relatório '%1' não tem arquivo onde ser gravado.").arg(layout.title));
    // The shipped layouts are never written: an edit of one becomes the user's copy.
    QString path = QFileInfo(layout.filePath).absoluteFilePath();
    const QString userCodeDir = QDir::cleanPath(userCodeFolder(layout.reportCode));
    // The file name is kept when the folder changes, which is what makes the copy hide its shipped
    // original in list().
    if (QFileInfo(path).absolutePath() != userCodeDir)
        path = QDir(userCodeDir).filePath(QFileInfo(path).fileName());
    if (!QDir().mkpath(userCodeDir))
        fail(ReportError::Kind::Io,
             QStringLiteral("Não foi possível criar a pasta de relatórios do usuário '%1'. Confira se a pasta "
                            "pessoal tem espaço e permite gravação.")
                 .arg(QDir::toNativeSeparators(userCodeDir)));
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target on commit. If a step fails, the
    // rest are skipped and a previous file stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(reportLayoutToJson(layout)) < 0 || !f.commit())
        fail(ReportError::Kind::Io, QStringLiteral("Não foi possível gravar o arquivo de relatório '%1'. Confira se "
                                                   "a pasta permite gravação e tem espaço (%2).")
                                        .arg(QDir::toNativeSeparators(path), f.errorString()));
    return path;
}

ReportLayout ReportStore::saveAs(const ReportLayout &layout, const QString &newTitle) const
{
    const QString title = newTitle.trimmed();
    if (title.isEmpty())
        fail(ReportError::Kind::InvalidLayout, QStringLiteral("O título do relatório deve ser informado."));
    // Compares without regard to case, and over both folders, so "Caixa" is refused when "caixa"
    // exists.
    for (const Entry &e : list(layout.reportCode)) {
        if (e.title.compare(title, Qt::CaseInsensitive) == 0)
            fail(ReportError::Kind::InvalidLayout, QStringLiteral("Já existe um relatório com o título '%1'.").arg(title));
    }
    ReportLayout copy = layout;
    copy.title = title;
    const QDir dir(userCodeFolder(layout.reportCode));
    const QString base = slug(title);
    QString path = dir.filePath(base + QStringLiteral(".json"));
    // Nor the name of a shipped file: the copy would stand in for that layout.
    const QDir shipped(codeFolder(layout.reportCode));
    const auto taken = [&](const QString &candidate) {
        const QString name = QFileInfo(candidate).fileName();
        return QFileInfo::exists(candidate) || QFileInfo::exists(shipped.filePath(name));
    };
    // Numbering starts at 2: if caixa.json is taken, caixa-2.json is tried, then caixa-3.json.
    for (int n = 2; taken(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.json").arg(base).arg(n));
    // The path must be set before the call, as save() rejects a layout without one; the result
    // then replaces it with the path written.
    copy.filePath = path;
    copy.filePath = save(copy);
    return copy;
}
