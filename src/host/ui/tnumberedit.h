#pragma once

#include "host/hostexport.h"
#include "host/ui/teditbase.h"

// Amount entry: right-aligned, a fixed number of decimals (2) and the locale's thousands
// separators ("1.234.567,50" in pt_BR). While the box has the focus the separators are left
// out ("1234567,50"), so key filters such as MaxNumber count the digits the person types.
// OnKeyPress sees each typed character first (MaxNumber is wired there by screens).
class GESTAO_HOST_EXPORT TNumberEdit : public TEditBase
{
    Q_OBJECT

public:
    explicit TNumberEdit(QWidget *parent = nullptr);

    double GetNumber() const;
    void SetNumber(double value); // from code: OnChange runs as for SetText
    int DecimalPlaces() const { return m_decimals; }
    void SetDecimalPlaces(int decimals);
    bool ThousandSeparators() const { return m_thousands; }
    void SetThousandSeparators(bool on);

    // The text of a value as the box shows it without the focus / while editing.
    QString DisplayTextFor(double value) const;
    QString EditTextFor(double value) const;
    // Reads a text of the box (either form); empty reads as 0. False when it is not a number.
    static bool ParseNumber(const QString &text, double &value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool AcceptsKey(QChar key) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reformat(bool editing);

    int m_decimals = 2;
    bool m_thousands = true;
};
