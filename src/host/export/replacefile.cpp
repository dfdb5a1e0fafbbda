#include "host/export/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

ReplaceFile::ReplaceFile(QString target)
    : m_target(std::move(target))
{
}

ReplaceFile::~ReplaceFile()
{
    if (!m_committed && !m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

QString ReplaceFile::cannotWrite(const QString &target, const QString &reason)
{
    const QFileInfo info(target);
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\" na pasta \"%2\": %3. "
                          "Nenhum arquivo foi gravado; escolha outra pasta ou outro nome.")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()), reason);
}

QString ReplaceFile::reasonFor(const QString &target)
{
    const QFileInfo info(target);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("a pasta não existe");
    if (!folder.isDir())
        return QStringLiteral("o caminho da pasta não é uma pasta");
    if (!folder.isWritable())
        return QStringLiteral("não há permissão de gravação nessa pasta");
    if (info.exists() && info.isDir())
        return QStringLiteral("já existe uma pasta com esse nome");
    if (info.exists() && !info.isWritable())
        return QStringLiteral("o arquivo existente está protegido contra gravação");
    return {};
}

bool ReplaceFile::open()
{
    if (const QString reason = reasonFor(m_target); !reason.isEmpty()) {
        m_error = cannotWrite(m_target, reason);
        return false;
    }
    const QFileInfo info(m_target);
    m_temp = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                              + QStringLiteral(".XXXXXX.parcial"));
    m_temp->setAutoRemove(false); // removed by this object, also after the writer reopened it
    if (!m_temp->open()) {
        m_error = cannotWrite(m_target, QStringLiteral("não há permissão de gravação nessa pasta"));
        m_temp.reset();
        return false;
    }
    m_tempPath = m_temp->fileName();
    return true;
}

QTemporaryFile &ReplaceFile::device()
{
    return *m_temp;
}

QString ReplaceFile::temporaryPath() const
{
    return m_tempPath;
}

bool ReplaceFile::commit()
{
    if (m_tempPath.isEmpty())
        return false;
    if (m_temp && m_temp->isOpen()) {
        if (!m_temp->flush()) {
            m_error = cannotWrite(m_target, QStringLiteral("o disco está cheio ou não aceitou a gravação"));
            return false;
        }
        m_temp->close();
    }
    // rename(2) replaces an existing target in one step: a reader sees the old or the new file.
    const QByteArray from = QFile::encodeName(m_tempPath);
    const QByteArray to = QFile::encodeName(QFileInfo(m_target).absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int code = errno;
        m_error = cannotWrite(m_target, code == EACCES || code == EPERM
                                            ? QStringLiteral("não há permissão de gravação nessa pasta")
                                            : QStringLiteral("o arquivo não pôde ser substituído"));
        return false;
    }
    // The temporary file was made private; the result gets the modes any new file of the
    // person gets (the umask), as if it had been written in place.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(to.constData(), 0666 & ~mask);
    m_committed = true;
    return true;
}
