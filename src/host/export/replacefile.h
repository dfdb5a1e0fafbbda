#pragma once

#include "host/hostexport.h"

#include <QString>

#include <memory>

class QTemporaryFile;

// Writes a file the safe way: everything goes to a temporary file in the target's own folder,
// which replaces the target in one rename only once it is complete. A failure or a cancel
// leaves the target as it was and no part file behind. Failures come back as a Portuguese text
// that names the file and says what to do.
class GESTAO_HOST_EXPORT ReplaceFile
{
public:
    explicit ReplaceFile(QString target);
    ~ReplaceFile(); // removes the temporary file unless committed
    ReplaceFile(const ReplaceFile &) = delete;
    ReplaceFile &operator=(const ReplaceFile &) = delete;

    // Creates the temporary file. False with error() when the folder cannot take it.
    bool open();
    QTemporaryFile &device(); // after open()
    QString temporaryPath() const;
    // Puts the temporary file in the target's place. False with error() when it cannot.
    bool commit();

    QString error() const { return m_error; }
    // The text for a target that could not be written, with the reason.
    static QString cannotWrite(const QString &target, const QString &reason);
    // The reason a folder or an existing file cannot be written (empty when it seems it can).
    static QString reasonFor(const QString &target);

private:
    QString m_target;
    QString m_error;
    std::unique_ptr<QTemporaryFile> m_temp;
    QString m_tempPath;
    bool m_committed = false;
};
