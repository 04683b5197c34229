// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/ui/voice_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent>

#include "app/app_paths.h"
#include "app/logging.h"
#include "app/process_launcher.h"
#include "app/ui/dialog_service.h"
#include "app/ui/style_names.h"
#include "voice/model_archive.h"
#include "voice/model_checksum.h"
#include "voice/model_folder.h"
#include "voice/voice_components.h"
#include "voice/voice_listener.h"
#include "voice/vosk_speech_model.h"

namespace orvela {

namespace {

// The queue is looked at this often while the mode is on.
constexpr int kDrainIntervalMs = 200;

const QByteArray kModelUserAgent = QByteArrayLiteral("OrvelaVideoRozir/1.0");

// The archive sits beside the folder unpacked from it, both under MODELS_DIR().
QString model_archive_path()
{
    return QDir(MODELS_DIR()).filePath(VOSK_FR_MODEL_NAME + QStringLiteral(".zip"));
}

QString model_target_dir()
{
    return QDir(MODELS_DIR()).filePath(VOSK_FR_MODEL_NAME);
}

QString install_failed_text(const QString& detail)
{
    // Both texts go into one arg() call, so a "%1" inside the command or the detail stays as it is
    // instead of being filled in.
    return QStringLiteral("Impossible d'installer les modules vocaux.\n\nCommande manuelle :\n%1\n\n"
                          "Détail : %2")
        .arg(VoiceComponents::manual_install_command(APP_DIR()), detail);
}

} // namespace

// Ties the voice mode to its host and widgets. m_available is read at construction, which is why
// modules put in place later call for a restart. voice_enabled is the switch shared with the
// listener: lowering it asks the listener to end. The model loader is held as a function, and
// switch_on_with() calls it at each switch-on.
VoiceControl::VoiceControl(VoiceHost& host, std::atomic_bool& voice_enabled, const QStringList& wake_variants,
                           const VoiceWidgets& widgets, QObject* parent)
    : QObject(parent), m_available(VOICE_AVAILABLE()), m_model_url(VOSK_FR_MODEL_URL),
      m_load_model([](const QString& folder, QString* error) -> std::shared_ptr<SpeechModel> {
          return VoskSpeechModel::load(VoiceComponents::vosk_library_path(APP_DIR()), folder, error);
      }),
      m_host(host), m_voice_enabled(voice_enabled), m_wake_variants(wake_variants), m_widgets(widgets),
      m_drain_timer(new QTimer(this))
{
    // One timer, so however fast the mode goes off and on again, one drain is armed at most.
    m_drain_timer->setSingleShot(true);
    m_drain_timer->setInterval(kDrainIntervalMs);
    connect(m_drain_timer, &QTimer::timeout, this, &VoiceControl::process_voice_queue);
}

VoiceControl::~VoiceControl()
{
    shut_down();
}

// The destructor calls this too, so it may run twice: the listener is reset after its join and
// skipped the second time.
void VoiceControl::shut_down()
{
    // Set first: from here on, download_ended() starts no extraction, model_step_ended() opens no
    // box and process_voice_queue() handles nothing.
    m_shut_down = true;
    m_voice_enabled = false;
    m_drain_timer->stop();
    if (m_download) {
        m_download->cancel();
    }
    if (m_extraction) {
        // An extraction cannot be stopped half-way without leaving a half model: it ends first.
        m_extraction->waitForFinished();
    }
    if (m_listener) {
        // The flag is already down when the listener is woken. The join comes before the reset
        // because the listener works with m_queue and the flag until it ends.
        m_listener->wake();
        m_listener->join();
        m_listener.reset();
    }
}

void VoiceControl::set_status(const QString& text)
{
    m_widgets.status->setText(text);
    // The long steps run on this thread: the text must show before they start.
    m_widgets.status->repaint();
}

void VoiceControl::set_button_active(bool active)
{
    set_style_name(m_widgets.voice_button,
                   active ? QStringLiteral("VoiceActive") : QStringLiteral("SideTiny"));
}

QString VoiceControl::find_vosk_model_dir() const
{
    // The member of the same name hides the free function, hence the explicit namespace.
    return orvela::find_vosk_model_dir(APP_DIR(), MODELS_DIR(), VOSK_FR_MODEL_NAME);
}

bool VoiceControl::install_voice_stack()
{
    if (!m_available) {
        // The speech library comes with the program and PortAudio with the system: nothing
        // here downloads or installs them, so all there is to do is say which one is missing.
        QString detail = VoiceComponents::missing_text(APP_DIR());
        if (detail.isEmpty()) {
            // They load now: put in place after this program started.
            detail = QStringLiteral("les modules vocaux sont en place depuis le démarrage : relance l'app.");
        }
        qCWarning(lc_voice).noquote() << QStringLiteral("Vocal : modules absents :") << detail;
        DialogService::instance().warning(m_widgets.window, QStringLiteral("Installation vocale"),
                                          install_failed_text(detail));
        set_status(QStringLiteral("Modules vocaux absents."));
        return false;
    }
    return check_model_after_install();
}

// Answers true also when the user declined or a download has just begun: download_model() then
// returns false but leaves folder_error empty, and only a filled one counts as a failure here.
bool VoiceControl::check_model_after_install()
{
    QString folder_error;
    if (!download_model(&folder_error) && !folder_error.isEmpty()) {
        DialogService::instance().warning(m_widgets.window, QStringLiteral("Installation vocale"),
                                          install_failed_text(folder_error));
        return false;
    }
    return true;
}

// The answer tells whether the model is there now, not whether a download began;
// toggle_voice_mode() reads m_download_running for that.
bool VoiceControl::download_vosk_model()
{
    QString folder_error;
    const bool ok = download_model(&folder_error);
    if (!folder_error.isEmpty()) {
        DialogService::instance().warning(
            m_widgets.window, QStringLiteral("Modèle vocal"),
            QStringLiteral("Impossible de télécharger ou extraire le modèle vocal.\n\n%1").arg(folder_error));
    }
    return ok;
}

// Returns true only when the model folder is already in place. False covers a download under way,
// a refusal, a folder that cannot be made and a download just started; callers tell them apart by
// folder_error, filled only for the folder, and by m_download_running. The transfer goes on after
// the return and ends in download_ended().
bool VoiceControl::download_model(QString* folder_error)
{
    DialogService& dialogs = DialogService::instance();
    // The window stays live during a download, so its buttons can ask for another one.
    if (m_download_running) {
        set_status(QStringLiteral("Téléchargement du modèle vocal déjà en cours..."));
        return false;
    }
    const QString target = model_target_dir();
    if (model_folder_present(target)) {
        dialogs.information(m_widgets.window, QStringLiteral("Modèle vocal"),
                            QStringLiteral("Modèle déjà présent :\n%1").arg(target));
        return true;
    }
    if (dialogs.question(m_widgets.window, QStringLiteral("Télécharger modèle vocal"),
                         QStringLiteral("Télécharger le modèle français Vosk ?\n\n%1\nEnviron 40 Mo.")
                             .arg(VOSK_FR_MODEL_NAME)) != DialogService::Answer::Yes) {
        return false;
    }
    // Noted before mkpath(), which also succeeds on an existing folder: after a failure,
    // model_step_ended() tries to remove only a folder that this attempt made.
    const bool models_existed = QFileInfo::exists(MODELS_DIR());
    if (!QDir().mkpath(MODELS_DIR())) {
        *folder_error = QStringLiteral("Impossible de créer le dossier « %1 ».").arg(MODELS_DIR());
        return false;
    }
    m_models_dir_made = !models_existed;

    // Stays set through the extraction too, until model_step_ended(), so a second attempt cannot
    // write the same archive meanwhile.
    m_download_running = true;
    set_status(QStringLiteral("Téléchargement du modèle vocal français..."));
    m_download = new FileDownload(this);
    m_download->set_limits(m_download_limits);
    m_download->set_user_agent(kModelUserAgent);
    // A web page or a cut archive is refused before it takes the archive's name.
    m_download->set_content_check(&zip_archive_problem);
    m_progress_box = dialogs.progress(m_widgets.window, QStringLiteral("Modèle vocal"),
                                      QStringLiteral("Téléchargement du modèle vocal français..."), [this] {
                                          // download_ended() clears m_download before it drops the
                                          // box, so the pointer is tested.
                                          if (m_download) {
                                              m_download->cancel();
                                          }
                                      });
    connect(m_download, &FileDownload::progress, this, [this](qint64 received, qint64 total) {
        // Unknown or zero totals fall back to megabytes, which also avoids a division by zero.
        // Both divisions round down: 21,000,000 of 42,233,323 bytes shows 49%, and 5,000,000 bytes
        // without a total shows 4 Mo.
        const QString text = total > 0 ? QStringLiteral("Modèle vocal : %1%").arg(received * 100 / total)
                                       : QStringLiteral("Modèle vocal : %1 Mo").arg(received / 1048576);
        set_status(text);
        if (m_progress_box) {
            m_progress_box->set_progress(received, total);
            m_progress_box->set_text(text);
        }
        emit model_download_progress(received, total);
    });
    connect(m_download, &FileDownload::finished, this, &VoiceControl::download_ended);
    m_download->start(m_model_url, model_archive_path());
    return false;
}

// A failed or cancelled transfer, or one that ends during shutdown, goes straight to
// model_step_ended(). A good one first passes through a worker that checks and unpacks the
// archive, and its watcher calls model_step_ended() afterwards.
void VoiceControl::download_ended(const DownloadResult& result)
{
    // deleteLater() rather than delete, since this runs inside a signal of that very object.
    // Clearing the pointer keeps cancel() from reaching a finished transfer.
    std::exchange(m_download, nullptr)->deleteLater();
    m_progress_box.reset();
    if (!result.ok() || m_shut_down) {
        model_step_ended(result.ok() && !m_shut_down, result.message, result.end == DownloadEnd::Cancelled);
        return;
    }
    set_status(QStringLiteral("Extraction du modèle vocal..."));
    // Unpacking 40 MB takes a second or two: a worker does it while the window goes on.
    m_extraction = new QFutureWatcher<QString>(this);
    // Connected before setFuture(), so that a worker that ends very quickly is still noticed.
    connect(m_extraction, &QFutureWatcher<QString>::finished, this, [this] {
        QFutureWatcher<QString>* watcher = std::exchange(m_extraction, nullptr);
        // The deletion waits for the event loop, so the watcher can still be read on the next
        // line.
        watcher->deleteLater();
        QString error = watcher->result();
        // An archive can unpack without an error and still lack the expected folder or one of the
        // model's files, so the result on disk is tested as well.
        if (error.isEmpty() && !model_folder_present(model_target_dir())) {
            error = QStringLiteral("L'archive ne contient pas le dossier « %1 ».").arg(VOSK_FR_MODEL_NAME);
        }
        model_step_ended(error.isEmpty(), error);
    });
    // The worker gets its own copies of the paths and the pin and touches no member, so it needs
    // no lock. It returns the error text, empty for success.
    m_extraction->setFuture(
        QtConcurrent::run([archive = model_archive_path(), models = MODELS_DIR(), pin = m_model_archive] {
            // Only the archive the publisher serves is unpacked: not a page of a portal, a cut
            // file or one changed on the way.
            QString error = pinned_file_problem(archive, pin);
            if (!error.isEmpty()) {
                return error;
            }
            if (!extract_model_archive(archive, models, VOSK_FR_MODEL_NAME, &error)) {
                // The handler above reads an empty text as success, so a failure without a message
                // must be given one.
                return error.isEmpty() ? QStringLiteral("Archive illisible.") : error;
            }
            return QString();
        }));
}

// Common end of an attempt, reached from the transfer or from the extraction. The wish to switch
// on is read and cleared in one step, so it cannot carry over to a later attempt.
void VoiceControl::model_step_ended(bool ok, const QString& error, bool cancelled)
{
    DialogService& dialogs = DialogService::instance();
    m_download_running = false;
    const bool switch_on = std::exchange(m_switch_on_after_download, false);
    // The archive has done its work, or is of no use: never left for a later attempt.
    QFile::remove(model_archive_path());
    emit model_download_finished(ok);
    if (!ok) {
        // rmdir() removes only an empty folder, so the archive has to be deleted before this
        // point.
        if (std::exchange(m_models_dir_made, false)) {
            QDir().rmdir(MODELS_DIR()); // only when nothing else came into it
        }
        // The cause stays on the status line once the box is gone.
        set_status(cancelled ? QStringLiteral("Téléchargement du modèle vocal annulé.")
                             : QStringLiteral("Modèle vocal non installé : %1").arg(error));
        if (!m_shut_down) {
            if (!cancelled) {
                dialogs.warning(m_widgets.window, QStringLiteral("Modèle vocal"),
                                QStringLiteral("Impossible de télécharger ou extraire le modèle vocal.\n\n%1")
                                    .arg(error));
            }
            if (switch_on) {
                m_widgets.voice_status->setText(QStringLiteral("Modèle vocal manquant."));
            }
        }
        return;
    }
    m_models_dir_made = false;
    set_status(QStringLiteral("Modèle vocal installé."));
    if (m_shut_down) {
        return;
    }
    dialogs.information(m_widgets.window, QStringLiteral("Modèle vocal"),
                        QStringLiteral("Modèle installé :\n%1").arg(model_target_dir()));
    if (switch_on) {
        // The folder is searched for again rather than taken from model_target_dir(), so the usual
        // search order applies here too.
        switch_on_with(find_vosk_model_dir());
    }
}

// Switching off takes effect at once. Switching on needs the modules, then a model, then
// switch_on_with(); a missing piece ends the call, but a download under way remembers the wish and
// finishes the job later.
void VoiceControl::toggle_voice_mode()
{
    DialogService& dialogs = DialogService::instance();
    if (m_voice_enabled) {
        // The flag drops before wake(), so the listener finds it down. There is no join here, as
        // it would block the window; switch_on_with() or shut_down() does it.
        m_voice_enabled = false;
        if (m_listener) {
            m_listener->wake();
        }
        m_widgets.voice_status->setText(QStringLiteral("Vocal arrêté."));
        set_button_active(false);
        return;
    }
    if (!m_available) {
        dialogs.information(m_widgets.window, QStringLiteral("Mode vocal"),
                            QStringLiteral("Les modules vocaux ne sont pas encore disponibles.\n\n"
                                           "Clique sur Installer vocal."));
        install_voice_stack();
        return;
    }
    QString folder = find_vosk_model_dir();
    if (folder.isEmpty()) {
        const bool present = download_vosk_model();
        // Tested before present, because a download that has just begun also answers false. One
        // begun earlier from another button counts as well, and then ends with the mode on.
        if (m_download_running) {
            // The mode comes on once the model is in place.
            m_switch_on_after_download = true;
            return;
        }
        if (!present) {
            m_widgets.voice_status->setText(QStringLiteral("Modèle vocal manquant."));
            return;
        }
        folder = find_vosk_model_dir();
    }
    switch_on_with(folder);
}

void VoiceControl::switch_on_with(const QString& folder)
{
    DialogService& dialogs = DialogService::instance();
    if (folder.isEmpty()) {
        dialogs.warning(m_widgets.window, QStringLiteral("Mode vocal"),
                        QStringLiteral("Modèle Vosk français introuvable."));
        return;
    }
    // The mode went off less than a tick ago: that listener ends before another starts, so
    // one stream at most holds the microphone.
    if (m_listener) {
        m_listener->wake();
        m_listener->join();
        m_listener.reset();
    }
    QString error;
    // The old listener has ended by now. If the load fails, the flag stays down and m_model and
    // m_session keep their values.
    std::shared_ptr<SpeechModel> model = m_load_model(folder, &error);
    if (!model) {
        dialogs.warning(m_widgets.window, QStringLiteral("Mode vocal"),
                        QStringLiteral("Impossible de charger le modèle vocal :\n%1").arg(error));
        return;
    }
    m_model = std::move(model);
    // A new number for each switch-on: if the old listener ran as session 3 and this one is 4, an
    // error the old one queued late is dropped by process_voice_queue().
    ++m_session;
    m_voice_enabled = true;
    set_button_active(true);
    m_widgets.voice_status->setText(
        QStringLiteral("Vocal actif · dis : Orvela lecture, Orvela pause, Orvela cherche Alien..."));
    // Built after the flag is up and the number raised, as it is given both; with the flag still
    // down it could take that as a request to end.
    m_listener = std::make_unique<VoiceListener>(m_model, m_voice_enabled, m_queue, m_session);
    m_listener->start();
    m_drain_timer->start();
}

// Handles what the listener queued, on this object's thread, so the listener itself need not touch
// a widget.
void VoiceControl::process_voice_queue()
{
    if (m_shut_down) {
        return;
    }
    while (std::optional<VoiceItem> item = m_queue.take()) {
        if (item->kind == VoiceItem::Kind::Error) {
            // A listener of an earlier switch-on no longer speaks for the mode.
            if (item->session != m_session) {
                continue;
            }
            // An error of the current session ends the mode: the flag goes down and the return
            // leaves the timer unarmed. The listener object stays until the next switch-on or
            // shutdown joins it.
            m_voice_enabled = false;
            m_widgets.voice_status->setText(QStringLiteral("Erreur vocal."));
            set_button_active(false);
            DialogService::instance().warning(m_widgets.window, QStringLiteral("Mode vocal"), item->text);
            return;
        }
        handle_voice_command(item->text);
    }
    // The single-shot timer is armed again only after the queue has been emptied and while the
    // mode is on, so the ticks stop by themselves after a switch-off.
    if (m_voice_enabled) {
        m_drain_timer->start();
    }
}

QWidget* VoiceControl::active_player() const
{
    const QList<QPointer<QWidget>> windows = m_host.voice_player_windows();
    // Walks the list from its end, so the last visible window wins: with A and B visible and C
    // hidden, B is returned. A destroyed window reads as null through its QPointer and is skipped.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (QWidget* window = it->data(); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

void VoiceControl::handle_voice_command(const QString& phrase)
{
    using Kind = VoiceAction::Kind;
    QLabel* voice_status = m_widgets.voice_status;
    const std::optional<QString> command = extract_wake_command(phrase, m_wake_variants);
    // No value and an empty value differ: the first means the phrase held no wake word, the second
    // that the wake word came with no command after it.
    if (!command) {
        voice_status->setText(QStringLiteral("Entendu sans Orvela : ") + phrase);
        return;
    }
    if (command->isEmpty()) {
        voice_status->setText(QStringLiteral("Orvela entendue. Dis une commande."));
        return;
    }
    voice_status->setText(QStringLiteral("Orvela : ") + *command);

    QWidget* player = active_player();
    const VoiceAction action = voice_action_for_command(*command);
    switch (action.kind) {
    case Kind::Play:
        // Play is the one player command with a fallback: without a visible player it starts the
        // selection, while the group below does nothing.
        if (player) {
            m_host.drive_player(player, action.kind);
        } else {
            m_host.play_selected();
        }
        break;
    case Kind::Pause:
    case Kind::Stop:
    case Kind::Next:
    case Kind::Previous:
    case Kind::ExitFullscreen:
    case Kind::Fullscreen:
        if (player) {
            m_host.drive_player(player, action.kind);
        }
        break;
    case Kind::Search:
        // setText() makes the field emit textChanged() when the text differs, so code connected to
        // that signal reacts as it does to typing.
        m_widgets.search->setText(action.argument);
        m_widgets.status->setText(QStringLiteral("Recherche vocale : ") + action.argument);
        break;
    case Kind::ClearSearch:
        m_widgets.search->clear();
        break;
    case Kind::Filter:
        m_host.set_filter(action.argument, false);
        // The filter is in place before the shorts mode opens.
        if (action.open_shorts_mode) {
            m_host.open_shorts_mode_selected();
        }
        break;
    case Kind::Diagnose:
        m_host.diagnose_library();
        break;
    case Kind::OpenFolder:
        m_host.open_current_folder();
        break;
    case Kind::OpenExternal:
        m_host.open_external_selected();
        break;
    case Kind::NotRecognised:
        // Replaces the text shown just before the switch, so the user sees that the command was
        // heard but not understood.
        voice_status->setText(QStringLiteral("Commande non reconnue : ") + *command);
        break;
    }
}

} // namespace orvela
