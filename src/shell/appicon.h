#pragma once

#include <QIcon>

// The application's icon, drawn so it needs no image files: a rounded blue square with a "G".
QIcon GestaoIcon();
