// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window on a library folder into a PNG, so the look can be checked
// without a display:
//   QT_QPA_PLATFORM=offscreen orvela_snapshot --app-dir DIR [--size 1440x860] --out FILE.png
//                                             [--filter KEY]

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QSize>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "app/app_paths.h"
#include "app/app_translations.h"
#include "app/ui/app_style.h"
#include "shell/orvela_video_rozir.h"
#include "browser/ui/hero_panel.h"
#include "library/ui/card_list_view.h"
#include "library/ui/video_card.h"
#include "library/ui/folder_scan_runner.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/scan_to_the_end.h"

namespace {

using orvela::tools::scan_to_the_end;

// Returns the exit status 1, so that main can report and leave in one statement. The message goes
// to stderr, which keeps stdout for the path of a written picture.
int fail(const QString& message)
{
    QTextStream(stderr) << "orvela_snapshot: " << message << Qt::endl;
    return 1;
}

// Both anchors make the whole trimmed text match: " 1440x860 " gives 1440 and 860, while
// "1440x860px" is refused. *size is already written when the last check runs, so callers must not
// use it after false.
bool parse_size(const QString& text, QSize* size)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return false;
    }
    *size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    // The pattern lets "0x600" through, and toInt() gives 0 for a number too big for an int; both
    // are turned down here.
    return size->width() > 0 && size->height() > 0;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace orvela;

    // Has to come before QApplication, whose constructor reads the environment to choose the
    // platform plugin.
    apply_environment_defaults();
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves a picture of the main window."));
    parser.addHelpOption();
    const QCommandLineOption app_dir_option(QStringLiteral("app-dir"), QStringLiteral("Library folder."),
                                            QStringLiteral("DIR"));
    const QCommandLineOption size_option(QStringLiteral("size"), QStringLiteral("Window size, WIDTHxHEIGHT."),
                                         QStringLiteral("SIZE"), QStringLiteral("1440x860"));
    const QCommandLineOption out_option(QStringLiteral("out"), QStringLiteral("PNG file to write."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption filter_option(QStringLiteral("filter"), QStringLiteral("Section to show."),
                                           QStringLiteral("KEY"));
    const QCommandLineOption scan_option(QStringLiteral("scan"),
                                         QStringLiteral("Folder of videos to scan into the library first."),
                                         QStringLiteral("FOLDER"));
    const QCommandLineOption hover_option(
        QStringLiteral("hover-first-card"),
        QStringLiteral("Rest the pointer on the first card before the picture."));
    parser.addOptions({app_dir_option, size_option, out_option, filter_option, scan_option, hover_option});
    // Ends the program itself on --help or an unknown option, so the checks below only see a
    // command line that parsed.
    parser.process(app);

    if (!parser.isSet(app_dir_option) || !parser.isSet(out_option)) {
        return fail(QStringLiteral("--app-dir and --out are required"));
    }
    QSize size;
    if (!parse_size(parser.value(size_option), &size)) {
        return fail(QStringLiteral("--size must look like 1440x860"));
    }

    const QString app_dir = QDir(parser.value(app_dir_option)).absolutePath();
    QDir().mkpath(app_dir);
    // Neither create_data_folders() nor DB_FILE() is passed the folder, so it must be set before
    // they are called.
    set_app_dir(app_dir);
    QString error;
    if (!create_data_folders(&error)) {
        return fail(error);
    }

    // Held by a unique_ptr because the window takes the connection over further down; conn is null
    // from then on, so the setup and the scan must use it before that.
    auto conn = std::make_unique<Database>();
    try {
        conn->open(DB_FILE());
        setup_database(*conn);
    } catch (const DatabaseError& e) {
        return fail(e.message());
    }

    // The runner lives only in this block, so it is gone before the connection moves to the
    // window. The call returns once the scan has reported its end.
    if (parser.isSet(scan_option)) {
        FolderScanRunner runner;
        const auto outcome = scan_to_the_end(runner, *conn, parser.value(scan_option));
        if (outcome.result != FolderScanRunner::Result::Finished) {
            return fail(QStringLiteral("scan of %1 did not finish: %2")
                            .arg(parser.value(scan_option), outcome.error));
        }
    }

    // Translations and look are installed before the window exists, so its widgets are built with
    // them in place.
    install_qt_french_translations(app);
    apply_app_look(app);
    OrvelaVideoRozir window(std::move(conn));
    // The browser's side that its players use: its state, a view read again.
    PlayerHost& host = window;
    if (parser.isSet(filter_option)) {
        BrowseState state = host.browse_state();
        // A key that names no section falls back to Smart instead of stopping the tool.
        state.active_filter = section_key_from_text(parser.value(filter_option)).value_or(SectionKey::Smart);
        // The protected section as it shows once its password was given.
        state.protected_unlocked = state.active_filter == SectionKey::Protected;
        window.set_browse_state(state);
        window.update_nav_styles();
    }
    window.resize(size);
    window.show();
    // The section was changed after the window was built, so the view has to be asked for again.
    if (parser.isSet(filter_option)) {
        host.load_videos();
    }
    // The view is read off the main thread.
    while (window.view_pending()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    // Let the deferred work of the first view (debounced reloads, deleted widgets) finish.
    const QDeadlineTimer settle(1500);
    // processEvents() returns early when the queue is empty; looping on the deadline gives timers
    // that start late their turn, up to 1.5 seconds.
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    if (parser.isSet(hover_option)) {
        // The pointer over the first card in sight: the view's real card comes there.
        CardListView* view = nullptr;
        // The first match wins. A row is needed because card_rect(0) is used below, and the
        // visible region is tested because isVisible() stays true for a view scrolled out of
        // sight.
        for (CardListView* candidate : window.findChildren<CardListView*>()) {
            if (!view && candidate->isVisible() && candidate->model()->rowCount() > 0 &&
                !candidate->viewport()->visibleRegion().isEmpty()) {
                view = candidate;
            }
        }
        if (view) {
            const QPointF at = view->card_rect(0).center();
            // Sent to the viewport, which is where a Qt item view receives its mouse events, with
            // the position in its coordinates. sendEvent() returns after the handler has run, so
            // live_card() can be asked straight away.
            QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &move);
        }
        // With no suitable view or no live card, the hover is skipped and the picture is still
        // taken.
        if (VideoCard* card = view ? view->live_card() : nullptr) {
            QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
            QCoreApplication::sendEvent(card, &enter);
            const QDeadlineTimer hover(4000);
            // Runs for the full four seconds, so that timers and animations started by the enter
            // event can play out before the grab.
            while (!hover.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        }
    }

    // A widget grab cannot read the hero's live preview off the video surface: its poster,
    // a frame of the same video, stands in for it.
    if (const std::optional<VideoRow> row = window.selected_row()) {
        // Done last before the grab, so no event loop runs between setting the poster and drawing
        // it.
        window.findChild<orvela::HeroPanel*>(QStringLiteral("Hero"))
            ->set_poster(static_cast<CardContext&>(window).ensure_row_poster_path(*row));
    }

    const QString out = parser.value(out_option);
    // grab() draws the widgets into a pixmap without needing a screen. The format is fixed, so
    // "--out shot.jpg" still receives PNG data.
    if (!window.grab().save(out, "PNG")) {
        return fail(QStringLiteral("cannot write %1").arg(out));
    }
    // Printed only after a successful save, so a calling script can take this line as the path of
    // a finished file.
    QTextStream(stdout) << out << Qt::endl;
    return 0;
}
