#pragma once

#include "host/hostexport.h"

#include <QCborValue>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

// The workstation's session: who works, for which branch, against which application server and
// shared database. The host application fills it from its settings and command line at start;
// tests set the members directly.
class GESTAO_HOST_EXPORT Session
{
public:
    static constexpr int DefaultServerPort = 8765;
    static constexpr int DefaultServerTimeoutSeconds = 30;

    static Session &instance();

    QString branch;              // FiliProc
    bool branchBound = false;    // ModuFili: the session may only work on its own branch
    QString operatorName;        // Operador
    QString serverHost = QStringLiteral("127.0.0.1"); // WebURL
    int serverPort = DefaultServerPort;                // WebPort
    // A server call that gets no answer within this time fails (the window keeps painting).
    int serverTimeoutSeconds = DefaultServerTimeoutSeconds;
    // TLS to the server: the CA file that signed its certificate, or its pinned certificate
    // (PEM files). Both empty: plain TCP, for a server on this machine.
    QString serverCaFile;
    QString serverCertificateFile;
    QString databaseAddress;     // SQLite file path or postgresql:// URL (may hold a password)
    // The session the application server opened at sign-in: every connection presents it. Kept
    // in memory only, never written to the configuration.
    QString sessionToken;
    QString operatorFullName;
    bool mayDelete = false;

    // Processing date of a branch (FILIAL.DTPROC) from the shared database, read once per
    // session and branch. Null when the branch is unknown or has no processing date; an
    // unreachable database raises EDatabaseError.
    QDate processingDate(const QString &branchCode);
    // Forgets the dates read so far (after the processing date was moved).
    void refreshProcessingDates();
    // Back to the values of a fresh session.
    void reset();

private:
    QHash<QString, QDate> m_dates;
    QString m_datesAddress; // the database the cached dates came from
};

GESTAO_HOST_EXPORT QDate DataProc(const QString &branch);
GESTAO_HOST_EXPORT QString FiliProc();
GESTAO_HOST_EXPORT bool ModuFili();
GESTAO_HOST_EXPORT QString Operador();
GESTAO_HOST_EXPORT QString WebURL();
GESTAO_HOST_EXPORT int WebPort();

// Processing-date lock of a module: true when the day of `date` is earlier than the processing
// date of the session's branch. The prefix, operator and parameter packet are accepted for the
// modules' sake; the rule does not depend on them. A null date is not locked; a branch without a
// processing date locks nothing. No session branch raises EDatabaseError.
GESTAO_HOST_EXPORT bool DtProcBloq(const QString &prefix, const QString &op, const QDateTime &date,
                                   const QCborValue &packet);
