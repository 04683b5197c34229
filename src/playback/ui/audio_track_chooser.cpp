// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ui/audio_track_chooser.h"

#include <QLocale>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QSignalBlocker>

#include <algorithm>

#include "app/logging.h"
#include "app/ui/dialog_service.h"
#include "library/database.h"
#include "library/episode_marks_store.h"
#include "media/language_names.h"
#include "playback/audio_choice_store.h"
#include "playback/playback_rules.h"
#include "playback/ui/stream_report_source.h"

namespace orvela {

namespace {

// The track's language in French; "any language" (what GStreamer reports for every track)
// counts as none.
QString track_language(const QMediaMetaData& meta)
{
    const QVariant value = meta.value(QMediaMetaData::Language);
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    // The language may come as a QLocale value or as plain text, so the two forms are read
    // separately.
    if (value.metaType() == QMetaType::fromType<QLocale::Language>()) {
        return french_language_name(value.value<QLocale::Language>());
    }
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("any language"), Qt::CaseInsensitive) == 0 ||
        text == QLocale::languageToString(QLocale::AnyLanguage)) {
        return QString();
    }
    return audio_language_name(text);
}

} // namespace

AudioTrackChooser::AudioTrackChooser(QMediaPlayer* player, StreamReportSource* reports, PlayerHost* host,
                                     QWidget* parent)
    : QComboBox(parent), m_player(player), m_reports(reports), m_host_link(host)
{
    // Added before the signal is connected: the first item of an empty box becomes the current
    // one, which would otherwise call choose() with no track to switch to.
    addItem(QStringLiteral("Détection..."));
    // As wide as its longest track name ("Piste 2 • Français / Français").
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::currentIndexChanged, this, &AudioTrackChooser::choose);
    connect(m_player, &QMediaPlayer::tracksChanged, this, &AudioTrackChooser::refresh);
    connect(m_reports, &StreamReportSource::ready, this, [this](const QString& path) {
        // The report source serves other parts too, so an answer may concern a file that is not
        // the one shown here.
        if (path == m_path) {
            refresh();
        }
    });
}

// Only notes the file and allows one new restore; the items stay until the next refresh(). Call it
// before that refresh, since the report lookup, the restore and the saving all go by these fields.
void AudioTrackChooser::set_video(const QString& path, std::optional<qint64> video_id)
{
    m_path = path;
    m_video_id = video_id;
    m_restored = false;
}

// Gives one entry per track, empty where the language is unknown, so that an index in the result
// is also a track index. These are codes for storing and comparing, unlike the French names
// track_language() gives for display.
QList<QString> AudioTrackChooser::track_languages(const QList<QMediaMetaData>& tracks) const
{
    const MediaStreamReport* report = m_reports->report_for(m_path);
    // Streams are paired by position, which means nothing when the counts differ: with 3 tracks
    // and 2 reported streams, the report is ignored.
    const bool report_matches = report && report->audio.size() == tracks.size();
    QList<QString> languages;
    for (int i = 0; i < tracks.size(); ++i) {
        QString code;
        const QVariant value = tracks.at(i).value(QMediaMetaData::Language);
        if (value.metaType() == QMetaType::fromType<QLocale::Language>()) {
            const QLocale::Language language = value.value<QLocale::Language>();
            // Neither value names a real language; the code stays empty so that the report can
            // fill it.
            if (language != QLocale::AnyLanguage && language != QLocale::C) {
                code = QLocale::languageToCode(language, QLocale::ISO639Part1);
            }
        }
        if (code.isEmpty() && report_matches) {
            code = language_code(report->audio.at(i).language);
        }
        languages << code;
    }
    return languages;
}

// Runs inside refresh(), with signals blocked and m_loading set, so selecting the item here does
// not go through choose() and is not saved as a new choice.
void AudioTrackChooser::restore_choice(const QList<QMediaMetaData>& tracks)
{
    Database* db = m_host_link.library();
    // Returning here leaves m_restored false, so a later listing with two tracks or more can still
    // restore the choice.
    if (m_restored || !db || !m_video_id || tracks.size() < 2) {
        return;
    }
    const QList<QString> languages = track_languages(tracks);
    // A report settles the matter even if some languages stay empty, as there is nothing further
    // to wait for. Without one, each track must have a code.
    const bool languages_known =
        m_reports->report_for(m_path) || std::none_of(languages.cbegin(), languages.cend(),
                                                      [](const QString& code) { return code.isEmpty(); });
    if (!languages_known) {
        return; // until ffprobe's answer names them
    }
    // Set before the database is read, so a failed read is not tried again, and a later refresh()
    // cannot undo a track the viewer has picked since.
    m_restored = true;
    try {
        const std::optional<int> track =
            remembered_audio_track(languages, fetch_audio_choice(*db, *m_video_id),
                                   fetch_series_audio_language(*db, series_key_of(*db, *m_video_id)));
        if (track && *track != m_player->activeAudioTrack()) {
            m_player->setActiveAudioTrack(*track);
            // refresh() had selected the track active before the switch. Items are added in track
            // order, so the track index is also the item index.
            setCurrentIndex(*track);
        }
    } catch (const DatabaseError& error) {
        qCWarning(lc_playback) << "audio choice not read for video" << *m_video_id << error.message();
    }
}

// Saves the index with the language code, and the series key with both. A database error is only
// logged: the player has already switched and stays on the new track.
void AudioTrackChooser::remember(int track)
{
    Database* db = m_host_link.library();
    if (!db || !m_video_id) {
        return;
    }
    const QList<QString> languages = track_languages(m_player->audioTracks());
    try {
        store_audio_choice(*db, *m_video_id, series_key_of(*db, *m_video_id),
                           AudioChoice{track, languages.value(track)});
    } catch (const DatabaseError& error) {
        qCWarning(lc_playback) << "audio choice not kept for video" << *m_video_id << error.message();
    }
}

void AudioTrackChooser::refresh()
{
    // Makes choose() return at once and lets others ask loading(), while the blocker below keeps
    // the box's own signals from going out as it is emptied and refilled.
    m_loading = true;
    {
        const QSignalBlocker blocker(this);
        clear();
        const QList<QMediaMetaData> tracks = m_player->audioTracks();
        if (tracks.isEmpty()) {
            addItem(QStringLiteral("Piste 1"), 0);
            setEnabled(false);
        } else {
            // The backend may leave out what ffprobe's answer on the file names: fill the gaps
            // from it when it lists the same number of audio streams (then in the same order).
            const MediaStreamReport* report = m_reports->report_for(m_path);
            const bool report_matches = report && report->audio.size() == tracks.size();
            bool gaps = false;
            for (int i = 0; i < tracks.size(); ++i) {
                QString language = track_language(tracks.at(i));
                QString title = tracks.at(i).stringValue(QMediaMetaData::Title).trimmed();
                const QString description = tracks.at(i).stringValue(QMediaMetaData::Description).trimmed();
                // Noted before the report fills anything, so it tells what the player itself left
                // out.
                gaps = gaps || language.isEmpty() || title.isEmpty();
                if (report_matches) {
                    const AudioStreamInfo& stream = report->audio.at(i);
                    if (language.isEmpty()) {
                        language = audio_language_name(stream.language);
                    }
                    if (title.isEmpty()) {
                        title = stream.title;
                    }
                }
                addItem(audio_track_label(i, {language, title, description}), i);
            }
            // With a single track there is nothing to switch to.
            setEnabled(tracks.size() > 1);
            const int active = m_player->activeAudioTrack();
            // The player gives -1 when no track is active; the selection is then left alone.
            if (active >= 0 && active < count()) {
                setCurrentIndex(active);
            }
            // Comes after the items exist and the active one is selected, because it may move the
            // selection to the remembered track.
            restore_choice(tracks);
            // The style sheet's min-width would let the buttons beside it squeeze the names;
            // the space left in the row gives way instead.
            setMinimumWidth(sizeHint().width());
            // A gap that remains once the report is in asks for nothing more; otherwise each
            // answer would refresh the list, find the same gap and ask again.
            if (gaps && !report) {
                // Read once per file, also for the subtitle chooser.
                m_reports->request(m_path);
            }
        }
    }
    // Reached after the blocker's scope has closed: inside it, refreshed() would be blocked too.
    m_loading = false;
    emit refreshed();
}

void AudioTrackChooser::choose(int index)
{
    // An index of -1 means that no item is selected.
    if (m_loading || index < 0) {
        return;
    }
    const QVariant data = itemData(index);
    // An item without data, such as "Détection...", falls back to its position.
    const int track = data.isValid() ? data.toInt() : index;
    const auto tracks = m_player->audioTracks().size();
    // Asks the player again, as the list may be older than its tracks. Index 2 in a file with 2
    // tracks is told as "piste 3" out of 2.
    if (track < 0 || track >= tracks) {
        DialogService::instance().warning(
            window(), QStringLiteral("Piste audio"),
            QStringLiteral("Impossible de changer de piste audio avec le backend Qt actuel.\n\nDétail : %1")
                .arg(QStringLiteral("le fichier n'a pas de piste %1 (%2 piste(s) audio)")
                         .arg(track + 1)
                         .arg(tracks)));
        return;
    }
    m_player->setActiveAudioTrack(track);
    remember(track);
}

} // namespace orvela
