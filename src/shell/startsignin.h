#pragma once

#include "core/expected.h"
#include "shell/sessionconfig.h"
#include "shell/shelloptions.h"

class QSettings;

// The sign-in when the host application starts. With a password given for scripts and kiosks
// (the file of --senha-arquivo, or the variable GESTAO_SENHA) and an operator, it signs in
// without asking; otherwise, or when that is refused, the sign-in dialog asks (through the UI
// services). On success the session is the signed-in one and the settings remember the server,
// operator, branch and shared database, never the password. True when signed in, false when
// the person cancelled; a failure names a password file that cannot be read.
core::Expected<bool> signInAtStart(QSettings &settings, const SessionConfig &config, const ShellOptions &options);

// The password for a sign-in without the dialog: the first line of the file, or GESTAO_SENHA
// (taken out of the environment, so programs started later do not inherit it). Empty: none.
core::Expected<QString> givenPassword(const ShellOptions &options);
