#pragma once

#include "data/wait.h"

#include <QByteArray>
#include <QString>

namespace velmo::test {

// Reads a whole file as UTF-8 text; empty when it cannot be read.
QString readText(const QString &path);

// Writes bytes to a file, creating its folder; throws std::runtime_error on failure.
void writeBytes(const QString &path, const QByteArray &bytes);

} // namespace velmo::test
