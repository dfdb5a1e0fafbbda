/*
 * Adds a running total per branch, centre and day, and the triggers that maintain it. The common
 * list creates the table and fills it once from the movements already stored; after that the
 * triggers adjust the totals. SQLite gets three triggers per table from a function that version 4
 * calls again after rebuilding LANCDESP, while PostgreSQL gets one function and one trigger per
 * table from a local lambda. The two texts have to keep the same arithmetic.
 */
#include "server/storage/schemasteps.h"

namespace server {

// One trigger per table and event on SQLite; an update counts as the old row leaving and the
// new one arriving.
QStringList sqliteDailyBalanceTriggers(const QString &table, const QString &day, const QString &value,
                                       const QString &column)
{
    // One of the two amounts is a literal 0, so a day's first movement creates a complete row and
    // later ones add to their own column only. With column VRENTRADA and a VRSUPR of 5000 the row
    // gets 5000 and 0; a second allotment of 2000 takes it to 7000 and 0.
    const QString add = QStringLiteral(
                            "INSERT INTO SALDODIA (CDFILIAL, CDCENTCUST, DTSALDO, VRENTRADA, VRSAIDA)"
                            " VALUES (NEW.CDFILIAL, NEW.CDCENTCUST, NEW.%1, %2, %3)"
                            " ON CONFLICT (CDFILIAL, CDCENTCUST, DTSALDO) DO UPDATE SET %4 = %4 + excluded.%4;")
                            .arg(day,
                                 column == u"VRENTRADA" ? QStringLiteral("NEW.") + value : QStringLiteral("0"),
                                 column == u"VRSAIDA" ? QStringLiteral("NEW.") + value : QStringLiteral("0"),
                                 column);
    // Subtracting leaves the day's row in place even when nothing remains: a day whose single 5000
    // movement is deleted stays as a row of zeros, which readers must accept.
    const QString remove = QStringLiteral("UPDATE SALDODIA SET %1 = %1 - OLD.%2"
                                          " WHERE CDFILIAL = OLD.CDFILIAL AND CDCENTCUST = OLD.CDCENTCUST"
                                          " AND DTSALDO = OLD.%3;")
                               .arg(column, value, day);
    // Running both halves on an update also covers a movement that changes day or branch: the old
    // key loses the amount and the new one gains it. On the same key, 5000 corrected to 3000 gives
    // 5000 - 5000 + 3000. UPDATE OF keeps edits to other columns from firing the trigger.
    return QStringList{
        QStringLiteral("CREATE TRIGGER TG_%1_SALDO_INS AFTER INSERT ON %1 BEGIN %2 END").arg(table, add),
        QStringLiteral("CREATE TRIGGER TG_%1_SALDO_DEL AFTER DELETE ON %1 BEGIN %2 END").arg(table, remove),
        QStringLiteral("CREATE TRIGGER TG_%1_SALDO_UPD AFTER UPDATE OF CDFILIAL, CDCENTCUST, %2, %3 ON %1"
                       " BEGIN %4 %5 END")
            .arg(table, day, value, remove, add),
    };
}

// Version 2: the cash of each branch and cost centre summed by day (SALDODIA), so a balance is
// read from a few rows per day instead of every posting since the first. Triggers keep it in
// step with SUPRCAIXA and LANCDESP whoever writes them; the step fills it from what is there.
MigrationStep schemaVersion2()
{
    MigrationStep step;
    step.version = 2;
    // UNION ALL matters: a plain UNION would merge two allotments of 1000 for the same branch,
    // centre and day and count 1000 instead of 2000. The grouping then gives one row per key, as
    // the primary key demands: 5000 allotted and postings of 1200 and 800 become 5000 and 2000.
    step.common = {
        QStringLiteral("CREATE TABLE SALDODIA ("
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDCENTCUST VARCHAR(4) NOT NULL,"
                       " DTSALDO {DATE} NOT NULL,"
                       " VRENTRADA BIGINT NOT NULL," // allotments of the day, cents
                       " VRSAIDA BIGINT NOT NULL,"   // postings of the day, cents
                       " PRIMARY KEY (CDFILIAL, CDCENTCUST, DTSALDO))"),
        QStringLiteral("INSERT INTO SALDODIA (CDFILIAL, CDCENTCUST, DTSALDO, VRENTRADA, VRSAIDA)"
                       " SELECT CDFILIAL, CDCENTCUST, DT, SUM(VRIN), SUM(VROUT) FROM ("
                       "  SELECT CDFILIAL, CDCENTCUST, DTSUPR AS DT, VRSUPR AS VRIN, 0 AS VROUT FROM SUPRCAIXA"
                       "  UNION ALL"
                       "  SELECT CDFILIAL, CDCENTCUST, DTLANCDESP, 0, VRLANCDESP FROM LANCDESP"
                       " ) X GROUP BY CDFILIAL, CDCENTCUST, DT"),
    };
    step.sqliteOnly = sqliteDailyBalanceTriggers(QStringLiteral("SUPRCAIXA"), QStringLiteral("DTSUPR"), QStringLiteral("VRSUPR"),
                                     QStringLiteral("VRENTRADA"))
        + sqliteDailyBalanceTriggers(QStringLiteral("LANCDESP"), QStringLiteral("DTLANCDESP"), QStringLiteral("VRLANCDESP"),
                         QStringLiteral("VRSAIDA"));

    const auto postgresTrigger = [](const QString &table, const QString &day, const QString &value,
                                    const QString &column) {
        const QString in = column == u"VRENTRADA" ? QStringLiteral("NEW.") + value : QStringLiteral("0");
        const QString out = column == u"VRSAIDA" ? QStringLiteral("NEW.") + value : QStringLiteral("0");
        // The function comes before the trigger that names it. TG_OP picks the halves: an insert
        // has no OLD row and a delete no NEW row, while an update runs both. SALDODIA.%4 is
        // qualified because PostgreSQL finds the bare name ambiguous beside EXCLUDED. The NULL
        // result is ignored in an AFTER row trigger.
        return QStringList{
            QStringLiteral("CREATE FUNCTION FN_%1_SALDO() RETURNS trigger LANGUAGE plpgsql AS $body$"
                           " BEGIN"
                           "  IF TG_OP <> 'INSERT' THEN"
                           "   UPDATE SALDODIA SET %4 = %4 - OLD.%3"
                           "    WHERE CDFILIAL = OLD.CDFILIAL AND CDCENTCUST = OLD.CDCENTCUST AND DTSALDO = OLD.%2;"
                           "  END IF;"
                           "  IF TG_OP <> 'DELETE' THEN"
                           "   INSERT INTO SALDODIA (CDFILIAL, CDCENTCUST, DTSALDO, VRENTRADA, VRSAIDA)"
                           "    VALUES (NEW.CDFILIAL, NEW.CDCENTCUST, NEW.%2, %5, %6)"
                           "    ON CONFLICT (CDFILIAL, CDCENTCUST, DTSALDO)"
                           "    DO UPDATE SET %4 = SALDODIA.%4 + EXCLUDED.%4;"
                           "  END IF;"
                           "  RETURN NULL;"
                           " END $body$")
                .arg(table, day, value, column, in, out),
            QStringLiteral("CREATE TRIGGER TG_%1_SALDO AFTER INSERT OR DELETE OR UPDATE OF CDFILIAL, CDCENTCUST, %2, %3"
                           " ON %1 FOR EACH ROW EXECUTE FUNCTION FN_%1_SALDO()")
                .arg(table, day, value),
        };
    };
    step.postgresOnly = postgresTrigger(QStringLiteral("SUPRCAIXA"), QStringLiteral("DTSUPR"), QStringLiteral("VRSUPR"),
                                        QStringLiteral("VRENTRADA"))
        + postgresTrigger(QStringLiteral("LANCDESP"), QStringLiteral("DTLANCDESP"), QStringLiteral("VRLANCDESP"),
                          QStringLiteral("VRSAIDA"));
    return step;
}

} // namespace server
