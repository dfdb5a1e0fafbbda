#pragma once

#include "host/hostexport.h"
#include "host/data/rowstore.h"
#include "core/datapacket.h"
#include "core/rowsink.h"

#include <vector>

class ClientDataSet;

// Loads a list answer into a dataset straight from the decoder: each value goes from the
// answer's bytes into the dataset's packed rows, never through a QVariant row. It takes packets
// in the dataset's own layout (or any, for a dataset that takes its fields from the packet);
// other packets it declines and they arrive as rows. Nothing reaches the dataset before
// finish(): a call that fails half-way leaves the dataset as it was.
class GESTAO_HOST_EXPORT PacketLoader final : public core::RowSink
{
public:
    explicit PacketLoader(ClientDataSet &dataSet) : m_dataSet(dataSet) {}

    bool beginRows(const core::FieldList &fields) override;
    void null() override;
    void text(QByteArrayView utf8) override;
    void value(const QVariant &value) override;
    void dateTime(const core::WallClock &reading) override;
    void number(double value) override;
    void discard() override;
    qsizetype rowsTaken() const override { return m_taking ? m_rows.rowCount() : -1; }
    void dropRowsAfter(qsizetype rows) override;

    // Puts the answer into the dataset: the rows taken here, or those the packet carries when
    // the decoder gave none here. SetData's checks and messages apply to the latter.
    void finish(core::DataPacket &&packet);
    int rowCount() const { return m_rows.rowCount(); }

private:
    ClientDataSet &m_dataSet;
    bool m_taking = false;
    core::FieldList m_fields;
    std::vector<int> m_limits; // characters a text column holds, 0 = any
    int m_column = 0;
    RowStore m_rows;
};
