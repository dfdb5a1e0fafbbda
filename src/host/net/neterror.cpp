/*
 * Stores the message as UTF-8, the encoding message() reads back.
 */
#include "host/net/neterror.h"

ENetError::ENetError(const QString &message) : std::runtime_error(message.toStdString()) {}
