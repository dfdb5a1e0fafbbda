#include "host/guard.h"

#include "host/abort.h"
#include "host/messages.h"

#include <QString>

#include <exception>

namespace {

void show(const QString &text)
{
    try {
        ShowError(text);
    } catch (const std::exception &e) {
        // The error display itself failed (no UI services): the text must still reach someone.
        qCritical("%s (%s)", qUtf8Printable(text), e.what());
    } catch (...) {
        qCritical("%s", qUtf8Printable(text));
    }
}

} // namespace

void RunGuarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        show(text.isEmpty() ? QStringLiteral("Erro inesperado.") : text);
    } catch (...) {
        show(QStringLiteral("Erro inesperado."));
    }
}
