#pragma once

// The command-line options of velmo-server that limit conversions.

#include "conversion/conversion_child.h"

#include <QCommandLineParser>

namespace velmo::server {

void addConversionOptions(QCommandLineParser &parser);
// Fills `limits` from the parsed options; false with a message when one is wrong.
bool readConversionOptions(const QCommandLineParser &parser, ConversionLimits &limits, QString *error);

} // namespace velmo::server
