#pragma once

// The command-line options of velmo-server that choose and limit translation.

#include "translation/translation_service.h"

#include <QCommandLineParser>

namespace velmo::server {

void addTranslationOptions(QCommandLineParser &parser);
// Fills `config` from the parsed options; false with a message when one is wrong.
bool readTranslationOptions(const QCommandLineParser &parser, TranslationConfig &config, QString *error);

} // namespace velmo::server
