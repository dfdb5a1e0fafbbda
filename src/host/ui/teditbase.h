#pragma once

#include "host/hostexport.h"
#include "host/ui/lookandfeel.h"

#include <QLineEdit>

#include <functional>

// What every entry box of the host shares: change, exit and key-press events with the meanings
// screens rely on, and the entry / read-only colours.
//
// OnChange runs on every change of the text: typed, set from code (SetText) or refreshed from
// a dataset. OnExit runs when the box has been left (see host/ui/focus.h); data-aware boxes
// write their text into their field first. OnKeyPress sees each typed character before the box
// takes it; setting it to QChar(0) discards it, another character replaces it.
class GESTAO_HOST_EXPORT TEditBase : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEditBase(QWidget *parent = nullptr);
    ~TEditBase() override;

    // The text as the person sees it.
    virtual QString Text() const;
    // Sets the text from code. OnChange runs before this returns and its exceptions reach the
    // caller (QLineEdit::setText works too, but then OnChange runs under the guard).
    void SetText(const QString &text);

    void SetColour(ControlColour colour) { SetControlColour(this, colour); }

    // Where a typed key goes: the start of the selection it replaces, or the cursor. With
    // SelectionLength() this is what key filters such as MaxNumber take.
    int CaretPosition() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
    int SelectionLength() const { return int(selectedText().size()); }

    std::function<void()> OnChange;
    std::function<void()> OnExit;
    std::function<void(QChar &key)> OnKeyPress;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // The box's own rule for a typed character (after OnKeyPress); false refuses it.
    virtual bool AcceptsKey(QChar key) const;
    // Data-aware boxes store the text into their field here; may throw (value not valid).
    virtual void WriteBack() {}
    // The text changed other than by a refresh from data (typed or set from code).
    virtual void TextEdited() {}
    // Sets the text without it counting as an edit (a refresh from data). OnChange still runs,
    // under the guard.
    void SetTextQuietly(const QString &text);
    // Sets the text without anything running (re-formatting the same value).
    void SetTextSilently(const QString &text);
    bool SettingText() const { return m_settingText; }

private:
    void onTextChanged();
    void runExit();

    bool m_settingText = false;
    bool m_quiet = false;
};
