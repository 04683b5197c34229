// SPDX-License-Identifier: GPL-3.0-or-later
// The play dispatch on generated clips, offscreen:
//  - from play_video_by_id to the first decoded frame, beside a bare QMediaPlayer +
//    QVideoWidget opening the same file (the floor);
//  - the longest hold of the main thread when a playing player is closed;
//  - how far from the saved position the resume lands;
//  - memory after opening and closing 30 players in a row (each is deleted once closed);
//  - the first two players of a freshly started program (a process of its own, this program
//    again in its child role), opened at once and a while after the first paint;
//  - subtitles: a 2 MB Windows-1252 .srt read and parsed, and a cue looked up;
//  - the player's picture at 1920x1080 with subtitles: what a frame costs the interface
//    thread, and the frames shown beside those decoded.
//   bench_playback [runs=7]
#include "bench_support.h"

#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "shell/orvela_video_rozir.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "playback/subtitle_cues.h"
#include "media/ui/playback_surface.h"
#include "media/ui/video_canvas.h"
#include "playback/ui/orvela_video_player.h"
#include "playback/ui/player_windows.h"
#include "playback/ui/subtitle_chooser.h"
#include "playback/ui/subtitle_painter.h"
#include "support/window_parts.h"
#include "support/fake_player_host.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include <malloc.h>

using namespace orvela;
using test::Clip;

namespace {

constexpr int kWaitLimitMs = 30000;
// On the 10 fps grid, and between two frames (as most saved positions are).
constexpr double kSavedPositionsSeconds[] = {40.0, 40.37};

// Spins the event loop until done() or the limit; false on the limit.
bool wait_until(const std::function<bool()>& done, int limit_ms = kWaitLimitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // As the application's event loop would: the view's replaced cards go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Milliseconds from the start of clock to the first valid frame the sink receives; the
// sink may be fed from the decoder's thread, hence the direct connection and the atomic.
class FirstFrame {
public:
    FirstFrame(QVideoSink* sink, const QElapsedTimer& clock)
    {
        if (sink->videoFrame().isValid()) {
            m_ms = double(clock.nsecsElapsed()) / 1e6;
        }
        m_connection = QObject::connect(
            sink, &QVideoSink::videoFrameChanged, sink,
            [this, &clock](const QVideoFrame& frame) {
                double none = -1;
                if (frame.isValid()) {
                    m_ms.compare_exchange_strong(none, double(clock.nsecsElapsed()) / 1e6);
                }
            },
            Qt::DirectConnection);
    }
    ~FirstFrame() { QObject::disconnect(m_connection); }
    double wait()
    {
        wait_until([this] { return m_ms.load() >= 0; });
        return m_ms.load();
    }

private:
    std::atomic<double> m_ms{-1};
    QMetaObject::Connection m_connection;
};

double time_ms(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

OrvelaVideoPlayer* last_player(OrvelaVideoRozir& window)
{
    return window.player_windows().isEmpty()
               ? nullptr
               : qobject_cast<OrvelaVideoPlayer*>(window.player_windows().last().data());
}

// One dispatch: the time to the first frame, and the time play_video_by_id itself took.
struct DispatchTiming {
    double first_frame_ms = -1;
    double call_ms = -1;
};

DispatchTiming dispatch_once(OrvelaVideoRozir& window, qint64 id)
{
    QElapsedTimer clock;
    clock.start();
    window.play_video_by_id(id);
    DispatchTiming timing;
    timing.call_ms = double(clock.nsecsElapsed()) / 1e6;
    OrvelaVideoPlayer* player = last_player(window);
    if (!player) {
        return timing;
    }
    FirstFrame frame(player->video_sink(), clock);
    timing.first_frame_ms = frame.wait();
    player->close();
    QCoreApplication::processEvents();
    return timing;
}

double bare_once(const QString& path)
{
    QWidget holder;
    auto* player = new QMediaPlayer(&holder);
    auto* audio = new QAudioOutput(&holder);
    auto* video = new QVideoWidget(&holder);
    player->setAudioOutput(audio);
    player->setVideoOutput(video);
    QElapsedTimer clock;
    clock.start();
    video->showFullScreen();
    player->setSource(QUrl::fromLocalFile(path));
    player->play();
    FirstFrame frame(video->videoSink(), clock);
    const double ms = frame.wait();
    player->stop();
    delete video;
    return ms;
}

struct ResumeLanding {
    double frame_ms = -1;    // timestamp of the first frame shown after the resume seek
    double position_ms = -1; // the player's position at that frame
};

ResumeLanding resume_once(OrvelaVideoRozir& window, qint64 id, double saved_seconds)
{
    window.conn().execute(QStringLiteral("UPDATE videos SET progress=?, progress_position=? WHERE id=?"),
                          {saved_seconds / 70.0, saved_seconds, id});
    window.play_video_by_id(id);
    ResumeLanding landing;
    OrvelaVideoPlayer* player = last_player(window);
    if (!player) {
        return landing;
    }
    // Frames of the opening (before the seek) are all well under 2 s.
    std::atomic<qint64> frame_us{-1};
    const auto connection = QObject::connect(
        player->video_sink(), &QVideoSink::videoFrameChanged, player->video_sink(),
        [&frame_us](const QVideoFrame& frame) {
            if (frame.isValid() && frame.startTime() > 2000000) {
                qint64 none = -1;
                frame_us.compare_exchange_strong(none, frame.startTime());
            }
        },
        Qt::DirectConnection);
    const bool landed =
        wait_until([&] { return !player->start_position_pending() && frame_us.load() >= 0; }, kWaitLimitMs);
    QObject::disconnect(connection);
    if (landed) {
        landing.frame_ms = double(frame_us.load()) / 1000.0;
        landing.position_ms = double(player->player()->position());
    }
    player->close();
    QCoreApplication::processEvents();
    return landing;
}

// A film's worth of French subtitles and more: 2 MB, Windows-1252 as most French .srt are.
void print_subtitle_figures(int runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Film.fr.srt"));
    QString text;
    int cues = 0;
    while (text.size() < 2 * 1024 * 1024) {
        const qint64 start = qint64(cues) * 2500;
        const auto stamp = [](qint64 ms) {
            return QStringLiteral("%1:%2:%3,%4")
                .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                .arg(ms % 1000, 3, 10, QLatin1Char('0'));
        };
        text += QStringLiteral("%1\r\n%2 --> %3\r\nÀ côté du château, l'été <i>déjà</i> fini ?\r\n"
                               "Ça coûte cher, dit Zoë.\r\n\r\n")
                    .arg(++cues)
                    .arg(stamp(start), stamp(start + 2000));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    QStringEncoder windows_1252("windows-1252");
    file.write(windows_1252(text));
    file.close();

    std::vector<double> read_ms;
    QList<SubtitleCue> parsed;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        parsed = read_subtitle_file(path);
        read_ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    QElapsedTimer clock;
    clock.start();
    const SubtitleCueList list(parsed);
    const double build_ms = clock.nsecsElapsed() / 1e6;
    clock.restart();
    int shown = 0;
    const int lookups = 100000;
    for (int i = 0; i < lookups; ++i) {
        shown += int(list.cues_at(qint64(i) * 7919 % (qint64(cues) * 2500)).size());
    }
    const double lookup_us = clock.nsecsElapsed() / 1e3 / lookups;

    std::printf("subtitles (%s, %d cues, %lld read):\n",
                qPrintable(QStringLiteral("%1 KB").arg(file.size() / 1024)), cues, qlonglong(parsed.size()));
    std::printf("  read, decoded, parsed                  %8.1f ms\n", bench::median(read_ms));
    std::printf("  cue index built                        %8.2f ms\n", build_ms);
    std::printf("  one lookup                             %8.3f us (%d shown in all)\n", lookup_us, shown);
    std::printf("\n");
}

// The 1080p clip in a player window of 1920x1080 with two lines of subtitles: what painting a
// frame costs the interface thread (the picture and the text), the text alone, and how many
// of the decoded frames reach the screen.
void print_picture_figures(int runs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Film.mp4"));
    if (!QFile::copy(test::clip_path(Clip::Mp4_1080p), path)) {
        return;
    }
    QFile srt(dir.filePath(QStringLiteral("Film.fr.srt")));
    if (!srt.open(QIODevice::WriteOnly)) {
        return;
    }
    srt.write(QStringLiteral("1\n00:00:00,000 --> 00:01:00,000\n<i>L'été</i> est déjà fini ?\n"
                             "Ça coûte cher, dit Zoë.\n")
                  .toUtf8());
    srt.close();

    OrvelaVideoPlayer player(path, QStringLiteral("1080p"));
    player.resize(1920, 1080);
    player.show();
    auto* canvas = qobject_cast<VideoCanvas*>(player.video());
    auto* chooser = player.findChild<SubtitleChooser*>(QStringLiteral("Subtitles"));
    if (!canvas || !chooser ||
        !wait_until([&] { return canvas->has_picture() && !chooser->shown_text().isEmpty(); })) {
        std::printf("picture: no frame or no subtitles shown\n\n");
        return;
    }
    std::atomic<int> decoded{0};
    int shown = 0;
    const auto counting = QObject::connect(
        canvas->videoSink(), &QVideoSink::videoFrameChanged, canvas->videoSink(),
        [&decoded](const QVideoFrame& frame) { decoded += frame.isValid() ? 1 : 0; }, Qt::DirectConnection);
    const auto showing =
        QObject::connect(canvas, &VideoCanvas::picture_changed, canvas, [&shown] { ++shown; });
    player.player()->setPosition(0);
    wait_until([] { return false; }, 4000);
    QObject::disconnect(counting);
    QObject::disconnect(showing);
    player.player()->pause();
    wait_until([] { return false; }, 300);

    std::vector<double> frame_ms;
    for (int i = 0; i < runs * 10; ++i) {
        frame_ms.push_back(time_ms([&] { canvas->repaint(); }));
    }
    // The text alone: traced once, then its kept image drawn over each frame.
    SubtitlePainter painter;
    painter.set_cues(chooser->shown_cues());
    QImage target(canvas->picture_rect().size(), QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter on_target(&target);
    const double traced_ms = time_ms([&] { painter.paint(on_target, target.rect()); });
    std::vector<double> text_ms;
    for (int i = 0; i < runs * 10; ++i) {
        text_ms.push_back(time_ms([&] { painter.paint(on_target, target.rect()); }));
    }
    std::printf("picture (1920x1080 clip, 25 fps, in a %dx%d picture, two lines of subtitles):\n",
                canvas->picture_rect().width(), canvas->picture_rect().height());
    std::printf("  a frame painted, picture and text      %8.2f ms (interface thread)\n",
                bench::median(frame_ms));
    std::printf("  of which the text                      %8.3f ms (traced once per change: %.1f ms)\n",
                bench::median(text_ms), traced_ms);
    std::printf("  frames shown / decoded over 4 s        %5d / %d\n\n", shown, decoded.load());
}

// Closing a player while it plays, as a user does: the longest hold of the main thread from
// the close until the window is gone and the file let go (or 3 s), beats of 1 ms.
double close_playing_once(OrvelaVideoRozir& window, qint64 id, const QString& path)
{
    window.play_video_by_id(id);
    QPointer<OrvelaVideoPlayer> player = last_player(window);
    if (!player) {
        return -1;
    }
    const qint64 start = player->player()->position();
    if (!wait_until([&] {
            return player && player->player()->playbackState() == QMediaPlayer::PlayingState &&
                   player->player()->position() > start + 500;
        })) {
        return -1;
    }
    bench::StallWatch stalls;
    player->close();
    wait_until([&] { return !player && !test::file_is_open(path); }, 3000);
    wait_until([] { return false; }, 100);
    return stalls.longest_ms();
}

// A library of a dozen clips for the start-up figures, made once and reused.
QString prepare_first_open_library()
{
    const QString dir = bench::data_dir() + QStringLiteral("/first-open");
    const QString marker = dir + QStringLiteral("/.filled");
    if (QFileInfo::exists(marker)) {
        return dir;
    }
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    set_app_dir(dir);
    create_data_folders(nullptr);
    Database db;
    db.open(DB_FILE());
    setup_database(db);
    const Clip kinds[] = {Clip::Mp4_5s, Clip::Mp4_70s, Clip::Mkv_TwoAudio, Clip::Mp4_NoAudio};
    for (int i = 0; i < 12; ++i) {
        const QString source = test::clip_path(kinds[i % 4]);
        const QString copy =
            QStringLiteral("%1/Film %2.%3").arg(dir).arg(i + 1).arg(QFileInfo(source).suffix());
        QFile::copy(source, copy);
        db.execute(QStringLiteral("INSERT INTO videos (path, title, duration, play_count, last_opened) "
                                  "VALUES (?, ?, ?, ?, '2026-03-01 10:00:00')"),
                   {copy, QStringLiteral("Film %1").arg(i + 1), i % 4 == 1 ? 70 : 5, i % 3});
    }
    db.close();
    QFile(marker).open(QIODevice::WriteOnly);
    return dir;
}

// The child: the program's start-up on dir, then after wait_ms the first 5 s clip played,
// closed, and a second one. Prints the call and the first frame of both, in ms.
int run_first_open_child(int argc, char** argv, const QString& dir, int wait_ms)
{
    apply_environment_defaults();
    set_app_dir(dir);
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    setup_database(*conn);
    QList<qint64> ids;
    for (const VideoRow& row :
         conn->query_rows(QStringLiteral("SELECT * FROM videos WHERE duration = 5 ORDER BY id LIMIT 2"))) {
        ids << row.id();
    }
    QApplication app(argc, argv);
    // As main() does, before the window.
    PlaybackSurface::start_media_framework();
    apply_app_look(app);
    OrvelaVideoRozir window(std::move(conn));
    window.resize(1440, 860);
    window.show();
    wait_until([] { return false; }, wait_ms);
    for (const qint64 id : ids) {
        const DispatchTiming timing = dispatch_once(window, id);
        std::printf("%.1f %.1f ", timing.call_ms, timing.first_frame_ms);
        wait_until([] { return false; }, 3000);
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

// Medians over runs of the child's four figures.
std::vector<double> first_open_figures(const QString& dir, int wait_ms, int runs)
{
    std::vector<std::vector<double>> columns(4);
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As on a user's machine, the media framework's list of its plugins is kept between
        // starts (a fresh sandbox would rebuild it, half a second, at every start).
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GST_REGISTRY"), bench::data_dir() + QStringLiteral("/gst-registry.bin"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--first-open"), dir, QString::number(wait_ms)});
        if (!child.waitForFinished(120000)) {
            child.kill();
            child.waitForFinished(5000);
            continue;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
        if (figures.size() != 4) {
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            columns[size_t(i)].push_back(figures.at(i).toDouble());
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& column : columns) {
        medians.push_back(column.empty() ? -1.0 : bench::median(column));
    }
    return medians;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && QByteArray(argv[1]) == "--first-open") {
        return run_first_open_child(argc, argv, QString::fromLocal8Bit(argv[2]),
                                    QString::fromLocal8Bit(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7);
    app.setStyleSheet(STYLE());
    print_subtitle_figures(runs);
    print_picture_figures(runs);

    const QString short_clip = test::clip_path(Clip::Mp4_5s);
    const QString long_clip = test::clip_path(Clip::Mp4_70s);
    test::make_app_dir(QStringLiteral("bench-playback"));
    auto conn = std::make_unique<Database>();
    conn->open(DB_FILE());
    setup_database(*conn);
    conn->execute(QStringLiteral("INSERT INTO videos (path, title, duration) VALUES (?, ?, 5)"),
                  {short_clip, QStringLiteral("Clip 5 s")});
    const qint64 short_id = conn->last_insert_id();
    conn->execute(QStringLiteral("INSERT INTO videos (path, title, duration) VALUES (?, ?, 70)"),
                  {long_clip, QStringLiteral("Clip 70 s")});
    const qint64 long_id = conn->last_insert_id();

    OrvelaVideoRozir window(std::move(conn));
    window.resize(1440, 860);
    window.show();
    QCoreApplication::processEvents();
    const double rss_before = bench::current_rss_mb();

    std::printf("clips: %s (5 s, 320x180), %s (70 s, 160x90); %d runs per figure (median)\n\n",
                qPrintable(QFileInfo(short_clip).fileName()), qPrintable(QFileInfo(long_clip).fileName()),
                runs);

    // Memory first: the first player also loads the media framework once.
    dispatch_once(window, short_id);
    const double rss_one = bench::current_rss_mb();
    for (int i = 1; i < 30; ++i) {
        dispatch_once(window, short_id);
    }
    const double rss_thirty = bench::current_rss_mb();
    const double peak_thirty = bench::peak_rss_mb();

    // First frame: the dispatch and the floor, interleaved so that both see the same machine.
    // As a user plays: the spare player built in idle time is there. Then players opened back
    // to back, each building its own window.
    std::vector<double> dispatch_ms;
    std::vector<double> call_ms;
    std::vector<double> bare_ms;
    std::vector<double> built_ms;
    std::vector<double> built_call_ms;
    int spares_used = 0;
    for (int i = 0; i < runs; ++i) {
        wait_until([&] { return test::players(window)->spare() != nullptr; },
                   PlayerWindows::SPARE_DELAY_MS + 3000);
        spares_used += test::players(window)->spare() ? 1 : 0;
        const DispatchTiming timing = dispatch_once(window, short_id);
        dispatch_ms.push_back(timing.first_frame_ms);
        call_ms.push_back(timing.call_ms);
        bare_ms.push_back(bare_once(short_clip));
        const DispatchTiming built = dispatch_once(window, short_id);
        built_ms.push_back(built.first_frame_ms);
        built_call_ms.push_back(built.call_ms);
    }
    const double dispatch = bench::median(dispatch_ms);
    const double bare = bench::median(bare_ms);
    std::printf("first decoded frame after the request:\n");
    std::printf("  play_video_by_id -> first frame       %8.1f ms (spare player ready: %d of %d runs)\n",
                dispatch, spares_used, runs);
    std::printf("    of which the call itself            %8.1f ms (player shown, counted)\n",
                bench::median(call_ms));
    std::printf("  floor: bare QMediaPlayer+QVideoWidget %8.1f ms\n", bare);
    std::printf("  ratio                                 %8.2f x\n", bare > 0 ? dispatch / bare : 0.0);
    std::printf("  back to back, no spare: first frame   %8.1f ms, call %.1f ms, ratio %.2f x\n",
                bench::median(built_ms), bench::median(built_call_ms),
                bare > 0 ? bench::median(built_ms) / bare : 0.0);

    // What the call spends its time on, each part alone.
    std::vector<double> reload_ms;
    std::vector<double> playlist_ms;
    std::vector<double> player_ms;
    for (int i = 0; i < runs; ++i) {
        reload_ms.push_back(time_ms([&] { test::load_videos(window); }));
        playlist_ms.push_back(time_ms([&] { window.current_playlist_ids(); }));
        player_ms.push_back(time_ms([&] {
            OrvelaVideoPlayer player(short_clip, QStringLiteral("Clip 5 s"));
            player.showFullScreen();
        }));
    }
    std::printf("    load_videos (home view) alone       %8.1f ms\n", bench::median(reload_ms));
    std::printf("    current_playlist_ids alone          %8.1f ms\n", bench::median(playlist_ms));
    std::printf("    a player built, shown, destroyed    %8.1f ms\n\n", bench::median(player_ms));

    std::vector<double> close_ms;
    for (int i = 0; i < runs; ++i) {
        close_ms.push_back(close_playing_once(window, long_id, long_clip));
    }
    std::printf("close a playing player: longest main-thread stall = %.1f ms (runs:",
                bench::median(close_ms));
    for (const double ms : close_ms) {
        std::printf(" %.1f", ms);
    }
    std::printf(")\n\n");

    std::printf("resume (70 s clip, 10 fps, a frame every 100 ms), |landed - saved|:\n");
    for (const double saved : kSavedPositionsSeconds) {
        std::vector<double> frame_err;
        std::vector<double> position_err;
        int missed = 0;
        for (int i = 0; i < runs; ++i) {
            const ResumeLanding landing = resume_once(window, long_id, saved);
            if (landing.frame_ms < 0) {
                ++missed;
                continue;
            }
            frame_err.push_back(std::abs(landing.frame_ms - saved * 1000.0));
            position_err.push_back(std::abs(landing.position_ms - saved * 1000.0));
        }
        std::printf("  saved %6.2f s: first frame shown %7.1f ms, player position %7.1f ms", saved,
                    bench::median(frame_err), bench::median(position_err));
        if (missed > 0) {
            std::printf("  (%d runs never showed a frame past 2 s)", missed);
        }
        std::printf("\n");
    }

    // A fresh program, its first two players: right after the window shows (before anything
    // runs in idle time), a second after it (the sound output readied, no spare player yet),
    // and as a user clicks, a couple of seconds after the first paint.
    const QString first_dir = prepare_first_open_library();
    std::printf("\nfirst players of a fresh program (12 clips, home shown; call / first frame, ms):\n");
    for (const int wait_ms : {0, 1000, 2500}) {
        const std::vector<double> f = first_open_figures(first_dir, wait_ms, std::max(3, runs / 2));
        std::printf(
            "  opened %4d ms after show: first %6.1f / %6.1f (x %.2f), second %6.1f / %6.1f (x %.2f)\n",
            wait_ms, f[0], f[1], bare > 0 ? f[1] / bare : 0.0, f[2], f[3], bare > 0 ? f[3] / bare : 0.0);
    }

    std::printf("\nmemory (resident, MB):\n");
    std::printf("  browser alone                          %8.1f\n", rss_before);
    std::printf("  after 1 player opened and closed       %8.1f\n", rss_one);
    std::printf("  after 30 players opened and closed     %8.1f  (+%.2f per further player), peak %.1f\n",
                rss_thirty, (rss_thirty - rss_one) / 29.0, peak_thirty);
    std::printf("  now (after %d more players), peak      %8.1f, %.1f\n", runs * 3, bench::current_rss_mb(),
                bench::peak_rss_mb());
    std::printf("  player windows kept                    %8lld\n",
                qlonglong(window.player_windows().size()));
    // What the kept (closed, hidden) windows hold: the heap handed back once they are gone.
    malloc_trim(0);
    const double trimmed = bench::current_rss_mb();
    for (const QPointer<QWidget>& kept : std::as_const(window.player_windows())) {
        delete kept.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    malloc_trim(0);
    std::printf("  with the heap trimmed                  %8.1f\n", trimmed);
    std::printf("  kept windows deleted, heap trimmed     %8.1f\n", bench::current_rss_mb());
    return 0;
}
