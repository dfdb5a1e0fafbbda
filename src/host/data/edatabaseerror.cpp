/*
 * Keeps the text as UTF-8, the encoding message() decodes from what().
 */
#include "host/data/edatabaseerror.h"

EDatabaseError::EDatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
