#pragma once

#include "host/data/clientdataset.h"

// The fields of the postings list as the screen declares them, for the benchmarks that load it.
inline void addListFields(ClientDataSet &cds)
{
    using core::FieldType;
    cds.AddField("CDTIPODESP", FieldType::Float);
    cds.AddField("DSLANCDESP", FieldType::String, 200);
    cds.AddField("CDEMPRESA", FieldType::String, 2);
    cds.AddField("NMEMPRESA", FieldType::String, 40);
    cds.AddField("DTLANCDESP", FieldType::DateTime);
    cds.AddField("NRLANCCONT", FieldType::String, 12);
    cds.AddField("CDFILIAL", FieldType::String, 4);
    cds.AddField("NMFILIAL", FieldType::String, 30);
    cds.AddField("CDCENTCUST", FieldType::String, 4);
    cds.AddField("NMCENTCUST", FieldType::String, 40);
    cds.AddField("VRLANCDESP", FieldType::Float);
    cds.AddField("NMDESPESA", FieldType::String, 4000);
    cds.AddField("NRSEQLANCDESP", FieldType::Float);
}
