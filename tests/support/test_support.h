#pragma once

#include "data/json.h"
#include "data/wait.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmo::test {

// Reads a whole file as UTF-8 text; empty when it cannot be read.
QString readText(const QString &path);

// Writes bytes to a file, creating its folder; throws std::runtime_error on failure.
void writeBytes(const QString &path, const QByteArray &bytes);

// The member names of a JSON object, in order.
QStringList keysOf(const Json &object);

} // namespace velmo::test

// Compares two JSON values through their compact text, which also reads well in a failure.
#ifndef QCOMPARE_JSON
#define QCOMPARE_JSON(actual, expected) QCOMPARE(velmo::json::dump(actual), velmo::json::dump(expected))
#endif
