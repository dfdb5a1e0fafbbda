#pragma once

#include "host/hostexport.h"
#include "host/data/datasource.h"
#include "host/ui/tflatbutton.h"

#include <QPointer>

#include <functional>


// Lookup button (btp…, btn…). A click raises OnBeforePesq (whose Boolean, true on entry, can
// call the lookup off), then offers the visible fields of the data source's dataset under
// Title through the UI services; an empty (or closed) dataset shows EmptyError instead. When
// the person chose a row, that row is left current and OnAfterPesq runs; a cancelled list
// changes nothing. F4 or Alt+Down in the associated control clicks the button, since the button
// itself never takes the focus. A screen that sets OnClick replaces the lookup with its own
// action (the marked lists of filter screens).
class GESTAO_HOST_EXPORT TBtnPesquisa : public TFlatButton
{
    Q_OBJECT

public:
    explicit TBtnPesquisa(QWidget *parent = nullptr);

    void SetAssociate(QWidget *control);
    QWidget *Associate() const { return m_associate; }
    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const { return m_title; }
    void SetDataSource(DataSource *source) { m_source = source; }
    DataSource *GetDataSource() const { return m_source; }
    void SetEmptyError(const QString &text) { m_emptyError = text; }
    QString EmptyError() const { return m_emptyError; }

    std::function<void(bool &proceed)> OnBeforePesq;
    std::function<void()> OnAfterPesq;
    std::function<void()> OnClick;

    // What a click does, without the guard: exceptions of the handlers reach the caller.
    void Execute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_associate;
    QPointer<DataSource> m_source;
    QString m_title;
    QString m_emptyError;
};
