/*
 * Asks for a column and a text, then moves the dataset to the first matching row. FirstMatch only
 * reads; Procura moves the row, and only after a match, so cancelling or finding nothing keeps the
 * position.
 */
#include "host/ui/procura.h"

#include "host/data/clientdataset.h"
#include "host/data/field.h"
#include "host/ui/fieldtext.h"
#include "host/ui/uiservices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace {
QString notFound()
{
    return QCoreApplication::translate("Procura", "Nenhum registro encontrado.");
}
} // namespace

int FirstMatch(const ClientDataSet &dataSet, const Field &field, const QString &text)
{
    const QString wanted = text.trimmed();
    std::optional<double> number;
    std::optional<QDate> date;
    if (field.DataType() == core::FieldType::Float || field.DataType() == core::FieldType::Integer) {
        bool ok = false;
        QLocale plain;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // The default locale decides the separators: under pt_BR "1,5" is 1.5. Text that does not
        // parse leaves number empty and is compared as text.
        double v = QLocale().toDouble(wanted, &ok);
        if (!ok)
            v = plain.toDouble(wanted, &ok);
        if (ok)
            number = v;
    } else if (field.DataType() == core::FieldType::DateTime) {
        const QDate d = QDate::fromString(wanted, QStringLiteral("dd/MM/yyyy"));
        // An impossible date such as 31/02/2024 is not valid, so it too falls back to text.
        if (d.isValid())
            date = d;
    }
    for (int r = 0; r < dataSet.RecordCount(); ++r) {
        const QVariant value = dataSet.ValueAt(r, field.Index());
        if (!value.isValid() || value.isNull())
            continue;
        if (number && value.toDouble() == *number)
            return r;
        // Only the day counts: 05/03/2024 finds a value of 14:30 on that day.
        if (date && value.toDateTime().date() == *date)
            return r;
        // Once the text was read as a number or date, only equality counts, so 12 does not stop at
        // 120.
        if (number || date)
            continue;
        if (FieldValueText(field, value).startsWith(wanted, Qt::CaseInsensitive))
            return r;
    }
    return -1;
}

bool Procura(ClientDataSet &dataSet)
{
    if (!dataSet.Active() || dataSet.IsEmpty()) {
        UiServices::instance().showMessage(UiServices::MessageKind::Information, notFound());
        return false;
    }
    const auto answer = UiServices::instance().search(dataSet);
    if (!answer)
        return false;
    const Field &field = dataSet.FieldByName(answer->first);
    // The scan starts at row 0, not at the current row, so repeating a search finds the same row
    // again.
    const int row = FirstMatch(dataSet, field, answer->second);
    if (row < 0) {
        UiServices::instance().showMessage(UiServices::MessageKind::Information, notFound());
        return false;
    }
    dataSet.SetRecNo(row);
    return true;
}

// A null dataset is answered like an empty one, with the same message.
bool Procura(ClientDataSet *dataSet)
{
    if (!dataSet) {
        UiServices::instance().showMessage(UiServices::MessageKind::Information, notFound());
        return false;
    }
    return Procura(*dataSet);
}
