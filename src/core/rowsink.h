#pragma once

#include "core/fielddef.h"
#include "core/wallclock.h"

#include <QByteArrayView>

namespace core {

// Takes the rows of a data packet value by value as a decoder reads them, so that a list goes
// from the answer's bytes into its final form with nothing in between. Values come in row
// order, one per field; null columns as null().
class RowSink
{
public:
    virtual ~RowSink() = default;
    // Before the first row, with the packet's fields; false declines the packet (the decoder then
    // gives its rows the usual way).
    virtual bool beginRows(const FieldList &fields) = 0;
    virtual void null() = 0;
    virtual void text(QByteArrayView utf8) = 0; // checked UTF-8
    virtual void value(const QVariant &value) = 0; // the field's type, as valueFromCbor gives it
    // A date-time field's value as its reading; a sink that keeps readings takes it without a
    // QDateTime (and the zone lookup that building one costs).
    virtual void dateTime(const WallClock &reading) { value(wallClockDateTime(reading)); }
    // A float field's value, likewise without a QVariant.
    virtual void number(double value) { this->value(QVariant(value)); }
    // Everything taken so far is dropped: the answer turned out not to be one the decoder takes.
    virtual void discard() = 0;

    // A list answer in parts goes into one sink part after part (ListAnswerReader): beginRows
    // comes once, and a part the fast decoding declined half-way is taken back to the rows the
    // parts before it gave. -1: this sink cannot take rows back (such a part then fails the call).
    virtual qsizetype rowsTaken() const { return -1; }
    virtual void dropRowsAfter(qsizetype rows) { Q_UNUSED(rows); }
};

} // namespace core
