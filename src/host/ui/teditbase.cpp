/*
 * Gives a line edit its change, exit and key-press hooks. Text changes arrive at onTextChanged,
 * where m_settingText silences everything and m_quiet silences only TextEdited, so a refresh is
 * not taken for typing. Losing the focus leads to WriteBack, and on a real exit to OnExit after
 * it. Typed characters pass OnKeyPress first and AcceptsKey second before QLineEdit sees them.
 */
#include "host/ui/teditbase.h"

#include "host/guard.h"
#include "host/ui/focus.h"

#include <QFocusEvent>
#include <QKeyEvent>

TEditBase::TEditBase(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TEditBase::onTextChanged);
}

TEditBase::~TEditBase()
{
    // A box being destroyed must not call into a screen that is half gone.
    OnChange = nullptr;
    OnExit = nullptr;
    OnKeyPress = nullptr;
}

QString TEditBase::Text() const
{
    return text();
}

void TEditBase::SetText(const QString &value)
{
    const QString before = text();
    m_settingText = true;
    setText(value);
    m_settingText = false;
    // Compared after setText, because the length limit can cut the new value back to the text
    // already there.
    if (text() == before)
        return;
    TextEdited();
    if (OnChange)
        OnChange();
}

void TEditBase::SetTextQuietly(const QString &value)
{
    m_quiet = true;
    setText(value);
    m_quiet = false;
}

void TEditBase::SetTextSilently(const QString &value)
{
    m_settingText = true;
    setText(value);
    m_settingText = false;
}

void TEditBase::onTextChanged()
{
    if (m_settingText)
        return;
    if (!m_quiet)
        TextEdited();
    if (OnChange)
        RunGuarded([this] { OnChange(); });
}

void TEditBase::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a popup or menu is not leaving the box, so nothing is stored.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason
        || event->reason() == Qt::MenuBarFocusReason)
        return;
    if (ExitDispatch::IsExit(this, event->reason())) {
        runExit();
        return;
    }
    // Hidden or disabled while focused, or the focus going back after a failed exit: what was
    // typed is kept in the field, but the box was not left by the person.
    RunGuarded([this] { WriteBack(); });
}

void TEditBase::runExit()
{
    ExitDispatch::Run([this] {
        try {
            WriteBack();
        } catch (...) {
            // A value that cannot be stored brings the focus back, and OnExit does not run.
            FocusControl(this);
            throw;
        }
        if (OnExit)
            OnExit();
    });
}

bool TEditBase::AcceptsKey(QChar) const
{
    return true;
}

void TEditBase::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool character = typed.size() == 1 && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = typed.at(0);
    if (OnKeyPress) {
        // Stays true when OnKeyPress throws, and the character is then dropped.
        bool failed = true;
        RunGuarded([&] {
            OnKeyPress(key);
            failed = false;
        });
        if (failed)
            key = QChar(0);
    }
    // Accepted even when the character is refused, so the key does not travel on to the parent
    // widget.
    event->accept();
    if (key.isNull() || !AcceptsKey(key))
        return;
    if (key == typed.at(0)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // If OnKeyPress turned "." into ",", QLineEdit gets a new event whose text is ","; it inserts
    // the text, so the key code can be 0.
    QKeyEvent replaced(event->type(), 0, event->modifiers(), QString(key), event->isAutoRepeat(),
                       ushort(event->count()));
    QLineEdit::keyPressEvent(&replaced);
}
