#pragma once

#include <QSet>
#include <QString>

namespace orvela {

// Process-wide constants. The folder-dependent ones are fixed once by set_app_dir()
// at start-up (tests point them at a temporary folder).
extern const QString APP_TITLE;
extern const QString VOSK_FR_MODEL_NAME;
extern const QString VOSK_FR_MODEL_URL;

const QSet<QString>& VIDEO_EXTENSIONS();

void set_app_dir(const QString& dir);
QString APP_DIR();
QString DB_FILE();
QString THUMBS_DIR();
QString HOVER_PREVIEWS_DIR();
QString MODELS_DIR();

// The folder of the running executable, links resolved.
QString executable_dir();

// True when the file name's last suffix, in lower case, is one of VIDEO_EXTENSIONS.
bool is_video_file_name(const QString& file_name);

// Creates THUMBS_DIR then HOVER_PREVIEWS_DIR when missing. On failure returns false and
// puts a sentence naming the folder and the reason into *error.
bool create_data_folders(QString* error);

// Path of the first usable window icon file, or the empty text.
QString find_app_icon_file();

// Sets QT_LOGGING_RULES to the quiet default unless the environment already has it.
void apply_environment_defaults();

} // namespace orvela
