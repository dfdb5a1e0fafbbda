#pragma once

// What closing a form does, as its close handler (FormClose) decides: nothing (the close is
// refused), hide it, destroy it, or minimise it.
enum class CloseAction { None, Hide, Free, Minimize };
