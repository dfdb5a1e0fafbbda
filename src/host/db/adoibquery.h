#pragma once

#include "host/hostexport.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

// A parameter of a query. Its value is always bound, never written into the SQL text.
class GESTAO_HOST_EXPORT TQueryParam
{
public:
    explicit TQueryParam(QString name = {}) : m_name(std::move(name)) {}
    const QString &Name() const { return m_name; }
    void SetValue(const QVariant &value) { m_value = value; }
    void SetAsString(const QString &text) { m_value = text; }
    void SetAsFloat(double value) { m_value = value; }
    void SetAsInteger(qint64 value) { m_value = QVariant::fromValue(value); }
    // Wall-clock date-time; bound as ISO text on SQLite (how dates are stored there), as a
    // timestamp on PostgreSQL.
    void SetAsDateTime(const QDateTime &value) { m_value = value; }
    void Clear() { m_value = QVariant(); } // SQL NULL
    const QVariant &Value() const { return m_value; }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }

private:
    QString m_name;
    QVariant m_value;
};

// A column value of the query's current row.
class GESTAO_HOST_EXPORT TQueryField
{
public:
    TQueryField(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}
    const QString &FieldName() const { return m_name; }
    const QVariant &Value() const { return m_value; }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    QString AsString() const;     // "" for null
    double AsFloat() const;       // 0 for null; EDatabaseError when not a number
    qint64 AsInteger() const;     // 0 for null
    QDateTime AsDateTime() const; // null for null; reads dates stored as ISO text

private:
    QString m_name;
    QVariant m_value;
};

// Read-only query on the shared database (dtmDBGeral) with one SQL text per dialect ("sqlite",
// "postgres") and a general text used where a dialect has none. Named parameters (":P_X") are
// bound by position, so a name may appear more than once. Rows are read whole on Open (a
// client-side cursor); the connection is not held while the rows are browsed.
class GESTAO_HOST_EXPORT TADOIBQuery : public QObject
{
    Q_OBJECT

public:
    explicit TADOIBQuery(QObject *parent = nullptr);

    // The general text, line by line.
    QStringList &SQL() { return m_sql; }
    void SetSQL(const QStringList &lines) { m_sql = lines; }
    void SetSQL(const QString &dialect, const QStringList &lines);
    QStringList SQLFor(const QString &dialect) const; // the dialect's text, or the general one

    // Another connection than the shared database (tests, tools).
    void SetDatabase(const QSqlDatabase &db);

    // The parameter of that name (without the colon, any case). EDatabaseError when no text of
    // the query names it.
    TQueryParam &ParamByName(const QString &name);
    QStringList ParamNames() const;

    // Runs the query (the dialect of the connection picks the text). Does nothing when open.
    // EDatabaseError when the text is not a query, a parameter is missing or the database fails.
    void Open();
    void Close();
    bool Active() const { return m_active; }

    bool IsEmpty() const { return m_rows.empty(); }
    int RecordCount() const { return int(m_rows.size()); }
    bool Eof() const { return m_current >= int(m_rows.size()); }
    bool Bof() const { return m_current <= 0; }
    void First() { m_current = 0; }
    void Next();
    int RecNo() const { return m_current; }

    QStringList FieldNames() const { return m_columns; }
    TQueryField FieldByName(const QString &name) const; // EDatabaseError when absent or closed

private:
    QSqlDatabase database() const;
    // Throws EDatabaseError with what failed in the person's words (and what to do about it);
    // the query's own name goes to the program's log only.
    [[noreturn]] void fail(const QString &whatFailed, const QString &libraryText) const;
    QString dialectOf(const QSqlDatabase &db) const;
    void syncParams();

    QStringList m_sql;
    std::map<QString, QStringList> m_dialectSql;
    bool m_hasOwnDatabase = false;
    QSqlDatabase m_database;
    std::map<QString, TQueryParam> m_params; // upper-case name
    QStringList m_columns;
    QHash<QString, int> m_columnIndex; // upper-case name
    std::vector<QVariantList> m_rows;
    int m_current = 0;
    bool m_active = false;
};
