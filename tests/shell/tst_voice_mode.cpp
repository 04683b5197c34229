// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/app_paths.h"
#include "support/window_parts.h"
#include "support/library_fixture.h"
#include "support/main_window_fixture.h"
#include "library/database.h"
#include "playback/ui/orvela_shorts_player.h"
#include "playback/ui/orvela_video_player.h"
#include "browser/ui/top_bar.h"
#include "browser/ui/side_bar.h"
#include "shell/orvela_video_rozir.h"
#include "browser/ui/side_bar.h"
#include "support/local_http_server.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "support/voice_test_tools.h"
#include "voice/model_checksum.h"
#include "voice/ui/voice_control.h"
#include "voice/voice_listener.h"
#include "voice/vosk_speech_model.h"

using namespace orvela;
using test::Clip;
using Answer = DialogService::Answer;
using Response = test::LocalHttpServer::Response;

// Makes a whole server response usable as a test-table column: model_downloads_data() stores one
// per row and QFETCH takes it out again. The macro specialises a Qt template, which is why it
// stands at global scope and not inside the anonymous namespace below.
Q_DECLARE_METATYPE(test::LocalHttpServer::Response)

namespace {

// An upper bound for the polled waits, not a delay: the QTRY macros go on as soon as their
// condition holds, so the full 20 seconds pass only when a test is about to fail.
constexpr int kVoiceTimeoutMs = 20000;
// Just the path. Tests that download join it to the local server's address with server.url(), and
// serve their reply under the same path, so both must use this constant.
const QString kModelPath = QStringLiteral("/vosk/models/vosk-model-small-fr-0.22.zip");
// What the side bar reads once the mode is on. It is compared whole, so a change of wording in the
// program needs the same change here.
const QString kActiveText =
    QStringLiteral("Vocal actif · dis : Orvela lecture, Orvela pause, Orvela cherche Alien...");
// The fixed start of a failed download's warning. The cause follows after the blank line, so the
// tests check this with startsWith() and the cause with contains().
const QString kDownloadFailed = QStringLiteral("Impossible de télécharger ou extraire le modèle vocal.\n\n");

// A stand-in archive pinned as the program pins the publisher's.
PinnedFile pin_of(const QByteArray& bytes)
{
    // The pin holds a size and a SHA-256 in hexadecimal, 64 digits whatever the size. Since both
    // are taken from the bytes given, a test that serves these same bytes passes the check, and
    // one that pins altered bytes fails it.
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

// Works the path out at each call rather than once, so it follows what MODELS_DIR() returns at
// that moment.
QString model_dir()
{
    return QDir(MODELS_DIR()).filePath(VOSK_FR_MODEL_NAME);
}

// A stand-in model: the files Vosk looks for, with no real content.
void make_model_folder()
{
    // QFile::open() does not create folders, so the parent of each file is made first: README
    // brings the model folder itself, "am/final.mdl" adds "am". Each QFile is closed, and so
    // written out, at the end of its turn of the loop.
    for (const char* name : {"README", "am/final.mdl", "conf/mfcc.conf", "graph/HCLG.fst"}) {
        const QString path = QDir(model_dir()).filePath(QString::fromLatin1(name));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("stand-in model\n");
    }
}

} // namespace

class TestVoiceMode : public QObject, private test::MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a name ending in _data with the slot of the same name and runs that slot once
    // per row. init() and cleanup() run around each row as well, so no row sees the library,
    // window or boxes' effects of the one before.
    void commands_on_the_window_data();
    void commands_on_the_window();
    void player_commands_act_on_the_last_visible_player();

    void spoken_lecture_plays_the_selected_video();
    void spoken_search_searches();
    void spoken_next_moves_the_shorts_window_on();
    void no_microphone_gives_the_error();
    void phrase_queued_before_switching_off_still_runs();
    void fast_off_and_on_keeps_one_listener();
    void closing_the_window_stops_and_waits_for_the_listener();

    void components_missing_are_named_and_nothing_is_run_data();
    void components_missing_are_named_and_nothing_is_run();
    void model_that_cannot_be_loaded();
    void installer_with_components_present_only_checks_the_model();
    void models_folder_that_cannot_be_made();

    void model_downloads_data();
    void model_downloads();
    void hostile_downloads_leave_the_models_folder_as_it_was_data();
    void hostile_downloads_leave_the_models_folder_as_it_was();
    void refused_download_leaves_no_models_folder();
    void present_model_is_not_downloaded_again();
    void second_download_is_refused();
    void closing_the_window_cancels_a_download();
    void switch_on_downloads_and_loads_the_model_in_one_click();

private:
    // Voice available, a model folder present, and models made by the stand-in.
    void stand_in_voice(const QStringList& script);
    // The duration is what the library is told, which need not be the length of the clip itself.
    qint64 add_clip(const QString& title, Clip clip, int duration);
    // A microphone that says this many phrases (tone bursts) then stays quiet.
    // Asks for the model as the button does and, when that started a download, waits for its
    // end: true when the model is in place.
    bool download_model_and_wait()
    {
        // The spy is connected before the request, because a download can fail inside the call,
        // for instance when the models folder cannot be made. A spy set up afterwards would miss
        // that end.
        QSignalSpy ended(test::voice_control(w()), &VoiceControl::model_download_finished);
        const bool present = test::voice_control(w())->download_vosk_model();
        // Waits only when a download is running and has not ended yet; a refused question or a
        // model already present starts none. The wait runs the event loop, which is also what lets
        // the timers set by the calling tests fire in the middle of a download. After 60 seconds
        // it gives up and reports failure.
        if (ended.isEmpty() && test::voice_control(w())->download_running() && !ended.wait(60000)) {
            return false;
        }
        // With no end signalled, the direct answer counts: true for a model already present, false
        // for a refused question. Otherwise the signal's first argument says whether the model was
        // installed.
        return ended.isEmpty() ? present : ended.first().first().toBool();
    }

    void use_microphone(int phrases)
    {
        // The old one goes first: it puts ALSA_CONFIG_PATH back as it found it.
        microphone.reset();
        // A configuration file of its own: ALSA keeps what it read from a path it has seen.
        static int count = 0;
        // The counter is static, so it goes on from one test to the next: the first microphone
        // uses mic-1, the second mic-2, and no path comes back during the run.
        microphone = std::make_unique<test::FakeMicrophone>(
            APP_DIR() + QStringLiteral("/mic-%1").arg(++count), test::spoken_phrases_audio(phrases));
    }

    // Never null while a test runs: init() puts in one without a device, and use_microphone()
    // replaces it. It must be in place before the mode is switched on.
    std::unique_ptr<test::FakeMicrophone> microphone;
    // Shared with the voice control through the loader, so a test can read its counters while a
    // listener uses it. Null until stand_in_voice() or the test itself makes one.
    std::shared_ptr<test::StandInSpeechModel> model;
    QStringList loaded_folders;
};

void TestVoiceMode::initTestCase()
{
    // Set once for the whole run. From here on a box is recorded with its kind, title and text,
    // and questions take their reply from dialogs.answers, so no test stops at a modal window.
    DialogService::set_instance(&dialogs);
}

void TestVoiceMode::init()
{
    // Qt Test uses one object for all the test functions, so loads noted by an earlier test would
    // otherwise add to the counts of this one.
    loaded_folders.clear();
    // Comes before the microphone, whose configuration is placed under APP_DIR().
    start_library();
    // A machine without a microphone unless the test gives one.
    microphone = std::make_unique<test::FakeMicrophone>(
        test::FakeMicrophone::none(APP_DIR() + QStringLiteral("/no-mic")));
}

void TestVoiceMode::cleanup()
{
    // The library goes first, while the microphone and model that a listener may still use exist.
    // Releasing these earlier would take them away from under a mode left on by a test.
    close_library();
    microphone.reset();
    model.reset();
}

// Needs an open window. The folder on disk makes the model count as present, so switching on asks
// for no download, and the loader then hands out the scripted model instead of reading those
// files. The script lists the phrases to be heard; an empty one hears nothing.
void TestVoiceMode::stand_in_voice(const QStringList& script)
{
    make_model_folder();
    model = std::make_shared<test::StandInSpeechModel>(script);
    test::voice_control(w())->set_available(true);
    // Every load returns the same model object, so counters such as recognizers_made() add up over
    // several switch-ons. The error argument is left unnamed because this loader does not fail.
    test::voice_control(w())->set_model_loader(
        [this](const QString& folder, QString*) -> std::shared_ptr<SpeechModel> {
            loaded_folders << folder;
            return model;
        });
}

// Copies the clip into a folder named after the title, so two videos made from the same clip have
// different paths. The duration goes into the library as given: "Court A" is stored as 20 although
// its clip lasts 5 seconds.
qint64 TestVoiceMode::add_clip(const QString& title, Clip clip, int duration)
{
    const QString path = clip_copy(clip, title + QStringLiteral("/clip.mp4"));
    return library->add({{"title", title}, {"path", path}, {"duration", duration}});
}

// One phrase handed to the window as the drain does: every status text of the commands and
// what they change in the browser.
void TestVoiceMode::commands_on_the_window_data()
{
    // The starting state is a search of "avant" and the section "smart", so these two values in a
    // row mean that the command left the search or the section alone.
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("voice_status");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("search_after");
    QTest::addColumn<QString>("filter_after");
    QTest::addColumn<QString>("box");

    // A null string, which is not the same as "": in the status column it skips the comparison,
    // and in the box column it means that no box may open.
    const QString same; // unchanged
    // clang-format off
    QTest::newRow("wake word alone") << "orvela" << "Orvela entendue. Dis une commande." << same << "avant" << "smart" << same;
    // The wake word has to come first. Found later in the phrase, it runs nothing, and the status
    // shows what was heard.
    QTest::newRow("not addressed") << "bonjour orvela pause" << "Entendu sans Orvela : bonjour orvela pause" << same << "avant" << "smart" << same;
    // The wake word must also stand apart from the command. The phrase is shown with its capital,
    // whereas an accepted command is shown in lower case.
    QTest::newRow("not addressed, as heard") << "Orvelapause" << "Entendu sans Orvela : Orvelapause" << same << "avant" << "smart" << same;
    QTest::newRow("not recognised") << "orvela bonjour" << "Commande non reconnue : bonjour" << same << "avant" << "smart" << same;
    QTest::newRow("lis tout") << "orvela lis tout" << "Commande non reconnue : lis tout" << same << "avant" << "smart" << same;
    // A search verb with nothing after it is not a search, so the text in the field is kept and
    // not emptied.
    QTest::newRow("cherche alone") << "orvela cherche" << "Commande non reconnue : cherche" << same << "avant" << "smart" << same;
    // The command is put in lower case before it is used: "Orvela Cherche Alien" gives the command
    // "cherche alien" and the search "alien".
    QTest::newRow("search") << "Orvela Cherche Alien" << "Orvela : cherche alien" << "Recherche vocale : alien" << "alien" << "smart" << same;
    // The rest of the phrase is searched as it stands, article included: "la momie", not "momie".
    QTest::newRow("trouve") << "orvela trouve la momie" << "Orvela : trouve la momie" << "Recherche vocale : la momie" << "la momie" << "smart" << same;
    // The "" here is a real expected value, an empty search field, unlike the null string that
    // skips a check.
    QTest::newRow("clear search") << "orvela efface recherche" << "Orvela : efface recherche" << same << "" << "smart" << same;
    // "accueil" leads to the section "all", not back to the "smart" section that the window starts
    // on.
    QTest::newRow("accueil keeps the search") << "orvela accueil" << "Orvela : accueil" << same << "avant" << "all" << same;
    // The phrase holds the words of two sections, "films" and "série". The films win, so a change
    // in the order in which words are tried would show here.
    QTest::newRow("films") << "orvela les films de la série" << "Orvela : les films de la série" << same << "avant" << "films" << same;
    QTest::newRow("séries") << "orvela séries" << "Orvela : séries" << same << "avant" << "series" << same;
    QTest::newRow("favoris") << "orvela favoris" << "Orvela : favoris" << same << "avant" << "favorites" << same;
    QTest::newRow("récent") << "orvela récent" << "Orvela : récent" << same << "avant" << "recent" << same;
    QTest::newRow("non vus") << "orvela non vus" << "Orvela : non vus" << same << "avant" << "unwatched" << same;
    QTest::newRow("continue") << "orvela continue" << "Orvela : continue" << same << "avant" << "continue" << same;
    // The word alone changes the section and opens nothing. With "lance" in front, as in the next
    // row, the shorts are also started, which gives a box here because the library is empty.
    QTest::newRow("shorts only switches") << "orvela shorts" << "Orvela : shorts" << same << "avant" << "shorts" << same;
    QTest::newRow("lance les shorts, none in the library") << "orvela lance les shorts" << "Orvela : lance les shorts" << same << "avant" << "shorts" << "Shorts";
    // A player command with no player open is still acknowledged in the voice status, but has no
    // effect and opens no box.
    QTest::newRow("pause, no player") << "orvela pause" << "Orvela : pause" << same << "avant" << "smart" << same;
    QTest::newRow("plein écran, no player") << "orvela plein écran" << "Orvela : plein écran" << same << "avant" << "smart" << same;
    // Without a player, "lecture" turns to the selected video. Nothing is selected here, so a box
    // says so and no player window opens.
    QTest::newRow("lecture, no player, nothing selected") << "orvela lecture" << "Orvela : lecture" << same << "avant" << "smart" << "Lecture";
    QTest::newRow("diagnostic") << "orvela diagnostic" << "Orvela : diagnostic" << same << "avant" << "smart" << "Diagnostic bibliothèque";
    QTest::newRow("externe, nothing selected") << "orvela lecteur externe" << "Orvela : lecteur externe" << same << "avant" << "smart" << "Lecteur externe";
    // clang-format on
}

void TestVoiceMode::commands_on_the_window()
{
    QFETCH(QString, phrase);
    QFETCH(QString, voice_status);
    QFETCH(QString, status);
    QFETCH(QString, search_after);
    QFETCH(QString, filter_after);
    QFETCH(QString, box);

    open_browser();
    // A marker put in before the command: if the field still reads "avant" afterwards, the command
    // did not touch it.
    test::top_bar(w())->search()->setText(QStringLiteral("avant"));
    test::side_bar(w())->status()->setText(QStringLiteral("(avant)"));
    // Makes sure of the starting section, without which a "smart" in the table would not prove
    // that the command left it alone.
    QCOMPARE(test::browse_state(w()).active_filter, SectionKey::Smart);
    // Forgets any box from opening the browser, so that those counted below come from the command.
    dialogs.reset();

    // Goes straight to the command handling, without listener, microphone or queue, so the results
    // can be compared at once.
    test::voice_control(w())->handle_voice_command(phrase);
    QCOMPARE(test::side_bar(w())->voice_status()->text(), voice_status);
    if (!status.isNull()) {
        // A row with a null status makes no claim about this line, even if the command wrote to
        // it.
        QCOMPARE(test::side_bar(w())->status()->text(), status);
    }
    QCOMPARE(test::top_bar(w())->search()->text(), search_after);
    QCOMPARE(section_key_text(test::browse_state(w()).active_filter), filter_after);
    if (search_after != QLatin1String("avant")) {
        // The search field reloads the view after its usual delay.
        QVERIFY(test::search_reload_timer(w())->isActive());
    }
    QCOMPARE(dialogs.boxes.isEmpty() ? QString() : dialogs.boxes.first().title, box);
    // Holds for every row: the library has no video, so neither "lecture" nor "lance les shorts"
    // may leave a player behind.
    QVERIFY(w().player_windows().isEmpty());
}

void TestVoiceMode::player_commands_act_on_the_last_visible_player()
{
    // Clips of 70 seconds, so that neither film comes to its end while the commands are tried and
    // changes its playback state by itself.
    const qint64 first = add_clip(QStringLiteral("Premier"), Clip::Mp4_70s, 70);
    const qint64 second = add_clip(QStringLiteral("Second"), Clip::Mp4_70s, 70);
    open_browser();
    w().play_video_by_id(first);
    w().play_video_by_id(second);
    QCOMPARE(w().player_windows().size(), 2);
    // The list is in the order of opening, so index 0 is the first film and index 1 the second,
    // the one that commands should reach.
    auto* older = qobject_cast<OrvelaVideoPlayer*>(w().player_windows()[0].data());
    auto* newer = qobject_cast<OrvelaVideoPlayer*>(w().player_windows()[1].data());
    QVERIFY(older && newer);
    QCOMPARE(test::voice_control(w())->active_player(), newer);

    // Both players start in full screen. After this command only the newer one has left it, which
    // shows that the command went to one player and not to both.
    test::voice_control(w())->handle_voice_command(QStringLiteral("orvela sort plein écran"));
    QVERIFY(!newer->isFullScreen());
    QVERIFY(older->isFullScreen());
    test::voice_control(w())->handle_voice_command(QStringLiteral("orvela plein écran"));
    QVERIFY(newer->isFullScreen());
    test::voice_control(w())->handle_voice_command(QStringLiteral("orvela pause"));
    // The media player reports its new state some time after the command, hence the polled wait
    // here and a direct comparison for full screen.
    QTRY_COMPARE_WITH_TIMEOUT(newer->player()->playbackState(), QMediaPlayer::PausedState, kVoiceTimeoutMs);
    // Compared after the newer player has paused, so a pause sent to both would have had the time
    // to show.
    QVERIFY(older->player()->playbackState() != QMediaPlayer::PausedState);

    // A closed player is never the target: the older one takes the commands again.
    newer->close();
    QCOMPARE(test::voice_control(w())->active_player(), older);
    test::voice_control(w())->handle_voice_command(QStringLiteral("orvela stop"));
    QTRY_COMPARE_WITH_TIMEOUT(older->player()->playbackState(), QMediaPlayer::StoppedState, kVoiceTimeoutMs);
    older->close();
    // With no visible player left the target is null, and the command handling has to cope with
    // that.
    QCOMPARE(test::voice_control(w())->active_player(), nullptr);
}

void TestVoiceMode::spoken_lecture_plays_the_selected_video()
{
    // Follows one phrase all the way: the burst of sound reaches the listener, the scripted model
    // turns it into "orvela lecture", the phrase is queued for the window, and the drain runs it
    // as a command on the selected video.
    const qint64 id = add_clip(QStringLiteral("Alien"), Clip::Mp4_5s, 5);
    open_browser();
    test::select_video(w(), id);
    // One burst for the one phrase in the script. The sound carries no words; what is heard comes
    // from the script.
    use_microphone(1);
    stand_in_voice({QStringLiteral("orvela lecture")});

    test::side_bar(w())->voice_button()->click();
    QCOMPARE(test::side_bar(w())->voice_status()->text(), kActiveText);
    // The button's object name doubles as its state: "VoiceActive" while the mode is on,
    // "SideTiny" while it is off.
    QCOMPARE(test::side_bar(w())->voice_button()->objectName(), QStringLiteral("VoiceActive"));
    // One load, from the folder found on disk.
    QCOMPARE(loaded_folders, QStringList{model_dir()});

    QTRY_COMPARE_WITH_TIMEOUT(w().player_windows().size(), 1, kVoiceTimeoutMs);
    auto* player = qobject_cast<OrvelaVideoPlayer*>(w().player_windows().first().data());
    QVERIFY(player);
    // The selected video is the one played, not merely some player opened.
    QCOMPARE(player->video_id(), std::optional<qint64>(id));
    QCOMPARE(test::side_bar(w())->voice_status()->text(), QStringLiteral("Orvela : lecture"));
    QVERIFY(dialogs.boxes.isEmpty());

    test::side_bar(w())->voice_button()->click();
    QCOMPARE(test::side_bar(w())->voice_status()->text(), QStringLiteral("Vocal arrêté."));
    QCOMPARE(test::side_bar(w())->voice_button()->objectName(), QStringLiteral("SideTiny"));
    // Switching off changes the texts at once but the listener ends a little later, on its own
    // thread. Waiting for it keeps it from running on into the clean-up.
    QTRY_VERIFY_WITH_TIMEOUT(test::voice_control(w())->listener()->finished(), kVoiceTimeoutMs);
    player->close();
}

void TestVoiceMode::spoken_search_searches()
{
    add_clip(QStringLiteral("Alien"), Clip::Mp4_5s, 5);
    open_browser();
    use_microphone(1);
    stand_in_voice({QStringLiteral("Orvela cherche Alien")});

    // The top bar's button switches too.
    test::top_bar(w())->voice_button()->click();
    QCOMPARE(test::side_bar(w())->voice_status()->text(), kActiveText);
    // The script says "Alien" and the field gets "alien", the lower-case form that the command
    // handling uses.
    QTRY_COMPARE_WITH_TIMEOUT(test::top_bar(w())->search()->text(), QStringLiteral("alien"), kVoiceTimeoutMs);
    QCOMPARE(test::side_bar(w())->status()->text(), QStringLiteral("Recherche vocale : alien"));
    QCOMPARE(test::side_bar(w())->voice_status()->text(), QStringLiteral("Orvela : cherche alien"));
    // The drain keeps going while the mode is on.
    QTRY_VERIFY_WITH_TIMEOUT(test::voice_control(w())->drain_timer()->isActive(), kVoiceTimeoutMs);
    // Switched off here so that the test ends with the mode off, as no other step stops it.
    test::voice_control(w())->toggle_voice_mode();
}

void TestVoiceMode::spoken_next_moves_the_shorts_window_on()
{
    // Three copies of the same 5-second clip, stored with durations of 20, 30 and 40. "Court B" is
    // expected at index 1, one step on from the first.
    add_clip(QStringLiteral("Court A"), Clip::Mp4_5s, 20);
    add_clip(QStringLiteral("Court B"), Clip::Mp4_5s, 30);
    add_clip(QStringLiteral("Court C"), Clip::Mp4_5s, 40);
    open_browser();
    w().open_shorts_mode_by_id();
    QCOMPARE(w().player_windows().size(), 1);
    auto* shorts = qobject_cast<OrvelaShortsPlayer*>(w().player_windows().first().data());
    QVERIFY(shorts);
    // Waits until the window is really on screen before its index is read and its playback paused.
    QVERIFY(QTest::qWaitForWindowExposed(shorts));
    QCOMPARE(shorts->index(), 0);
    // Paused, so that the end of the clip does not move it on by itself.
    shorts->voice_pause();

    use_microphone(1);
    stand_in_voice({QStringLiteral("orvela suivant")});
    test::voice_control(w())->toggle_voice_mode();
    // The command writes this text and moves the window in the same handling, so once the text is
    // seen the index can be compared without another wait.
    QTRY_COMPARE_WITH_TIMEOUT(test::side_bar(w())->voice_status()->text(), QStringLiteral("Orvela : suivant"),
                              kVoiceTimeoutMs);
    // Exactly one step: a phrase run twice would give 2.
    QCOMPARE(shorts->index(), 1);
    QCOMPARE(shorts->current_row().title(), QStringLiteral("Court B"));
    test::voice_control(w())->toggle_voice_mode();
    shorts->close();
}

void TestVoiceMode::no_microphone_gives_the_error()
{
    open_browser();
    // The folder and the model are in order, which leaves the microphone, absent since init(), as
    // the one cause of failure.
    stand_in_voice({QStringLiteral("orvela lecture")});
    QStringList statuses;
    // Notes the status at the moment a box opens. Reading it after the test's wait could not tell
    // whether it was written before or after the warning.
    dialogs.on_box = [&](const test::RecordingDialogService::Box&) {
        statuses << test::side_bar(w())->voice_status()->text();
    };

    test::voice_control(w())->toggle_voice_mode();
    // Switching on succeeds at first. The missing microphone is found out afterwards and comes
    // back as an error, so the text changes a little later.
    QCOMPARE(test::side_bar(w())->voice_status()->text(), kActiveText);
    QTRY_COMPARE_WITH_TIMEOUT(test::side_bar(w())->voice_status()->text(), QStringLiteral("Erreur vocal."),
                              kVoiceTimeoutMs);
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes.first().kind, QStringLiteral("warning"));
    QCOMPARE(dialogs.boxes.first().title, QStringLiteral("Mode vocal"));
    QVERIFY2(dialogs.boxes.first().text.contains(QStringLiteral("micro")),
             qPrintable(dialogs.boxes.first().text));
    // The status line reads "Erreur vocal." while the warning is up.
    QCOMPARE(statuses, QStringList{"Erreur vocal."});
    QCOMPARE(test::side_bar(w())->voice_button()->objectName(), QStringLiteral("SideTiny"));
    // The error switches the mode off and stops the drain, so that nothing goes on polling for a
    // listener that has failed.
    QVERIFY(!test::voice_control(w())->enabled());
    QVERIFY(!test::voice_control(w())->drain_timer()->isActive());
    // No sound ever reached the model: the failure comes from the microphone and not from
    // recognition.
    QCOMPARE(model->blocks_fed(), 0);

    // Switching on again tries again (and fails the same way).
    dialogs.reset();
    // If the failure had left the mode on, this call would switch it off and the active text below
    // would not appear.
    test::voice_control(w())->toggle_voice_mode();
    QCOMPARE(test::side_bar(w())->voice_status()->text(), kActiveText);
    QTRY_COMPARE_WITH_TIMEOUT(test::side_bar(w())->voice_status()->text(), QStringLiteral("Erreur vocal."),
                              kVoiceTimeoutMs);
    QCOMPARE(dialogs.boxes.size(), 1);
}

void TestVoiceMode::phrase_queued_before_switching_off_still_runs()
{
    open_browser();
    // A quiet microphone and an empty script, so the phrase put in the queue below is the only one
    // that can run.
    use_microphone(0);
    stand_in_voice({});
    test::voice_control(w())->toggle_voice_mode();
    QVERIFY(test::voice_control(w())->drain_timer()->isActive());

    // Recognised just before the switch-off.
    test::voice_control(w())->queue().put_phrase(QStringLiteral("orvela cherche matrix"), 1);
    test::voice_control(w())->toggle_voice_mode();
    QCOMPARE(test::side_bar(w())->voice_status()->text(), QStringLiteral("Vocal arrêté."));
    // Switching off leaves the timer running for one more drain. Stopping it at once would lose
    // what was said just before the click.
    QVERIFY(test::voice_control(w())->drain_timer()->isActive());

    QTRY_COMPARE_WITH_TIMEOUT(test::top_bar(w())->search()->text(), QStringLiteral("matrix"),
                              kVoiceTimeoutMs);
    // That drain was the last one.
    QVERIFY(!test::voice_control(w())->drain_timer()->isActive());
    QVERIFY(test::voice_control(w())->queue().empty());
    // The last drain does not depend on the listener, which may still be ending, so its end is
    // awaited separately.
    QTRY_VERIFY_WITH_TIMEOUT(test::voice_control(w())->listener()->finished(), kVoiceTimeoutMs);
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestVoiceMode::fast_off_and_on_keeps_one_listener()
{
    open_browser();
    use_microphone(0);
    stand_in_voice({});

    // Off and on again well within the listener's 120 ms and the drain's 200 ms.
    for (int i = 0; i < 3; ++i) {
        // Each turn switches on, then off. With the call after the loop that makes seven calls and
        // four switch-ons, and an odd number leaves the mode on.
        test::voice_control(w())->toggle_voice_mode();
        test::voice_control(w())->toggle_voice_mode();
    }
    test::voice_control(w())->toggle_voice_mode();
    QVERIFY(test::voice_control(w())->enabled());
    QCOMPARE(test::side_bar(w())->voice_status()->text(), kActiveText);
    // One load for each of the four switch-ons: the loader is called again each time, even though
    // it returns the same model.
    QCOMPARE(loaded_folders.size(), 4);
    // The recognisers are made on the listeners' side, so their number is waited for, while the
    // loads above are already complete.
    QTRY_COMPARE_WITH_TIMEOUT(model->recognizers_made(), 4, kVoiceTimeoutMs);
    // Four recognisers were made but never two at once: a new listener starts only after the one
    // before has let go of its own.
    QCOMPARE(model->most_alive(), 1);
    QVERIFY(!test::voice_control(w())->listener()->finished());
    QVERIFY(test::voice_control(w())->drain_timer()->isActive());
    // A stale error of an earlier listener does not switch the new one off.
    test::voice_control(w())->queue().put_error(QStringLiteral("ancienne erreur"), 0);
    // Long enough for the 200 ms drain to come round and read the error, so a mode that is still
    // on has seen it and passed over it.
    QTest::qWait(500);
    QVERIFY(test::voice_control(w())->enabled());
    QVERIFY(dialogs.boxes.isEmpty());
    test::voice_control(w())->toggle_voice_mode();
}

void TestVoiceMode::closing_the_window_stops_and_waits_for_the_listener()
{
    open_browser();
    use_microphone(0);
    stand_in_voice({});
    test::voice_control(w())->toggle_voice_mode();
    // Waits for a listener at work, so that the close below has a running thread to stop and not
    // one that has yet to start.
    QTRY_COMPARE_WITH_TIMEOUT(model->recognizers_made(), 1, kVoiceTimeoutMs);
    // Left in the queue on purpose: unlike a switch-off, a close must not run it.
    test::voice_control(w())->queue().put_phrase(QStringLiteral("orvela cherche après"), 1);

    QElapsedTimer timer;
    // The time is only reported in the log; no limit is checked.
    timer.start();
    QVERIFY(w().close());
    qInfo("close() returned after %lld ms with the listener joined", timer.elapsed());
    QVERIFY(!test::voice_control(w())->enabled());
    // After a close the listener is gone altogether, whereas after a switch-off it can still be
    // asked whether it has finished.
    QVERIFY(!test::voice_control(w())->listener());
    QCOMPARE(model.use_count(), 2); // the test and the voice mode's model: no thread holds it
    // Nothing queued runs once the window is closed.
    QTest::qWait(400);
    // The 400 ms give a 200 ms drain that had survived the close the time to fire and write
    // "après" here.
    QCOMPARE(test::top_bar(w())->search()->text(), QString());
}

void TestVoiceMode::components_missing_are_named_and_nothing_is_run_data()
{
    QTest::addColumn<QString>("library"); // what APP_DIR/libvosk.so is: "", "junk" or "vosk"
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("from_switch_on"); // the voice button rather than "Installer vocal"

    const QString absent = QStringLiteral("la bibliothèque de reconnaissance vocale Vosk est absente");
    // The same cause by two ways in: from the voice button an extra box comes first, and the
    // installer's warning is otherwise the same.
    QTest::newRow("speech library absent") << "" << absent << false;
    QTest::newRow("speech library absent, from the voice button") << "" << absent << true;
    QTest::newRow("speech library that does not load")
        << "junk" << QStringLiteral("la bibliothèque de reconnaissance vocale Vosk ne se charge pas")
        << false;
    // Here the library is good but arrived after the start. The running program does not take it
    // up and asks to be started again.
    QTest::newRow("put in place after the start")
        << "vosk" << QStringLiteral("les modules vocaux sont en place depuis le démarrage : relance l'app.")
        << false;
}

// The speech library ships with the program and PortAudio with the system: with one missing,
// "Installer vocal" names it and the command a user may run, and runs nothing itself (no npm,
// no apt, no download at run time).
void TestVoiceMode::components_missing_are_named_and_nothing_is_run()
{
    QFETCH(QString, library);
    QFETCH(QString, detail);
    QFETCH(bool, from_switch_on);

    open_browser();
    // Forces the state of a program started without its voice parts, whatever the machine running
    // the test has installed.
    test::voice_control(w())->set_available(false);
    const QString vosk = QDir(APP_DIR()).filePath(QStringLiteral("libvosk.so"));
    if (library == QLatin1String("junk")) {
        // A text file under the library's name: present for a check of existence, refused when it
        // is loaded.
        test::write_file(vosk, "not a library");
    } else if (library == QLatin1String("vosk")) {
        if (!QFile::exists(test::built_vosk_library())) {
            // Leaves out this row alone; the others need no built library and still run.
            QSKIP("the speech library is not in this build");
        }
        QVERIFY(QFile::link(test::built_vosk_library(), vosk));
    }
    // An installer beside the program that would leave a trace if it ran.
    const QString installer = QDir(APP_DIR()).filePath(QStringLiteral("install_voice_components.sh"));
    // The script's one action is to create this file, so its absence at the end proves that the
    // script was not run.
    const QString ran = QDir(APP_DIR()).filePath(QStringLiteral("installer-ran"));
    test::write_file(installer, QStringLiteral("touch '%1'\n").arg(ran).toUtf8());

    // The second attempt must give the same boxes and texts as the first, so the first leaves no
    // state behind that would silence or change it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        dialogs.reset();
        if (from_switch_on) {
            test::voice_control(w())->toggle_voice_mode();
        } else {
            QCOMPARE(test::voice_control(w())->install_voice_stack(), false);
        }
        // The voice button first says that the parts are missing and then goes on to the installer
        // by itself, hence two boxes. The installer called directly gives one.
        QCOMPARE(dialogs.boxes.size(), from_switch_on ? 2 : 1);
        if (from_switch_on) {
            QCOMPARE(dialogs.boxes[0].kind, QStringLiteral("information"));
            QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Mode vocal"));
            QCOMPARE(
                dialogs.boxes[0].text,
                QStringLiteral(
                    "Les modules vocaux ne sont pas encore disponibles.\n\nClique sur Installer vocal."));
        }
        // The installer's warning comes last on both paths, so the checks below serve for one box
        // or two.
        const test::RecordingDialogService::Box& box = dialogs.boxes.last();
        QCOMPARE(box.kind, QStringLiteral("warning"));
        QCOMPARE(box.title, QStringLiteral("Installation vocale"));
        // Both paths stand in single quotes, so that the command can be pasted into a shell even
        // if a folder name contains a space.
        QVERIFY2(
            box.text.startsWith(
                QStringLiteral("Impossible d'installer les modules vocaux.\n\nCommande manuelle :\nbash '") +
                installer + QStringLiteral("' '") + APP_DIR() + QStringLiteral("'\n\nDétail : ")),
            qPrintable(box.text));
        QVERIFY2(box.text.contains(detail), qPrintable(box.text));
        if (library.isEmpty()) {
            // For a missing library the text also names the full path where it was expected.
            QVERIFY2(box.text.contains(vosk), qPrintable(box.text));
        }
        QCOMPARE(test::side_bar(w())->status()->text(), QStringLiteral("Modules vocaux absents."));
        QVERIFY(!test::voice_control(w())->enabled());
        QCOMPARE(test::side_bar(w())->voice_button()->objectName(), QStringLiteral("SideTiny"));
        QVERIFY(test::side_bar(w())->voice_install_button()->isEnabled());
        QVERIFY(test::side_bar(w())->progress()->isHidden());
    }
    QVERIFY(!QFileInfo::exists(ran));
    // Neither attempt got as far as the model: the parts are checked first, and no folder is made
    // for a download that cannot be used.
    QVERIFY(!QFileInfo::exists(MODELS_DIR()));
    QVERIFY(!test::voice_control(w())->available());
}

void TestVoiceMode::model_that_cannot_be_loaded()
{
    open_browser();
    make_model_folder();
    test::voice_control(w())->set_available(true);
    // The error depends on the machine: without the library the loading stops there, and with it
    // the stop comes one step later, at the content of the folder.
    QString expected_error = QStringLiteral("Bibliothèque Vosk introuvable");
    // The real Vosk library, when it is installed, refuses the folder itself.
    if (QFile::exists(test::built_vosk_library())) {
        QVERIFY(
            QFile::link(test::built_vosk_library(), QDir(APP_DIR()).filePath(QStringLiteral("libvosk.so"))));
        expected_error = QStringLiteral("Vosk ne reconnaît pas de modèle dans « %1 ».").arg(model_dir());
    }
    test::voice_control(w())->toggle_voice_mode();
    // The model is loaded during the switch-on itself, so the box is there at once, unlike a
    // microphone error.
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].kind, QStringLiteral("warning"));
    QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Mode vocal"));
    QVERIFY2(dialogs.boxes[0].text.startsWith(QStringLiteral("Impossible de charger le modèle vocal :\n") +
                                              expected_error),
             qPrintable(dialogs.boxes[0].text));
    QVERIFY(!test::voice_control(w())->enabled());
    QVERIFY(!test::voice_control(w())->listener());
    QCOMPARE(test::side_bar(w())->voice_button()->objectName(), QStringLiteral("SideTiny"));
    // The text is the idle one and not "Vocal arrêté.", because the mode was never on.
    QCOMPARE(test::side_bar(w())->voice_status()->text(),
             QStringLiteral("Vocal inactif · wake word : Orvela"));
}

void TestVoiceMode::installer_with_components_present_only_checks_the_model()
{
    open_browser();
    make_model_folder();
    test::voice_control(w())->set_available(true);
    test::side_bar(w())->voice_install_button()->click();
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].kind, QStringLiteral("information"));
    QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Modèle vocal"));
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Modèle déjà présent :\n") + model_dir());
    // The direct call shows the result that a click cannot: a model already present counts as
    // success.
    QCOMPARE(test::voice_control(w())->install_voice_stack(), true);
}

void TestVoiceMode::models_folder_that_cannot_be_made()
{
    open_browser();
    test::voice_control(w())->set_available(true);
    // A file where the models folder should be.
    QFile blocker(MODELS_DIR());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The question comes before the folder is tried, so it needs a yes for the failure to be
    // reached.
    dialogs.answers = {Answer::Yes};
    QCOMPARE(test::voice_control(w())->install_voice_stack(), false);
    // The question and one warning. The download does not add a box of its own when the installer
    // reports the failure.
    QCOMPARE(dialogs.boxes.size(), 2);
    QCOMPARE(dialogs.boxes[1].kind, QStringLiteral("warning"));
    QCOMPARE(dialogs.boxes[1].title, QStringLiteral("Installation vocale"));
    QVERIFY2(dialogs.boxes[1].text.startsWith(QStringLiteral("Impossible d'installer les modules vocaux.")),
             qPrintable(dialogs.boxes[1].text));
    QVERIFY2(dialogs.boxes[1].text.contains(QStringLiteral("Détail : Impossible de créer le dossier")),
             qPrintable(dialogs.boxes[1].text));

    // From the switch-on path the download's own box says it, then the status line.
    dialogs.reset();
    dialogs.answers = {Answer::Yes};
    test::voice_control(w())->toggle_voice_mode();
    QCOMPARE(dialogs.boxes.size(), 2);
    // The same failure has another title here: the installer uses "Installation vocale", the
    // switch-on leaves it to the download's "Modèle vocal".
    QCOMPARE(dialogs.boxes[1].title, QStringLiteral("Modèle vocal"));
    QVERIFY2(
        dialogs.boxes[1].text.startsWith(kDownloadFailed + QStringLiteral("Impossible de créer le dossier")),
        qPrintable(dialogs.boxes[1].text));
    QCOMPARE(test::side_bar(w())->voice_status()->text(), QStringLiteral("Modèle vocal manquant."));
    QVERIFY(!test::voice_control(w())->enabled());
}

void TestVoiceMode::model_downloads_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("progress_unit"); // "%" or " Mo"; empty when no chunk arrives
    QTest::addColumn<QString>("error_part");
    // What the program expects the archive to be: "served" the served body (the stand-in as the
    // publisher's archive), "other bytes" the same size with other content, "program" the
    // publisher's real archive as pinned in the program.
    QTest::addColumn<QString>("pin");

    // Large enough to be cut at 1200000 bytes in the rows below with a good part of it still to
    // come.
    const QByteArray zip = test::model_zip_bytes(QStringLiteral("vosk-model-small-fr-0.22"), 2500000);
    QByteArray slip_zip;
    {
        // The bytes are read into memory before the block ends, because the temporary folder and
        // the archive in it are deleted there.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("slip.zip"));
        // The four model files come first, so that the archive installs. After them come a name
        // that climbs out of the folder, an absolute name and a link, none of which may leave
        // anything outside the models folder.
        test::write_zip(path,
                        {{"vosk-model-small-fr-0.22/README", "ok", test::ZipEntry::Type::File, {}},
                         {"vosk-model-small-fr-0.22/am/final.mdl", "mdl", test::ZipEntry::Type::File, {}},
                         {"vosk-model-small-fr-0.22/conf/mfcc.conf", "conf", test::ZipEntry::Type::File, {}},
                         {"vosk-model-small-fr-0.22/graph/HCLG.fst", "fst", test::ZipEntry::Type::File, {}},
                         {"../../../escaped.txt", "x", test::ZipEntry::Type::File, {}},
                         {"/tmp/orvela-voice-absolute.txt", "x", test::ZipEntry::Type::File, {}},
                         {"vosk-model-small-fr-0.22/etc", {}, test::ZipEntry::Type::Symlink, "/etc"}});
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        slip_zip = file.readAll();
    }
    QByteArray other_zip;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.zip"));
        // A sound archive with the wrong folder in it, so that the unpacking works and the failure
        // is the missing model.
        test::write_zip(path, {{"something-else/README", "ok", test::ZipEntry::Type::File, {}}});
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        other_zip = file.readAll();
    }

    // clang-format off
    QTest::newRow("with Content-Length") << Response{200, zip, true, -1, false} << true << "%" << "" << "served";
    QTest::newRow("without Content-Length") << Response{200, zip, false, -1, false} << true << " Mo" << "" << "served";
    QTest::newRow("zip slip and a link") << Response{200, slip_zip, true, -1, false} << true << "%" << "" << "served";
    QTest::newRow("404") << Response{404, "Not Found", true, -1, false} << false << "" << "404" << "served";
    // No cause is given to look for: every text contains the empty string, so any failure message
    // passes.
    QTest::newRow("cut body") << Response{200, zip, true, 1200000, false} << false << "%" << "" << "served";
    // Without a length, a cut looks like the normal end of the reply. The fault then shows in the
    // archive, and the message speaks of it.
    QTest::newRow("cut body without length") << Response{200, zip, false, 1200000, false} << false << " Mo" << "Archive" << "served";
    QTest::newRow("not an archive") << Response{200, "<html>maintenance</html>", true, -1, false} << false << "%" << "page web" << "served";
    QTest::newRow("archive without the model") << Response{200, other_zip, true, -1, false} << false << "%" << "vosk-model-small-fr-0.22" << "served";
    // The pin has the right size but another digest, so it is the checksum that refuses the
    // archive.
    QTest::newRow("another archive than the pinned one") << Response{200, zip, true, -1, false} << false << "%" << "Somme de contrôle incorrecte" << "other bytes";
    QTest::newRow("a stand-in, for the program's own pin") << Response{200, zip, true, -1, false} << false << "%" << "Archive inattendue" << "program";
    // clang-format on
}

void TestVoiceMode::model_downloads()
{
    QFETCH(Response, response);
    QFETCH(bool, ok);
    QFETCH(QString, progress_unit);
    QFETCH(QString, error_part);
    QFETCH(QString, pin);

    open_browser();
    test::LocalHttpServer server;
    server.serve(kModelPath.toUtf8(), response);
    test::voice_control(w())->set_model_url(server.url(kModelPath.toUtf8()));
    if (pin == QLatin1String("served")) {
        test::voice_control(w())->set_model_archive(pin_of(response.body));
    } else if (pin == QLatin1String("other bytes")) {
        QByteArray other = response.body;
        // An exclusive or with a value other than zero always changes the byte, 0x00 to 0x5a for
        // instance, while the size stays the same. The size check therefore passes and the
        // checksum has to decide.
        other[other.size() / 2] = char(other.at(other.size() / 2) ^ 0x5a);
        test::voice_control(w())->set_model_archive(pin_of(other));
    } else {
        // Nothing is pinned for this row. The check makes sure that the program's own pin is in
        // force, without which the row would prove nothing.
        QCOMPARE(test::voice_control(w())->model_archive().bytes, VOSK_FR_MODEL_ARCHIVE.bytes);
    }
    // Starts without the folder, so that the checks at the end can tell that a failed download
    // removed the one it had made.
    QVERIFY(!QFileInfo::exists(MODELS_DIR()));

    QStringList progress_statuses;
    QList<qint64> totals;
    // The side bar's progress bar at each chunk: its per mille, -1 while moving on its own
    // (no length given), -2 when hidden.
    QList<int> bar;
    QProgressBar* progress_bar = test::side_bar(w())->progress();
    // The texts and the bar are read inside the signal, one sample for each step. After the
    // download the bar is hidden and the status replaced, so these values could no longer be seen.
    connect(test::voice_control(w()), &VoiceControl::model_download_progress, this,
            [&](qint64, qint64 total) {
                progress_statuses << test::side_bar(w())->status()->text();
                totals << total;
                // A maximum of 0 is how a Qt progress bar is told to move without a value, so its
                // value means nothing then. With a length, half of the archive would read 500.
                bar << (progress_bar->isHidden()       ? -2
                        : progress_bar->maximum() == 0 ? -1
                                                       : progress_bar->value());
            });
    dialogs.answers = {Answer::Yes};
    QCOMPARE(download_model_and_wait(), ok);

    QCOMPARE(dialogs.boxes[0].kind, QStringLiteral("question"));
    QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Télécharger modèle vocal"));
    QCOMPARE(
        dialogs.boxes[0].text,
        QStringLiteral("Télécharger le modèle français Vosk ?\n\nvosk-model-small-fr-0.22\nEnviron 40 Mo."));
    // The question and one result, whether it worked or not.
    QCOMPARE(dialogs.boxes.size(), 2);
    if (!progress_unit.isEmpty()) {
        QVERIFY(!progress_statuses.isEmpty());
    }
    for (const QString& text : std::as_const(progress_statuses)) {
        QVERIFY2(text.startsWith(QStringLiteral("Modèle vocal : ")) && text.endsWith(progress_unit),
                 qPrintable(text));
    }
    for (qint64 total : std::as_const(totals)) {
        // The total is the announced length. In the cut row with a length it is therefore the size
        // of the whole archive, although only 1200000 bytes are sent.
        QCOMPARE(total, response.content_length ? qint64(response.body.size()) : qint64(-1));
    }

    QCOMPARE(bar.size(), totals.size());
    for (int i = 0; i < bar.size(); ++i) {
        QVERIFY(bar.at(i) != -2);
        // The bar moves on its own exactly when the total is unknown.
        QCOMPARE(bar.at(i) == -1, totals.at(i) <= 0);
        // Progress may stand still between two steps but never goes back.
        QVERIFY(i == 0 || bar.at(i) >= bar.at(i - 1));
    }
    if (ok && progress_unit == QLatin1String("%")) {
        QCOMPARE(bar.last(), 1000);
    }
    QVERIFY(progress_bar->isHidden());

    // Nothing ever lands outside the models folder.
    QVERIFY(!QFile::exists(QDir(APP_DIR()).filePath(QStringLiteral("escaped.txt"))));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/orvela-voice-absolute.txt")));
    // A folder that does not exist gives an empty list, so this line serves for failed downloads
    // too.
    const QStringList leftovers =
        QDir(MODELS_DIR()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (ok) {
        if (progress_unit == QLatin1String("%")) {
            QCOMPARE(progress_statuses.last(), QStringLiteral("Modèle vocal : 100%"));
        }
        QCOMPARE(dialogs.boxes[1].kind, QStringLiteral("information"));
        QCOMPARE(dialogs.boxes[1].title, QStringLiteral("Modèle vocal"));
        QCOMPARE(dialogs.boxes[1].text, QStringLiteral("Modèle installé :\n") + model_dir());
        QCOMPARE(test::side_bar(w())->status()->text(), QStringLiteral("Modèle vocal installé."));
        QVERIFY(QFileInfo(QDir(model_dir()).filePath(QStringLiteral("README"))).isFile() ||
                QFileInfo(QDir(model_dir()).filePath(QStringLiteral("am/final.mdl"))).isFile());
        // The archive's link to "/etc" must not be created as a link, or later writes below it
        // would leave the models folder.
        QVERIFY(!QFileInfo(QDir(model_dir()).filePath(QStringLiteral("etc"))).isSymLink());
        // The archive is gone; zip-slip names were pulled inside the models folder.
        QVERIFY(!leftovers.contains(QStringLiteral("vosk-model-small-fr-0.22.zip")));
        QCOMPARE(test::voice_control(w())->find_vosk_model_dir(), model_dir());
    } else {
        QCOMPARE(dialogs.boxes[1].kind, QStringLiteral("warning"));
        QCOMPARE(dialogs.boxes[1].title, QStringLiteral("Modèle vocal"));
        QVERIFY2(dialogs.boxes[1].text.startsWith(kDownloadFailed), qPrintable(dialogs.boxes[1].text));
        QVERIFY2(dialogs.boxes[1].text.contains(error_part), qPrintable(dialogs.boxes[1].text));
        // And the status line keeps the cause once the box is gone.
        const QString status = test::side_bar(w())->status()->text();
        QVERIFY2(status.startsWith(QStringLiteral("Modèle vocal non installé : ")) &&
                     status.contains(error_part),
                 qPrintable(status));
        // No half model that would later count as present, no archive, no temporary file: the
        // models folder this download made is gone again.
        QVERIFY(!QFileInfo::exists(model_dir()));
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(','))));
        QVERIFY(!QFileInfo::exists(MODELS_DIR()));
        QCOMPARE(test::voice_control(w())->find_vosk_model_dir(),
                 error_part == QLatin1String("vosk-model-small-fr-0.22") ? QString() : QString());
    }
    QVERIFY(!test::voice_control(w())->download_running());
}

void TestVoiceMode::hostile_downloads_leave_the_models_folder_as_it_was_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message_part"); // in the warning; empty: none (a cancel)
    // The whole text for a cancel, just its beginning for a failure, whose cause follows.
    QTest::addColumn<QString>("status");

    // The status line goes on with the cause that the box gave.
    const QString failed = QStringLiteral("Modèle vocal non installé : ");
    QTest::newRow("Annuler") << "cancel"
                             << ""
                             << "Téléchargement du modèle vocal annulé.";
    QTest::newRow("a web page") << "html"
                                << "page web" << failed;
    QTest::newRow("cut, no length") << "cut"
                                    << "Archive incomplète" << failed;
    QTest::newRow("endless, no length") << "endless"
                                        << "Fichier trop gros" << failed;
    QTest::newRow("a byte now and then") << "slow"
                                         << "trop lent" << failed;
    QTest::newRow("server error") << "500"
                                  << "erreur 500" << failed;
    QTest::newRow("too many redirects") << "loop"
                                        << "Trop de redirections" << failed;
    QTest::newRow("damaged inside") << "damaged"
                                    << "Archive endommagée" << failed;
}

void TestVoiceMode::hostile_downloads_leave_the_models_folder_as_it_was()
{
    QFETCH(QString, kind);
    QFETCH(QString, message_part);
    QFETCH(QString, status);

    open_browser();
    // The user's models folder, with another model and a note in it.
    QVERIFY(QDir().mkpath(QDir(MODELS_DIR()).filePath(QStringLiteral("vosk-model-en/am"))));
    QFile note(QDir(MODELS_DIR()).filePath(QStringLiteral("notes.txt")));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("mine");
    note.close();
    // Sorted, because the iterator promises no order. It compares names at every depth, hidden
    // ones included, so a forgotten temporary file shows; it does not compare contents.
    const auto listing = [] {
        QStringList all;
        QDirIterator it(MODELS_DIR(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            all << it.next();
        }
        all.sort();
        return all;
    };
    const QStringList before = listing();

    test::LocalHttpServer server;
    const QByteArray zip = test::model_zip_bytes(QStringLiteral("vosk-model-small-fr-0.22"), 2500000);
    {
        DownloadLimits limits = test::voice_control(w())->download_limits();
        // The current limits are read, changed and set again, so those not named here keep their
        // values. With 400 ms a reply that drags fails quickly, and 1024 * 1024 is 1048576 bytes,
        // less than the large archive made above.
        limits.stall_ms = 400;
        limits.max_bytes = 1024 * 1024;
        test::voice_control(w())->set_download_limits(limits);
    }
    test::voice_control(w())->set_model_url(server.url(kModelPath.toUtf8()));
    if (kind == QLatin1String("cancel") || kind == QLatin1String("slow")) {
        server.serve_trickle(kModelPath.toUtf8(), test::LocalHttpServer::Trickle{zip, 1, 50, false});
        if (kind == QLatin1String("cancel")) {
            {
                DownloadLimits limits = test::voice_control(w())->download_limits();
                // Zero turns this limit off. Otherwise the slow reply could be given up as too
                // slow before the cancel, and the row would end with a warning.
                limits.stall_ms = 0;
                test::voice_control(w())->set_download_limits(limits);
            }
        }
    } else if (kind == QLatin1String("html")) {
        server.serve(kModelPath.toUtf8(),
                     Response{200, "<!DOCTYPE html><html>Maintenance</html>", true, -1, false});
    } else if (kind == QLatin1String("cut")) {
        // 600000 bytes stay below the limit of 1048576, so the download ends as an incomplete
        // archive and not as one that is too big.
        server.serve(kModelPath.toUtf8(), Response{200, zip.left(600000), false, -1, false});
    } else if (kind == QLatin1String("endless")) {
        // The body does end, but it passes the limit first. With no length announced, the excess
        // can be noticed only by counting what arrives.
        server.serve(kModelPath.toUtf8(), Response{200, zip, false, -1, false});
    } else if (kind == QLatin1String("500")) {
        server.serve(kModelPath.toUtf8(), Response{500, "Internal Server Error", true, -1, false});
    } else if (kind == QLatin1String("loop")) {
        // The path redirects to itself, so the download would go round without end if it did not
        // count its redirections.
        server.serve_redirect(kModelPath.toUtf8(), 302, kModelPath.toUtf8());
    } else if (kind == QLatin1String("damaged")) {
        // Whole, but its entries' data flipped: the signature and directory look right.
        QByteArray bad = test::model_zip_bytes(QStringLiteral("vosk-model-small-fr-0.22"), 300000);
        // Starts past the beginning of the file and stops at its middle, which leaves the
        // signature and the directory at the end whole. Changing one byte in 97 is enough to spoil
        // the data between them.
        for (qsizetype i = 2000; i < bad.size() / 2; i += 97) {
            bad[i] = char(bad[i] ^ 0x5a);
        }
        server.serve(kModelPath.toUtf8(), Response{200, bad, true, -1, false});
        // Pinned as it is served, so that the unpacking meets the damage.
        test::voice_control(w())->set_model_archive(pin_of(bad));
    }
    dialogs.answers = {Answer::Yes};
    if (kind == QLatin1String("cancel")) {
        // Set before the download, since the call below blocks until its end. The timer fires
        // inside that wait, and then waits in turn for the progress box before pressing its
        // cancel.
        QTimer::singleShot(0, this, [this] {
            QTRY_VERIFY(dialogs.open_progress());
            QVERIFY(dialogs.cancel_progress());
        });
    }
    QCOMPARE(download_model_and_wait(), false);

    // The progress box opened with the download, and is closed.
    QCOMPARE(dialogs.progress_boxes.size(), 1);
    QCOMPARE(dialogs.progress_boxes[0]->title, QStringLiteral("Modèle vocal"));
    QVERIFY(!dialogs.progress_boxes[0]->open);
    if (message_part.isEmpty()) {
        // A cancel is the user's own choice: no box says it.
        QCOMPARE(dialogs.boxes.size(), 1);
    } else {
        QCOMPARE(dialogs.boxes.size(), 2);
        QCOMPARE(dialogs.boxes[1].kind, QStringLiteral("warning"));
        QVERIFY2(dialogs.boxes[1].text.startsWith(kDownloadFailed) &&
                     dialogs.boxes[1].text.contains(message_part),
                 qPrintable(dialogs.boxes[1].text));
    }
    if (message_part.isEmpty()) {
        QCOMPARE(test::side_bar(w())->status()->text(), status);
    } else {
        const QString shown = test::side_bar(w())->status()->text();
        QVERIFY2(shown.startsWith(status) && shown.contains(message_part), qPrintable(shown));
    }
    // The user's other model and note are still listed, and nothing new lies beside them.
    QCOMPARE(listing(), before);
    QVERIFY(!test::voice_control(w())->download_running());
}

void TestVoiceMode::refused_download_leaves_no_models_folder()
{
    open_browser();
    QVERIFY(!QFileInfo::exists(MODELS_DIR()));
    // No answer was prepared, and the recorder's reply then counts as a refusal: the question is
    // asked and nothing starts.
    QCOMPARE(download_model_and_wait(), false);
    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY(!QFileInfo::exists(MODELS_DIR()));

    // From the switch-on path: "Modèle vocal manquant." and still no folder.
    dialogs.reset();
    test::voice_control(w())->set_available(true);
    test::voice_control(w())->toggle_voice_mode();
    // A refusal is not an error, so the status names the missing model and no warning follows the
    // question.
    QCOMPARE(test::side_bar(w())->voice_status()->text(), QStringLiteral("Modèle vocal manquant."));
    QCOMPARE(dialogs.boxes.size(), 1);
    QVERIFY(!QFileInfo::exists(MODELS_DIR()));
    QVERIFY(!test::voice_control(w())->enabled());
}

void TestVoiceMode::present_model_is_not_downloaded_again()
{
    open_browser();
    // An empty folder counts as absent.
    QVERIFY(QDir().mkpath(model_dir()));
    // The result alone would not prove much. That the question was asked, as checked next, shows
    // that the empty folder was not taken for a model.
    QCOMPARE(download_model_and_wait(), false);
    QCOMPARE(dialogs.boxes.first().title, QStringLiteral("Télécharger modèle vocal"));

    dialogs.reset();
    make_model_folder();
    // Comes back true without a download, so the helper returns the direct answer and not a
    // signal's.
    QCOMPARE(download_model_and_wait(), true);
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].kind, QStringLiteral("information"));
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("Modèle déjà présent :\n") + model_dir());
}

void TestVoiceMode::second_download_is_refused()
{
    open_browser();
    test::LocalHttpServer server;
    // The last value makes the server hold the reply open, so that the first download is still
    // running when the second is asked for.
    server.serve(kModelPath.toUtf8(), Response{200, "x", true, -1, true});
    test::voice_control(w())->set_model_url(server.url(kModelPath.toUtf8()));
    {
        DownloadLimits limits = test::voice_control(w())->download_limits();
        // Longer than the 300 ms before the second request, so the first is surely still waiting
        // then, and short enough to end the test soon afterwards.
        limits.stall_ms = 1500;
        test::voice_control(w())->set_download_limits(limits);
    }
    dialogs.answers = {Answer::Yes};

    // Starts as true, so that the test fails if the timer never fires, instead of passing on a
    // default.
    bool second = true;
    QString status_after_second;
    // Runs inside the wait of the first download, which is how one thread can ask twice.
    QTimer::singleShot(300, this, [&] {
        QVERIFY(test::voice_control(w())->download_running());
        second = test::voice_control(w())->download_vosk_model();
        status_after_second = test::side_bar(w())->status()->text();
    });
    QCOMPARE(download_model_and_wait(), false);
    QCOMPARE(second, false);
    QCOMPARE(status_after_second, QStringLiteral("Téléchargement du modèle vocal déjà en cours..."));
    // One question, one warning (the time-out of the first): the second asked nothing.
    QCOMPARE(dialogs.boxes.size(), 2);
    QVERIFY2(dialogs.boxes[1].text.contains(QStringLiteral("trop lent")), qPrintable(dialogs.boxes[1].text));
    // The second request was refused before it reached the network.
    QCOMPARE(server.requests().size(), 1);
}

void TestVoiceMode::closing_the_window_cancels_a_download()
{
    open_browser();
    test::LocalHttpServer server;
    server.serve(kModelPath.toUtf8(), Response{200, "x", true, -1, true});
    test::voice_control(w())->set_model_url(server.url(kModelPath.toUtf8()));
    dialogs.answers = {Answer::Yes};

    // Set before the limits are changed, but it can fire only once the event loop runs, which is
    // in the wait further down. The limits are therefore in place by then.
    QTimer::singleShot(300, this, [&] {
        QVERIFY(test::voice_control(w())->download_running());
        w().close();
    });
    // No time-out: only the close can end this download.
    {
        DownloadLimits limits = test::voice_control(w())->download_limits();
        limits.stall_ms = 0;
        limits.total_ms = 0;
        test::voice_control(w())->set_download_limits(limits);
    }
    QCOMPARE(download_model_and_wait(), false);
    // No box pops up over a closed window.
    QCOMPARE(dialogs.boxes.size(), 1);
    // A download stopped half-way must not leave a folder that the next start would take for a
    // model.
    QVERIFY(!QFileInfo::exists(model_dir()));
}

void TestVoiceMode::switch_on_downloads_and_loads_the_model_in_one_click()
{
    open_browser();
    test::LocalHttpServer server;
    const QByteArray archive = test::model_zip_bytes(QStringLiteral("vosk-model-small-fr-0.22"), 300000);
    server.serve(kModelPath.toUtf8(), Response{200, archive, true, -1, false});
    test::voice_control(w())->set_model_url(server.url(kModelPath.toUtf8()));
    test::voice_control(w())->set_model_archive(pin_of(archive));
    use_microphone(0);
    // The model and its loader are set here and not by stand_in_voice(), which would also make the
    // model folder, so that no download would be needed.
    model = std::make_shared<test::StandInSpeechModel>(QStringList());
    test::voice_control(w())->set_available(true);
    test::voice_control(w())->set_model_loader(
        [this](const QString& folder, QString*) -> std::shared_ptr<SpeechModel> {
            loaded_folders << folder;
            return model;
        });
    dialogs.answers = {Answer::Yes};

    // Returns while the download is still running. The mode then comes on by itself when the model
    // is installed, without a second click.
    test::voice_control(w())->toggle_voice_mode();
    QTRY_VERIFY_WITH_TIMEOUT(!test::voice_control(w())->download_running(), 30000);
    // Loaded once, from the folder just installed: the switch-on did not try to load before the
    // download was over.
    QCOMPARE(loaded_folders, QStringList{model_dir()});
    QVERIFY(test::voice_control(w())->enabled());
    QCOMPARE(test::side_bar(w())->voice_status()->text(), kActiveText);
    // The question and the notice of the installed model; the switch-on itself adds no box.
    QCOMPARE(dialogs.boxes.size(), 2);
    QCOMPARE(dialogs.boxes[1].text, QStringLiteral("Modèle installé :\n") + model_dir());
    test::voice_control(w())->toggle_voice_mode();
}

// Makes a main() with an application object, which the windows need. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestVoiceMode)
#include "tst_voice_mode.moc"
