#pragma once

#include "host/hostexport.h"

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

// The one guard between the event loop and screen code. The silent abort (EAbort) ends the
// action quietly; any other exception (dataset, connection, standard library...) is shown as an
// error through the UI services. Nothing escapes into Qt's event loop.
GESTAO_HOST_EXPORT void RunGuarded(const std::function<void()> &action);

namespace guard_detail {
// Callable with exactly the argument lists the slot takes, so connect() hands it as many of the
// signal's arguments as the slot wants.
template <class F>
struct Guarded
{
    F fn;
    template <class... A>
        requires std::is_invocable_v<F &, A...>
    void operator()(A &&...args)
    {
        RunGuarded([&] { fn(std::forward<A>(args)...); });
    }
};
} // namespace guard_detail

// connect() whose slot runs under RunGuarded. The slot may take the signal's arguments or fewer.
template <class Sender, class Signal, class F>
QMetaObject::Connection ConnectGuarded(Sender *sender, Signal signal, QObject *context, F &&slot)
{
    return QObject::connect(sender, signal, context,
                            guard_detail::Guarded<std::decay_t<F>>{std::forward<F>(slot)});
}
