// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "browser/ui/hero_panel.h"
#include "browser/section_query.h"
#include "library/video_presentation.h"
#include "dashboard/orvela_score.h"
#include "dashboard/recommendation_memo.h"
#include "library/browse_state.h"
#include "library/database.h"
#include "library/library_health.h"
#include "library/library_schema.h"
#include "library/ui/card_context.h"
#include "dashboard/dashboard_sections.h"
#include "library/video_row.h"
#include "playback/player_host.h"
#include "voice/ui/voice_control.h"

class QAction;
class QAudioOutput;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMediaPlayer;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QVideoWidget;

namespace orvela {

class StartupPaintLog;

struct ActionOutcome;
class DashboardView;
class Database;
class FolderScanFlow;
class LibraryFollower;
class LibraryReader;
struct ViewAnswer;
class MissingMediaResolver;
class EpisodeMarkScanner;
class PlayerWindows;
class LibraryStatsRow;
class LetterBar;
class SideBar;
class TopBar;
class VideoGrid;
class WindowVoiceHost;

// The library browser: owns the database connection and the browsing state for the whole
// run, and lays out the top bar, the side bar, the hero panel, the counters, the letter bar
// and the scrolling grid (orvela_video_rozir_layout.cpp). Each operation forwards to the
// subsystem that owns it; the user's operations are actions, which the panels' buttons and
// the voice commands trigger.
class OrvelaVideoRozir : public QMainWindow, public CardContext, public PlayerHost {
    Q_OBJECT

public:
    // conn is open and set up already: start-up reports a bad library file before any window.
    explicit OrvelaVideoRozir(std::unique_ptr<Database> conn, QWidget* parent = nullptr);
    ~OrvelaVideoRozir() override;

    Database& conn() { return *m_conn; }

    // Folder scan: asks for a folder and catalogues every video below it.
    void scan_folder();
    // Paths handed to the program when it starts (the menu entry's files, a file manager's
    // "Open with"): the videos are catalogued and play in a player, on a playlist of their own;
    // each folder is then scanned.
    void open_paths(const QStringList& arguments);

    // Sections, letters, search and paging; the views read their rows on the library reader.
    // The section named by its text ("all", "favorites"...); a text that names none is ignored.
    void set_filter(const QString& key, bool clear_search = false);
    void set_letter_filter(const QString& label);

    // The central view: the home dashboard, or a page of cards. The view is read on the
    // library reader's worker and put on screen when its answer comes; the view shown until
    // then stays, and a newer load drops an older one's answer. A failed read keeps the
    // view and says so on the status line. Runs then once the view (or the newest one asked
    // meanwhile) is on screen or its read failed: for a status line that the view's own must
    // not cover. (load_videos, the same without then, is the cards' and players' way in.)
    void load_videos_then(std::function<void()> then);
    // True from a load until its view is on screen (view_ready).
    bool view_pending() const;
    // True while the view, its first screenful shown, still places what is below: the home
    // view's later rows, the page's cards a screenful ahead.
    bool view_building() const;

    // Selection and hero panel. The selected video's cards, in the grid and the home rows,
    // carry the selection's mark.
    std::optional<VideoRow> selected_row();

    // Playback (orvela_video_rozir_playback.cpp): players on a playlist taken from the view,
    // the desktop's own opener.
    // Each per-video operation acts on the video given, or, given none, on the selection
    // (selected_row); with nothing to act on, playing says so and a flag changes nothing.
    // The player's playlist is the current view's unless one is given.
    void play_video_by_id(std::optional<qint64> id = std::nullopt, bool start_from_zero = false,
                          const QList<qint64>& playlist = {});
    QList<qint64> current_playlist_ids();

    // Shorts: videos under one minute, one after another in a tall window.
    void open_shorts_mode_by_id(std::optional<qint64> start_id = std::nullopt);

    // Library actions (orvela_video_rozir_actions.cpp): the protected space, the favourite and
    // watched flags, the diagnosis and the start-up poster repair.

    // From the folder question to the end of the walk; a second scan is refused meanwhile.
    bool scan_running() const;

    // Mark the active section button (NavActive) and the active letter (SideActionPrimary).
    // update_nav_styles does the letters too.
    void update_nav_styles();
    void update_letter_styles();

    int base_display_limit() const { return _base_display_limit; }

    // Browsing state. The state itself is changed by the operations above; a tool or a test
    // that sets up a view puts a whole state in place and loads the videos itself.
    void set_browse_state(const BrowseState& state) { m_state = state; }
    std::optional<qint64> selected_video_id() const { return m_selected_video_id; }
    void set_selected_video_id(std::optional<qint64> id) { m_selected_video_id = id; }
    std::optional<qint64> hero_override_id() const { return m_hero_override_id; }
    // The video of the last hero preview started.
    std::optional<qint64> hero_preview_current_id() const { return m_hero_preview_current_id; }
    // The videos of the view on screen, in view order, each once.
    const QList<qint64>& current_display_ids() const { return m_current_display_ids; }

    // The parts of the window have object names, for the tools and tests that look at it:
    // "TopBar", "SideBar", "Hero", "LibraryStats", "SectionTitle", "SectionCount", "LetterBar",
    // "Views" (the view on screen is its current widget) holding "VideoGrid" and
    // "DashboardView"; and its helpers too: the reload timers "SearchReload" and
    // "ResizeReload", "MediaResolver", the players' keeper "PlayerWindows", "VoiceControl".

signals:
    // The view asked last is on screen (or its read failed and the previous one stayed).
    void view_ready(int request_id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The voice commands act through the window's actions, its sections and its players.
    friend class WindowVoiceHost;

    // The user's operations, each registered once as an action with its text, shortcut and
    // enabled state (and an object name, "PlayAction"...); the buttons that show them and the
    // voice commands trigger the action.
    enum class Operation {
        Play,
        External,
        Favorite,
        Watched,
        Protect,
        Shorts,
        Surprise,
        Scan,
        Diagnosis,
        Voice,
        Install,
    };
    static constexpr int OPERATION_COUNT = int(Operation::Install) + 1;
    QAction* action(Operation operation) const { return m_actions.at(std::size_t(operation)); }
    // What the buttons, the keys, the cards and the voice ask, on the video given or else
    // the selection; the folder, the hero preview from its start and the Shorts window start
    // from the selection. fetch_rows reads the rows of the browse state now, on this thread.
    void toggle_protected_by_id(std::optional<qint64> id = std::nullopt);
    void toggle_favorite_by_id(std::optional<qint64> id = std::nullopt);
    void toggle_watched_by_id(std::optional<qint64> id = std::nullopt);
    void open_external_by_id(std::optional<qint64> id = std::nullopt);
    void open_current_folder();
    void open_hero_preview_from_start();
    void open_shorts_mode_selected();
    QList<VideoRow> fetch_rows();
    // Empties the search field and shows the view without it at once.
    void clear_search();
    // Every player and Shorts window opened, in opening order; closed ones stay.
    const QList<QPointer<QWidget>>& player_windows() const { return m_player_windows; }
    // A window too low to show a row of cards under the full hero panel, counters, header
    // and letters gets a compact top: a short hero panel, the counters on the header's line,
    // tighter spacing, and on the home view the first row before the banner.
    bool compact_top() const { return m_compact_top; }

    // What the cards and the player windows ask of the browser, through the interfaces they
    // hold (CardContext, PlayerHost): the selection, a view read again, the library, the
    // state of the browser, a card's poster.
    void load_videos() override;
    void select_video(qint64 id) override;
    QString ensure_row_poster_path(const VideoRow& row) override;
    Database* library() override { return library_open() ? m_conn.get() : nullptr; }
    BrowseState browse_state() const override { return m_state; }

    // What the window does for itself: the look-ups its cards ask, the parts of its views
    // and operations.
    void play_surprise_pick();
    void show_more_videos();
    // The video given, or else the selected one the browser may show; nothing without either.
    std::optional<qint64> video_or_selection(std::optional<qint64> id);
    // The same for a folder already chosen (one given on the command line): nothing is asked.
    void scan_chosen_folder(const QString& folder);
    void schedule_load_videos(bool reset_limit = false);
    void clear_grid();
    QString duration_label_for_row(const VideoRow& row) override;
    double progress_ratio_for_row(const VideoRow& row) override
    {
        return orvela::progress_ratio_for_row(row);
    }
    bool is_selected_video(qint64 id) const override { return m_selected_video_id == id; }
    void start_hero_preview(const VideoRow& row);
    void set_poster(const QString& path, bool stop_preview = true);
    int orvela_score_for_row(const VideoRow& row) { return orvela::orvela_score_for_row(row); }
    QString orvela_score_label_for_row(const VideoRow& row) override
    {
        return orvela::orvela_score_label_for_row(row);
    }
    QList<DashboardSection> fetch_smart_dashboard_sections()
    {
        return orvela::fetch_smart_dashboard_sections(*m_conn, m_state, m_selected_video_id);
    }
    void choose_other_hero_pick();
    QList<VideoRow> fetch_short_rows();
    bool ensure_protected_password();
    bool ensure_protected_unlocked();
    void diagnose_library();
    int repair_generic_posters();
    // The same repair with its reading on a worker, over a read-only connection of its own:
    // the posters it rejects are cleared here once it is done, and the view read again.
    void start_poster_repair();
    // Counters and the empty state. The counters come with each view's answer; this shows
    // the last ones.
    void update_dashboard_stats();
    // The state the empty view was read for says what narrowed it: a search or a letter gets
    // a button that lifts it (the home view's default state has neither).
    void add_empty_dashboard(const QString& message, const BrowseState& shown = BrowseState());
    // The content height below which the top goes compact.
    int full_top_needed_height() const;

    void set_section(SectionKey key, bool clear_search = false);
    void build_ui();
    // Top bar, side bar, letters, cards, then the hero panel's buttons.
    void set_up_tab_order();
    // The keyboard to the first card of the view (the home view: its first button).
    void focus_first_card();
    void update_compact_top();
    // Puts the selection's mark on the cards of the selected video, and takes it off the others.
    void mark_selected_cards();
    void set_compact_top(bool compact);
    void create_actions();
    void connect_actions();
    // The hero preview plays only while it can be seen: not minimised, not covered by a
    // fullscreen player.
    void update_hero_pause();
    // The view on screen now: the home view, or the page of cards (or an empty view's message).
    QScrollArea* shown_view() const;
    // Puts a duration or poster found on a worker on every widget that shows the video.
    void show_resolved_media(qint64 id, const QString& poster, double duration);
    void connect_library_actions();
    void connect_card_actions();
    // Puts a finished action on screen: state, selection, a fresh view, then its status.
    void apply_action_outcome(const ActionOutcome& outcome);
    // Counts one play of an opened video; the text to add to the status line when the count
    // could not be written, else empty.
    QString record_play(qint64 id);
    bool library_open() const { return m_conn && m_conn->is_open(); }
    void show_status(const QString& text);
    // A failed read on the status line, in French; SQLite's words go to the log.
    void show_library_error(const DatabaseError& error);
    // The library stopped taking writes: said once, in a box and on the status line.
    void report_write_fault(WriteFault fault);
    // Once the window shows: the library file is checked on a reader of its own; a damaged
    // one is said once and written no more.
    void check_library_in_background();
    void library_checked(const LibraryHealth& health);
    // The video's record; no value when it is unknown, or the library is closed or fails.
    std::optional<VideoRow> read_video(qint64 id);
    // The film's extras as the hero panel's Bonus menu lists them; none when unreadable.
    // *parts counts the film's files (1, and one more for each other part listed).
    QList<HeroPanel::Bonus> read_bonus(const VideoRow& row, int* parts);
    // Asks the reader for the home view or the page of the browse state; then as for
    // load_videos_then.
    void request_view(bool home, std::function<void()> then = {});
    // Puts a read view on screen: counters, title, then the page or the home view.
    void show_view(const ViewAnswer& answer);
    void show_page(const ViewAnswer& answer);
    void show_home(const ViewAnswer& answer);
    // The home view's later rows, read once its first ones are on screen.
    void request_later_home_rows(const ViewAnswer& first);
    void show_later_home_rows(const ViewAnswer& answer);
    // Runs what waited for the view, in the order asked.
    void run_after_view();
    // Pins the featured video drawn on the worker and shows the home view around it; no
    // video to draw is said in a box.
    void show_other_hero_pick(std::optional<qint64> id);

    // Browsing state.
    BrowseState m_state;
    std::optional<qint64> m_selected_video_id;
    std::optional<qint64> m_hero_override_id;
    std::optional<qint64> m_hero_preview_current_id;
    QList<qint64> m_current_display_ids;
    QList<QPointer<QWidget>> m_player_windows;

    // Voice. m_voice_enabled is also the run flag of the listening thread, hence atomic.
    std::atomic_bool m_voice_enabled{false};
    const QStringList m_wake_variants;
    std::unique_ptr<WindowVoiceHost> m_voice_host;
    VoiceControl* m_voice = nullptr;

    std::array<QAction*, OPERATION_COUNT> m_actions{};
    QAction* m_search_action = nullptr;

    std::unique_ptr<Database> m_conn;
    // The whole-table lists, kept while the library does not change: the reader's, used on
    // its worker only.
    std::shared_ptr<RecommendationMemo> m_lists;
    // Reads the views; made after the connection and gone before it. Empty when its own
    // connection could not be opened (m_reader_error says why).
    std::unique_ptr<LibraryReader> m_reader;
    std::optional<DatabaseError> m_reader_error;
    // Checks the file once, then closes.
    std::unique_ptr<LibraryReader> m_health_reader;
    bool m_health_checked = false;
    QList<std::function<void()>> m_after_view;
    // What the read asked last was for: the same view asked again while it runs, with the
    // library unchanged (a resize at start-up), waits for its answer instead of starting over.
    struct ViewRequest {
        BrowseState state;
        bool home = false;
        std::optional<qint64> selected;
        std::optional<qint64> pinned;
        ChangeStamp stamp;
        bool operator==(const ViewRequest&) const = default;
    };
    std::optional<ViewRequest> m_asked_view;
    // The cards of the home view on screen.
    int m_home_cards = 0;
    // Notes start-up's first paints in the debug log, when that log is on.
    StartupPaintLog* m_startup_log = nullptr;
    // Tells the poster repair's worker that nobody waits for it any more.
    std::shared_ptr<std::atomic_bool> m_poster_repair_stop = std::make_shared<std::atomic_bool>(false);
    int m_asked_view_request = 0;
    // The counters of the last view read.
    LibraryStats m_stats;
    // The page on screen: the state it was read for and every row read (the look-ahead row
    // too), the playlist of a video started from it.
    BrowseState m_page_state;
    std::optional<qint64> m_page_selection;
    QList<qint64> m_page_ids;
    const int _base_display_limit = 240;
    QTimer* _search_reload_timer = nullptr;
    QTimer* _resize_reload_timer = nullptr;
    FolderScanFlow* m_scan_flow = nullptr;
    LibraryFollower* m_follower = nullptr;
    TopBar* m_top_bar = nullptr;
    SideBar* m_side_bar = nullptr;
    HeroPanel* m_hero_panel = nullptr;
    LibraryStatsRow* m_stats_row = nullptr;
    QLabel* m_section_label = nullptr;
    QLabel* m_count = nullptr;
    LetterBar* m_letter_bar = nullptr;
    QVBoxLayout* m_content_layout = nullptr;
    bool m_compact_top = false;
    MissingMediaResolver* m_media_resolver = nullptr;
    // The opening titles and end credits of the seasons, found in the background.
    EpisodeMarkScanner* m_mark_scanner = nullptr;
    PlayerWindows* m_players = nullptr;
    // The page of cards and the home view, one above the other, their cards from one shelf.
    QStackedWidget* m_views = nullptr;
    VideoGrid* m_video_grid = nullptr;
    DashboardView* m_dashboard_view = nullptr;
};

} // namespace orvela
