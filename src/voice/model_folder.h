// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvela {

// True when the folder holds what Vosk needs to load a model: am/final.mdl, conf/mfcc.conf
// and a graph (graph/HCLG.fst, or graph/HCLr.fst with graph/Gr.fst), each a non-empty file.
bool is_vosk_model_folder(const QString& folder);

// The speech model's folder: models_dir/model_name, then app_dir/model_name; otherwise the
// first folder of app_dir, then of models_dir, whose lower-cased name holds both "vosk" and
// "fr" (a model unpacked by hand). Only folders that hold a model (is_vosk_model_folder)
// count. The empty text when there is none.
QString find_vosk_model_dir(const QString& app_dir, const QString& models_dir, const QString& model_name);

// A model folder counts as present when it holds a model (is_vosk_model_folder).
bool model_folder_present(const QString& folder);

} // namespace orvela
