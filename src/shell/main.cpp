#include "app/app_paths.h"
#include "app/app_translations.h"
#include "app/ui/app_style.h"
#include "app/ui/startup_error.h"
#include "app/ui/window_icon.h"
#include "playback/ui/orvela_video_cinema_splash.h"
#include "shell/orvela_video_rozir.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/library_writer_lock.h"
#include "media/frame_grab.h"
#include "voice/model_archive.h"
#include "voice/voice_components.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

#include <memory>

int main(int argc, char* argv[])
{
    using namespace orvela;

    apply_environment_defaults();
    // Beside the program when it may write there (a portable copy, a build folder) or when a
    // library is already there; in the user's data folder for an installed program.
    set_app_dir(choose_app_dir(executable_dir(), user_data_dir()));
    VoiceComponents::probe(APP_DIR());

    QString error;
    if (!create_data_folders(&error)) {
        return report_startup_error(argc, argv, error);
    }
    // Partial frames of a run that was killed would otherwise stay forever.
    remove_stale_media_temporaries();
    // And so would a half-unpacked speech model.
    remove_stale_model_extractions(MODELS_DIR());

    // The library is opened before any window: a file that cannot be opened, read or
    // upgraded ends start-up with a message naming it, and nothing is written to it.
    // A file or folder that cannot be written is found here too, by a write that is rolled
    // back: otherwise every favourite, position and play count of the session would be lost.
    // A library that another running program writes is read here, and nothing is written to
    // it: the window says so once it shows.
    const LibraryWriterLock writer(DB_FILE());
    auto conn = std::make_unique<Database>();
    try {
        conn->open(DB_FILE());
        if (writer.held_elsewhere()) {
            conn->refuse_writes(WriteFault::OtherProgram);
        }
        setup_database(*conn);
        if (!writer.held_elsewhere()) {
            conn->check_writable();
        }
    } catch (const DatabaseError& e) {
        // The user reads French; SQLite's own words go to the console for whoever looks.
        std::fprintf(stderr, "%s: %s\n", QFile::encodeName(DB_FILE()).constData(),
                     e.message().toLocal8Bit().constData());
        const QString text =
            e.write_fault() != WriteFault::None
                ? QStringLiteral("La vidéothèque « %1 » ne peut pas être enregistrée : %2.\n\nVérifie les "
                                 "droits d'écriture du fichier et de son dossier, et la place libre sur le "
                                 "disque.")
                      .arg(DB_FILE(), e.user_text())
                : QStringLiteral("Impossible d'ouvrir la vidéothèque « %1 » : %2.")
                      .arg(DB_FILE(), e.user_text());
        return report_startup_error(argc, argv, text);
    }

    QApplication app(argc, argv);
    // The desktop matches the windows to the menu entry (and its icon) by this name.
    QGuiApplication::setDesktopFileName(DESKTOP_FILE_ID);
    install_qt_french_translations(app);
    apply_orvela_window_icon();
    apply_app_look(app);
    // Blocks until the intro has ended (16 s at most); returns at once when none is installed.
    run_video_cinema_splash_if_available();

    OrvelaVideoRozir window(std::move(conn));
    window.showMaximized();
    // Files and folders given by the menu entry or a file manager, once the window is up.
    const QStringList opened = app.arguments().mid(1);
    if (!opened.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, opened] { window.open_paths(opened); });
    }
    return app.exec();
}
