/*
 * Holds the one session of the process and answers questions about its branch, operator and server
 * through free functions. Processing dates are read from the database on first use and then kept
 * per branch code, until the database address changes or the dates are refreshed.
 */
#include "host/session.h"

#include "host/data/edatabaseerror.h"
#include "host/db/adoibquery.h"
#include "host/routines.h"

Session &Session::instance()
{
    static Session session;
    return session;
}

QDate Session::processingDate(const QString &branchCode)
{
    if (m_datesAddress != databaseAddress) {
        m_dates.clear();
        m_datesAddress = databaseAddress;
    }
    // Padding first lets "1" and "0001" share one cache entry and match the stored code.
    const QString code = Ajusta(branchCode, 4);
    if (code.isEmpty())
        return {};
    const auto cached = m_dates.constFind(code);
    if (cached != m_dates.cend())
        return *cached;

    TADOIBQuery query;
    query.setObjectName(QStringLiteral("qryDataProc"));
    query.SetSQL({QStringLiteral("SELECT DTPROC FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL")});
    query.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(code);
    query.Open();
    const QDate date = query.IsEmpty() ? QDate() : query.FieldByName(QStringLiteral("DTPROC")).AsDateTime().date();
    query.Close();
    // A branch that is not found is stored too, as an invalid date, so it is not queried again
    // until the cache is cleared.
    m_dates.insert(code, date);
    return date;
}

void Session::refreshProcessingDates()
{
    m_dates.clear();
}

void Session::reset()
{
    *this = Session();
}

QDate DataProc(const QString &branch)
{
    return Session::instance().processingDate(branch);
}

QString FiliProc()
{
    return Session::instance().branch;
}

bool ModuFili()
{
    return Session::instance().branchBound;
}

QString Operador()
{
    return Session::instance().operatorName;
}

QString WebURL()
{
    return Session::instance().serverHost;
}

int WebPort()
{
    return Session::instance().serverPort;
}

// True when the date lies before the branch's processing date; the same day is not blocked. An
// invalid date, or a branch without a processing date, gives false.
bool DtProcBloq(const QString &prefix, const QString &op, const QDateTime &date, const QCborValue &packet)
{
    Q_UNUSED(prefix);
    Q_UNUSED(op);
    Q_UNUSED(packet);
    if (!date.isValid())
        return false;
    if (EmptyString(FiliProc()))
        throw EDatabaseError(QStringLiteral("Filial da sessão não informada: não é possível verificar a data de processamento."));
    const QDate processing = DataProc(FiliProc());
    return processing.isValid() && date.date() < processing;
}
