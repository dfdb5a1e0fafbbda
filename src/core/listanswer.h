#pragma once

#include "core/expected.h"
#include "core/packetstream.h"
#include "core/rowsink.h"

#include <QByteArray>
#include <QString>

namespace core {

// Puts together the answer to one call that asked for its list in parts ("parts": true in the
// request): any number of part frames {"id": n, "part": packet}, then the closing frame, an
// ordinary response whose packet (when it carries one) holds the last rows. The rows of all the
// parts and of the closing packet, in the order they came, are the list.
//
// Each frame is decoded as it arrives, its rows straight into the sink when one is given (else
// into the packet's rows). Until the closing frame says the call succeeded nothing is final:
// when it carries a fault or a business error instead, what the parts gave is discarded.
class ListAnswerReader
{
public:
    ListAnswerReader(quint64 id, RowSink *sink) : m_id(id), m_sink(sink) {}

    enum class Step {
        Part,      // a part of this call's answer was taken; more frames follow
        Foreign,   // a frame of some other call (response() says what it was); nothing taken
        Done,      // the closing frame: response() is the whole answer
        Malformed, // error() says why; the connection cannot go on
    };
    Step take(const QByteArray &body);

    // Done: the answer, with the fields and all the rows the sink did not take (rowsInSink says
    // the sink has them). Foreign: the frame that was not ours.
    PacketResponse &response() { return m_response; }
    const QString &error() const { return m_error; }
    int parts() const { return m_parts; }

private:
    class PartSink;
    friend class PartSink;

    Step fail(const QString &why);
    // Rows the general decoding gave for a part while the earlier parts went into the sink.
    bool feedSink(const QList<Row> &rows);

    quint64 m_id;
    RowSink *m_sink;
    bool m_started = false; // a packet of this answer has been seen
    bool m_intoSink = false;
    qsizetype m_mark = 0;   // rows the sink held before the frame being read
    FieldList m_fields;
    QList<Row> m_rows;      // the rows that did not go into the sink
    int m_parts = 0;
    PacketResponse m_response;
    QString m_error;
};

// One frame of a list answer, decoded the fastest way that takes it: the byte cursor, then a
// stream reader for a part, then the general decodings for everything else.
Expected<PacketResponse> decodeListFrame(const QByteArray &body, RowSink *sink);

} // namespace core
