#pragma once

#include <QString>

namespace orvela {

// The speech model's folder: models_dir/model_name, then app_dir/model_name; otherwise the
// first folder of app_dir, then of models_dir, whose lower-cased name holds both "vosk" and
// "fr" (a model unpacked by hand). The empty text when there is none.
QString find_vosk_model_dir(const QString& app_dir, const QString& models_dir, const QString& model_name);

// A model folder counts as present when it exists and holds at least one entry.
bool model_folder_present(const QString& folder);

} // namespace orvela
