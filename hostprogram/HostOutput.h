#pragma once

#include <QString>

// One line on standard output, whole, from any thread.
void HostPrint(const QString& strLine);
// One line on standard error.
void HostPrintError(const QString& strLine);
