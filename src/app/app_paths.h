// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

namespace orvela {

// Process-wide constants. The folder-dependent ones are fixed once by set_app_dir()
// at start-up (tests point them at a temporary folder).
extern const QString APP_TITLE;
// The program's name on the system: its installed files, its menu entry and icon, its
// per-user data folder.
extern const QString APP_ID;
// The name of its menu entry (DESKTOP_FILE_ID.desktop), of its icon in the desktop's icon
// theme and of its software-centre metadata.
extern const QString DESKTOP_FILE_ID;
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

// The per-user data folder, QStandardPaths::AppDataLocation under the name APP_ID
// (~/.local/share/orvela-video-rozir on Linux, %APPDATA%/orvela-video-rozir on Windows).
// Sets the application's name to APP_ID, which that location is named after.
QString user_data_dir();

// True when this process may add files to the folder. Root, whom the permission bits do
// not stop, is held to them all the same: a folder that grants writing to nobody is
// treated as read-only.
bool is_writable_folder(const QString& dir);

// Where the program keeps its data: beside the executable (exe_dir) when a library is
// already there, or when that folder is writable and the program is not an installed one
// (program_helpers_dir exists); else user_dir.
QString choose_app_dir(const QString& exe_dir, const QString& user_dir);

// The folder an installed program keeps the files it runs in, for an executable in exe_dir
// (/usr/libexec/orvela-video-rozir for /usr/bin).
QString program_helpers_dir(const QString& exe_dir);

// A file shipped with the program (name without folder): beside the executable, else in
// program_helpers_dir. The empty text when neither holds it.
QString program_file(const QString& name, const QString& exe_dir = executable_dir());

// True when the file name's last suffix, in lower case, is one of VIDEO_EXTENSIONS.
bool is_video_file_name(const QString& file_name);

// Creates APP_DIR (with its parents), THUMBS_DIR then HOVER_PREVIEWS_DIR when missing. On failure returns
// false and puts a sentence naming the folder and the reason into *error.
bool create_data_folders(QString* error);

// Keeps the library to its owner: the data folders (APP_DIR itself when it is a folder of its
// own, not the one the executable sits in) become 0700, and the library with its side files
// (-wal, -shm, -journal) 0600. Tightens what an older version left open; a missing library is
// created empty with 0600, so that SQLite gives its side files that mode too. A folder or file
// that cannot be changed (another user's) is left as it is, with a warning. Never throws.
void make_data_private();

// Path of the first usable window icon file, or the empty text.
QString find_app_icon_file();

// Sets QT_LOGGING_RULES to the quiet default unless the environment already has it.
void apply_environment_defaults();

} // namespace orvela
