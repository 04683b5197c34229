// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

#include "app/file_download.h"
#include "voice/model_checksum.h"
#include "voice/voice_commands.h"
#include "voice/voice_queue.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace orvela {

class ProgressBox;
class SpeechModel;
class VoiceListener;

// What voice commands drive in the window that owns the voice mode.
class VoiceHost {
public:
    virtual ~VoiceHost() = default;

    // Every player and Shorts window opened, oldest first; closed ones stay in it.
    virtual QList<QPointer<QWidget>> voice_player_windows() const = 0;
    // Runs a player command (Play, Pause, Stop, Next, Previous, Fullscreen, ExitFullscreen)
    // on one of those windows.
    virtual void drive_player(QWidget* player, VoiceAction::Kind command) = 0;

    virtual void play_selected() = 0;
    virtual void set_filter(const QString& key, bool clear_search = false) = 0;
    virtual void open_shorts_mode_selected() = 0;
    virtual void diagnose_library() = 0;
    virtual void open_current_folder() = 0;
    virtual void open_external_selected() = 0;
};

// The window's widgets that the voice mode writes to.
struct VoiceWidgets {
    QWidget* window = nullptr; // parent of the message boxes
    QPushButton* voice_button = nullptr;
    QLabel* voice_status = nullptr;
    QLabel* status = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* top_voice_button = nullptr; // the top bar's 🎙, when there is one
};

// The voice mode of the main window: components and model, the listening loop and the
// commands. Runs on the main thread; the listener thread and PortAudio's audio thread only
// reach it through voice_queue and read voice_enabled.
class VoiceControl : public QObject {
    Q_OBJECT

public:
    using ModelLoader = std::function<std::shared_ptr<SpeechModel>(const QString& folder, QString* error)>;

    // voice_enabled and wake_variants belong to the window and outlive this object.
    VoiceControl(VoiceHost& host, std::atomic_bool& voice_enabled, const QStringList& wake_variants,
                 const VoiceWidgets& widgets, QObject* parent = nullptr);
    ~VoiceControl() override;

    // Components and model. The speech library ships with the program and PortAudio with the
    // system, so "Installer vocal" only fetches the model: install_voice_stack() says which
    // component is missing when one is (false), else checks or downloads the model (true unless
    // the models folder cannot be made). The model's download, its check against the pinned
    // archive and its extraction run while the window goes on; download_vosk_model() returns
    // true only when the model is already in place, and a download started by either ends with
    // model_download_finished().
    bool install_voice_stack();
    bool download_vosk_model();
    QString find_vosk_model_dir() const;

    // Listening loop.
    void toggle_voice_mode();
    void process_voice_queue();

    // Commands.
    QWidget* active_player() const;
    void handle_voice_command(const QString& phrase);

    // The window is closing: listening stops and the listener is waited for, a download is
    // cancelled, and no queued phrase runs any more.
    void shut_down();

    // Where the listener thread and PortAudio's audio thread leave what they heard.
    VoiceQueue& queue() { return m_queue; }
    // The listener of the current listening session, or null.
    const VoiceListener* listener() const { return m_listener.get(); }

    // Whether the speech components are there: found at start-up, fixed for the process
    // (components installed meanwhile are used after a restart), unless set here.
    bool available() const { return m_available; }
    void set_available(bool available) { m_available = available; }
    // The model archive's address (its host is a setting; tests point it at a local server).
    void set_model_url(const QUrl& url) { m_model_url = url; }
    // The model is about 40 MB: past 100 MiB it is not the model. Tests shorten the times.
    const DownloadLimits& download_limits() const { return m_download_limits; }
    void set_download_limits(const DownloadLimits& limits) { m_download_limits = limits; }
    // What the downloaded archive must be: the publisher's, as pinned (tests serve stand-ins).
    const PinnedFile& model_archive() const { return m_model_archive; }
    void set_model_archive(const PinnedFile& pin) { m_model_archive = pin; }
    // Loads a model from its folder; Vosk beside the executable unless replaced.
    void set_model_loader(ModelLoader loader) { m_load_model = std::move(loader); }

    // Whether the voice mode listens: the window's flag, which the listening thread reads.
    bool enabled() const { return m_voice_enabled; }
    void set_enabled(bool enabled) { m_voice_enabled = enabled; }
    // The spellings of the wake word that a phrase may begin with.
    const QStringList& wake_variants() const { return m_wake_variants; }

    QTimer* drain_timer() const { return m_drain_timer; }
    bool download_running() const { return m_download_running; }

signals:
    // After each chunk of the model download; total is -1 when the server gave no length.
    void model_download_progress(qint64 received, qint64 total);
    // The download (and extraction) started by download_vosk_model() has ended.
    void model_download_finished(bool ok);

private:
    // Asks, then starts the download and returns; true only when the model is already there.
    // A failure to create the models folder is returned in *folder_error without a message
    // box, for the caller to report.
    bool download_model(QString* folder_error);
    void download_ended(const DownloadResult& result);
    // The end of the download and extraction, told to the user (a cancel by the user is only
    // written to the status line). Whatever failed, the models folder is left as it was.
    void model_step_ended(bool ok, const QString& error, bool cancelled = false);
    void switch_on_with(const QString& folder);
    bool check_model_after_install();
    void set_button_active(bool active);
    void set_status(const QString& text);

    VoiceQueue m_queue;
    std::shared_ptr<SpeechModel> m_model;
    std::unique_ptr<VoiceListener> m_listener;
    bool m_available;
    QUrl m_model_url;
    DownloadLimits m_download_limits;
    PinnedFile m_model_archive = VOSK_FR_MODEL_ARCHIVE;
    ModelLoader m_load_model;
    VoiceHost& m_host;
    std::atomic_bool& m_voice_enabled;
    const QStringList& m_wake_variants;
    VoiceWidgets m_widgets;
    QTimer* m_drain_timer;
    FileDownload* m_download = nullptr;
    std::unique_ptr<ProgressBox> m_progress_box;
    bool m_models_dir_made = false; // by this download, so a failure takes it away again
    QFutureWatcher<QString>* m_extraction = nullptr;
    bool m_download_running = false;
    bool m_switch_on_after_download = false;
    bool m_shut_down = false;
    quint64 m_session = 0;
};

} // namespace orvela
