// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "app/app_translations.h"
#include "app/command_line.h"
#include "app/logging.h"
#include "app/single_instance.h"
#include "app/ui/app_style.h"
#include "app/ui/startup_error.h"
#include "app/ui/window_icon.h"
#include "playback/ui/orvela_video_cinema_splash.h"
#include "media/ui/playback_surface.h"
#include "shell/orvela_video_rozir.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/library_writer_lock.h"
#include "library/media_file_names.h"
#include "media/frame_grab.h"
#include "voice/model_archive.h"
#include "voice/voice_components.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

#include <memory>

namespace {

// How long a later start waits for the running program to take its files: long enough for one
// that is still starting (its intro lasts 16 s at most, a library upgrade a few seconds).
constexpr int kHandOverWaitMs = 40000;

// A later start, while another start holds the library: hands it the files and folders.
orvela::SingleInstance::HandOver hand_over_to_running_program(int& argc, char** argv,
                                                              orvela::SingleInstance& instance,
                                                              const QStringList& paths)
{
    QCoreApplication core(argc, argv);
    return instance.hand_over(paths, QDir::currentPath(), kHandOverWaitMs);
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace orvela;

    // --help, --version and a refused option answer before anything is created: no window,
    // no data folder, no library.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine command_line = parse_command_line(arguments);
    switch (command_line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        std::fputs(command_line.text.toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fputs(command_line.text.toLocal8Bit().constData(), stderr);
        return REFUSED_EXIT_CODE;
    case CommandLine::Action::Run:
        break;
    }

    apply_environment_defaults();
    // Beside the program when it may write there (a portable copy, a build folder) or when a
    // library is already there; in the user's data folder for an installed program.
    set_app_dir(choose_app_dir(executable_dir(), user_data_dir()));
    VoiceComponents::probe(APP_DIR());

    qCDebug(lc_app).noquote() << "data folder" << APP_DIR() << "program folder" << executable_dir();
    qCDebug(lc_app).noquote() << "voice components" << (VOICE_AVAILABLE() ? "available:" : "missing:")
                              << VoiceComponents::vosk_library_path(APP_DIR());

    // Before anything is written: a start that finds the library taken hands its files over
    // and ends, without touching the data folder.
    SingleInstance instance(APP_DIR(), instance_runtime_dir());
    if (!instance.try_lock()) {
        switch (hand_over_to_running_program(argc, argv, instance, command_line.paths)) {
        case SingleInstance::HandOver::Delivered:
            return 0;
        case SingleInstance::HandOver::Failed:
            return report_startup_error(argc, argv, instance.error_text());
        case SingleInstance::HandOver::NowPrimary:
            break;
        }
    }

    QString error;
    if (!create_data_folders(&error)) {
        return report_startup_error(argc, argv, error);
    }
    // The library holds the protected space's record and titles: its owner's alone.
    make_data_private();
    // Partial frames of a run that was killed would otherwise stay forever.
    remove_stale_media_temporaries();
    // And so would a half-unpacked speech model.
    remove_stale_model_extractions(MODELS_DIR());
    // And what a download it killed was writing, or the archive it had not unpacked yet.
    remove_abandoned_model_downloads(MODELS_DIR(), VOSK_FR_MODEL_NAME);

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
        // Thumbnails and frames named after their videos by an earlier version get names
        // that tell nothing; a failure leaves them for the next start.
        try {
            rename_media_files_by_digest(*conn);
        } catch (const DatabaseError& e) {
            std::fprintf(stderr, "media files not renamed: %s\n", e.message().toLocal8Bit().constData());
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

    qCDebug(lc_app).noquote() << (writer.held_elsewhere()
                                      ? "library opened read-only, another program writes it:"
                                      : "library opened for writing:")
                              << DB_FILE();

    QApplication app(argc, argv);
    PlaybackSurface::start_media_framework();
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
    // A later start's files and folders, or only a wish to see the window.
    QObject::connect(
        &instance, &SingleInstance::paths_received, &window, [&window](const QStringList& paths) {
            if (window.isMinimized()) {
                window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            }
            window.show();
            window.raise();
            window.activateWindow();
            qCDebug(lc_shell) << "window raised for a later start";
            if (!paths.isEmpty()) {
                window.open_paths(paths);
            }
        });
    instance.listen();
    const QStringList opened = command_line.paths;
    if (!opened.isEmpty()) {
        QTimer::singleShot(0, &window, [&window, opened] { window.open_paths(opened); });
    }
    const int status = app.exec();
    qCDebug(lc_app) << "event loop ended";
    return status;
}
