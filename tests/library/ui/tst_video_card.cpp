// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_paths.h"
#include "app/ui/app_style.h"
#include "app/worker_pool.h"
#include "library/ui/card_context.h"
#include "library/ui/card_image_cache.h"
#include "library/ui/card_shadow.h"
#include "library/ui/card_thumbnail_painter.h"
#include "library/ui/video_card.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "library/video_row.h"
#include "support/image_compare.h"
#include "support/library_fixture.h"
#include "support/test_clips.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

using namespace orvela;

namespace {

// The window's answers, fixed: the card only passes them on to its thumbnail.
class FixedCardContext : public CardContext {
public:
    // Empty until a test sets it; the painter answers an empty path with the placeholder, so a
    // test that checks a picture has to give one here.
    QString poster;
    // The same text for every row, whatever the row's own duration, so a label that reads 1:23 on
    // a 5000-second video proves that the card took it from its context.
    QString duration = QStringLiteral("1:23");
    // Zero means that no strip is painted; tests that look for the strip set a ratio above zero.
    double progress = 0.0;
    QString score = QStringLiteral("87");
    // One word per question, in the order asked. The construction test compares the whole list, so
    // an override that forgets its word, or adds two, fails there.
    QStringList calls;

    QString ensure_row_poster_path(const VideoRow&) override
    {
        calls << QStringLiteral("poster");
        return poster;
    }
    QString duration_label_for_row(const VideoRow&) override
    {
        calls << QStringLiteral("duration");
        return duration;
    }
    double progress_ratio_for_row(const VideoRow&) override
    {
        calls << QStringLiteral("progress");
        return progress;
    }
    QString orvela_score_label_for_row(const VideoRow&) override
    {
        calls << QStringLiteral("score");
        return score;
    }
};

// The solid violet of the progress strip. The score badge and the "PREVIEW" mark use the same 122,
// 60, 255 but let the picture through, so those are checked against blend() instead.
const QColor VIOLET(0x7a, 0x3c, 0xff);

// Channels are compared one by one and the limit is inclusive: with a tolerance of 3, 200 against
// 203 passes and 200 against 204 does not, while three channels may each be off by 3. Alpha is not
// looked at.
bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// `over` at `alpha` painted on an opaque `under`.
QColor blend(const QColor& under, const QColor& over, int alpha)
{
    // Integer arithmetic that drops the fraction, so a result can sit a level below what a painter
    // that rounds would give. That is one reason the callers leave a tolerance of a few levels.
    auto mix = [alpha](int u, int o) { return (o * alpha + u * (255 - alpha)) / 255; };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

// The bottom band darkens whatever lies under it.
QColor banded(const QColor& under)
{
    // At alpha 115 the picture keeps 140 parts of 255: a green of 255 becomes 140 and a grey of
    // 128 becomes 70.
    return blend(under, Qt::black, 115);
}

// For failure messages. Alpha is left out, as near() ignores it too.
QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A macro, so that the return inside QVERIFY2 leaves the test function itself and the report names
// the caller's line. It therefore fits only functions returning void. The arguments appear more
// than once in the expansion: pass expressions that can be evaluated again without changing
// anything.
#define VERIFY_NEAR(actual, expected, tolerance)                                                             \
    QVERIFY2(near((actual), (expected), (tolerance)),                                                        \
             qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)))

// The word shown over the picture while hover frames load, or when there are none.
QString thumb_notice(const VideoCard& card)
{
    // isVisibleTo() asks whether the label would show if the thumbnail did, so this also works on
    // a card that was never shown. An absent label and a hidden one both give the empty string.
    const auto* notice = card.thumb()->findChild<QLabel*>(QStringLiteral("CardThumbNotice"));
    return notice && notice->isVisibleTo(card.thumb()) ? notice->text() : QString();
}

// QImage equality also compares the pixel format, so everything that is compared with this picture
// is converted to the same ARGB32.
QImage thumb_image(const VideoCard& card)
{
    return card.thumb()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
}

// What the card's label must hold for this image: the thumbnail composed at the label's size.
QImage expected_thumb(const VideoCard& card, const QString& path, bool preview)
{
    // The texts and the ratio are read back from the card, not from the context, and the width is
    // the label's present one. Call it once the card has its final width, and compare after
    // pictures_settled(): the painter here reads the file at once, while the card waits for a
    // worker.
    return paint_card_thumbnail(path, preview, card.duration_text(), card.progress_ratio(), card.score_text(),
                                QSize(card.thumb()->width(), 150))
        .convertToFormat(QImage::Format_ARGB32);
}

// sendEvent() delivers before it returns, so the card is in its hovered state on the next line,
// with the delay timer running. No real pointer is moved.
void send_enter(QWidget* widget)
{
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QApplication::sendEvent(widget, &enter);
}

// Delivered at once, like send_enter(): when this returns the card has already stopped its timers
// and gone back to its resting look.
void send_leave(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// Exact text, first match among all descendants, null when there is none. Labels are not
// considered, which matters because the marks "♥" and "🔒" carry the same text as buttons of the
// action row.
QPushButton* find_button(const QWidget& card, const QString& text)
{
    const auto buttons = card.findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// A page-coloured host with room for a card's shadow on every side.
struct CardHost {
    // Parent of the held card, and so its owner: the card is deleted with the host and must have
    // been created with new.
    QWidget widget;
    // The shadow's widest look has a blur of 34 and an offset of 12, so it reaches 46 pixels below
    // the card; 48 leaves it uncut.
    static constexpr int MARGIN = 48;

    explicit CardHost(const QSize& card_size)
    {
        // The host is a bare widget, so it asks for a background drawn from the style sheet; the
        // object name below gives the sheet something to match.
        widget.setAttribute(Qt::WA_StyledBackground);
        widget.setObjectName(QStringLiteral("CardsRoot"));
        widget.resize(card_size + QSize(2 * MARGIN, 2 * MARGIN));
    }
    // Changing the parent hides a widget, hence the show() at the end. The host itself stays off
    // screen, since picture() renders it without a window.
    void hold(QWidget* card, const QSize& card_size)
    {
        card->setParent(&widget);
        // A home-row card of 260 is narrower than the card's own minimum of 270, so the minimum
        // gives way first; for a width of 300 it stays at 270 until the next line fixes the size.
        card->setMinimumWidth(qMin(card_size.width(), 270));
        card->setFixedSize(card_size);
        card->move(MARGIN, MARGIN);
        card->show();
    }
    QImage picture() { return widget.grab().toImage(); }
};

// Thumbnails are decoded on workers: true once every decode asked for has been handed to
// its card.
bool pictures_settled()
{
    // The picture store is shared by the whole process, so this speaks for every card alive, not
    // for one. Use it inside QTRY_VERIFY: the answers are delivered by the event loop, which a
    // plain check would not run.
    return !CardPictures::shared().busy();
}

// Waits for every hover worker, then delivers what they queued.
void drain_workers()
{
    // The order matters. Once the workers have ended, all their answers are in the queue; the
    // first pass delivers them, and the last one picks up whatever the handlers posted in turn.
    worker_pool()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace

// One library database and one folder serve all the tests, so rows and files pile up from one test
// to the next; that is why the tests use picture names and paths of their own. Qt Test runs the
// slots in the order declared here, which is not quite the order of the definitions below. The
// cards are built on rows read back from the database and driven by events sent by hand, then
// compared with pictures painted directly.
class TestVideoCard : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first data function, so the data functions can already use m_dir.
    void initTestCase();
    // Runs after each data row as well, not just after each test function.
    void cleanup();

    void construction();
    void badges_data();
    void badges();
    void texts_data();
    void texts();

    void placeholder_data();
    void placeholder();
    void cover_cropped_around_centre();
    void portrait_poster_shows_its_middle();
    void poster_and_hover_frame_fill_the_same_frame();
    void badges_painted();
    void progress_strip_data();
    void progress_strip();
    void preview_mark();
    void fit_keeps_whole_canvas();
    void replaced_poster_is_painted_afresh();
    void recycled_card_never_shows_the_previous_picture();
    void decode_failure_shows_the_placeholder();
    void kept_pictures_stay_within_their_bound();
    void progress_visible_in_label_data();
    void progress_visible_in_label();

    void parts_painted_data();
    void parts_painted();
    void face_painted_data();
    void face_painted();
    void hover_style();
    void quick_pass_starts_nothing();
    void hover_slideshow_with_real_frames();
    void stale_and_late_results_dropped();
    void no_preview_then_poster();
    void destroyed_card_drops_results();

    void kept_shadow_looks_like_the_toolkits_data();
    void kept_shadow_looks_like_the_toolkits();

    void press_selects_double_click_plays();
    void buttons_data();
    void buttons();

private:
    // Any column may be given; only the path and the title are filled in when their keys are
    // missing.
    VideoRow insert_row(const QVariantMap& columns);
    QString solid_image(const QString& name, const QColor& color, const QSize& size = QSize(640, 360));
    QString fresh_clip(const QString& name);

    // Held by pointer because it is built in initTestCase(), not together with the test object.
    std::unique_ptr<test::LibraryFixture> m_library;
    QString m_dir;
    // Goes up for the whole run and is not reset between tests, so generated paths do not repeat.
    int m_next_path = 0;
};

void TestVideoCard::initTestCase()
{
    // The card's look comes from the application's sheet, as in the program.
    qApp->setStyleSheet(STYLE());
    // The fixture comes first and the directory is read afterwards; every picture, clip and video
    // path made by the helpers lies under that directory.
    m_library = std::make_unique<test::LibraryFixture>(QStringLiteral("video_card"));
    m_dir = APP_DIR();
}

void TestVideoCard::cleanup()
{
    // A worker left over from one test could otherwise deliver during the next, or keep the shared
    // pool busy while that test counts on it.
    drain_workers();
}

// The values go into the database and the row is read back by its id, so the card under test sees
// what a real query returns, column defaults and conversions included, and not the map given here.
VideoRow TestVideoCard::insert_row(const QVariantMap& columns)
{
    QVariantMap values = columns;
    // The test is on the key, not on the value: an empty or null title given on purpose stays as
    // it is, which the "empty title" and "null title" cases rely on.
    if (!values.contains(QStringLiteral("path"))) {
        values.insert(QStringLiteral("path"),
                      m_dir + QStringLiteral("/videos/video_%1.mp4").arg(++m_next_path));
    }
    if (!values.contains(QStringLiteral("title"))) {
        values.insert(QStringLiteral("title"), QStringLiteral("Titre"));
    }
    const qint64 id = m_library->add(values);
    const QList<VideoRow> rows =
        m_library->db().query_rows(QStringLiteral("SELECT * FROM videos WHERE id = ?"), {id});
    // Gives a default-made row instead of reading past the end should the query return nothing.
    return rows.value(0);
}

// A flat colour survives scaling and cropping, so a single pixel is enough to recognise the
// picture wherever it is sampled. The default size has the same 16:9 shape as the 320 x 180
// canvas. The format follows the name's suffix, and a name used twice replaces the first file.
QString TestVideoCard::solid_image(const QString& name, const QColor& color, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = m_dir + QStringLiteral("/") + name;
    image.save(path);
    return path;
}

QString TestVideoCard::fresh_clip(const QString& name)
{
    // A path of its own, so no frames are cached for it yet.
    const QString path = m_dir + QStringLiteral("/clips/") + name;
    // The QVERIFY macros return without a value and cannot be used in a function that returns a
    // path, so a failed copy ends the whole run here.
    if (!test::copy_clip(test::Clip::Mp4_5s, path)) {
        qFatal("could not copy the test clip");
    }
    return path;
}

// The state of a card that was built but never shown or laid out. The later tests start from these
// values, for instance the request id of 0 and the resting shadow.
void TestVideoCard::construction()
{
    FixedCardContext context;
    context.poster = solid_image(QStringLiteral("poster_construction.png"), Qt::darkGreen);
    context.progress = 0.4;
    const VideoRow row = insert_row({{"title", "Dune"}, {"duration", 5000.0}});
    VideoCard card(row, context);

    // Compares order and count together: each question is asked exactly once while the card is
    // built.
    QCOMPARE(context.calls, (QStringList{"poster", "duration", "progress", "score"}));
    QCOMPARE(card.video_id(), row.id());
    QCOMPARE(card.visual_path(), context.poster);
    QCOMPARE(card.duration_text(), QStringLiteral("1:23"));
    QCOMPARE(card.progress_ratio(), 0.4);
    QCOMPARE(card.score_text(), QStringLiteral("87"));
    // Nothing is asked of the workers for hover frames until the pointer rests on the card; the
    // first request will carry id 1.
    QVERIFY(card.preview_frames().isEmpty());
    QCOMPARE(card.preview_index(), 0);
    QVERIFY(!card.preview_loading());
    QCOMPARE(card.preview_request_id(), 0);

    // Two timers with different jobs: this one repeats and steps through the hover frames every
    // 620 ms, while the single-shot one below holds back the request until the pointer has stayed
    // 420 ms.
    QCOMPARE(card.preview_timer()->interval(), 620);
    QVERIFY(!card.preview_timer()->isSingleShot());
    QVERIFY(!card.preview_timer()->isActive());
    QCOMPARE(card.hover_delay_timer()->interval(), 420);
    QVERIFY(card.hover_delay_timer()->isSingleShot());
    QVERIFY(!card.hover_delay_timer()->isActive());

    QCOMPARE(card.objectName(), QStringLiteral("Card"));
    QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
    // Tests that need a narrower card, such as the home row's 260, must lower this minimum
    // themselves.
    QCOMPARE(card.minimumWidth(), 270);
    QCOMPARE(card.maximumWidth(), 340);
    QCOMPARE(card.graphicsEffect(), card.shadow());
    // The resting look; hover_style() checks that the card comes back to these same values after
    // the pointer leaves.
    QCOMPARE(card.shadow()->blurRadius(), 18.0);
    QCOMPARE(card.shadow()->offset(), QPointF(0, 6));
    QCOMPARE(card.shadow()->color(), QColor(0, 0, 0, 120));

    auto* layout = qobject_cast<QVBoxLayout*>(card.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(10, 10, 10, 12));
    QCOMPARE(layout->spacing(), 8);
    QCOMPARE(layout->itemAt(0)->widget(), card.thumb());
    QCOMPARE(card.thumb()->height(), 150);
    QCOMPARE(card.thumb()->maximumHeight(), 150);
    QCOMPARE(card.thumb()->alignment(), Qt::AlignCenter);
    QVERIFY(thumb_notice(card).isEmpty());
    // Not laid out yet: composed at the width the card is designed around.
    QTRY_VERIFY(pictures_settled());
    // Literal texts and size instead of expected_thumb(), because the label has no laid-out width
    // yet and because the card's own getters should not be the only witness here.
    QCOMPARE(thumb_image(card),
             paint_card_thumbnail(context.poster, false, "1:23", 0.4, "87", QSize(290, 150))
                 .convertToFormat(QImage::Format_ARGB32));

    // The action row: "Lire" counts twice as much as each of the four small buttons.
    QPushButton* play = find_button(card, QStringLiteral("Lire"));
    QVERIFY(play);
    QCOMPARE(play->objectName(), QStringLiteral("Primary"));
    // Taken from the end of the layout, since its index depends on whether the row of the Shorts
    // button is present.
    auto* actions = qobject_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout());
    QVERIFY(actions);
    QCOMPARE(actions->spacing(), 6);
    QCOMPARE(actions->count(), 5);
    const QStringList texts{"Lire", "↗", "♥", "✓", "🔒"};
    for (int i = 0; i < actions->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(actions->itemAt(i)->widget());
        QVERIFY(button);
        QCOMPARE(button->text(), texts.at(i));
        QCOMPARE(actions->stretch(i), i == 0 ? 2 : 1);
    }
}

// A duration above 0 and below 60 seconds makes a "Short", whatever the media type: 59.9 with
// "Film" is a Short, 60.0 is a Film. Zero, negative, null or unreadable durations do not count as
// short, and the media type decides; an empty one reads "Vidéo".
void TestVideoCard::badges_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QColor>("badge_colour");
    QTest::addColumn<QStringList>("marks");
    // The button shows what a press would do, not the present state: a protected row carries a "🔒"
    // mark and a "🔓" button.
    QTest::addColumn<QString>("protect_button");

    // The badge's background; its text colour and font are checked with the other parts.
    const QColor short_style("#2a1d3d");
    const QColor film_style("#241a34");
    const QColor other_style("#1f2435");
    // A null that is present in the map, which is not the same as a missing key: insert_row()
    // would fill in a missing title but leaves a null one alone.
    const QVariant null = QVariant::fromValue(nullptr);

    QTest::newRow("short below a minute") << QVariantMap{{"duration", 59.9}, {"media_type", "Film"}}
                                          << "Short" << short_style << QStringList{} << "🔒";
    QTest::newRow("exactly a minute is a film") << QVariantMap{{"duration", 60.0}, {"media_type", "Film"}}
                                                << "Film" << film_style << QStringList{} << "🔒";
    QTest::newRow("zero duration") << QVariantMap{{"duration", 0.0}, {"media_type", "Série"}} << "Série"
                                   << other_style << QStringList{} << "🔒";
    QTest::newRow("no duration") << QVariantMap{{"duration", null}} << "Vidéo" << other_style << QStringList{}
                                 << "🔒";
    // Text where a number is expected, which must fall back on the media type as a missing
    // duration does.
    QTest::newRow("unreadable duration") << QVariantMap{{"duration", "bientôt"}, {"media_type", "Film"}}
                                         << "Film" << film_style << QStringList{} << "🔒";
    QTest::newRow("negative duration")
        << QVariantMap{{"duration", -4.0}} << "Vidéo" << other_style << QStringList{} << "🔒";
    QTest::newRow("empty media type") << QVariantMap{{"duration", 3600.0}, {"media_type", ""}} << "Vidéo"
                                      << other_style << QStringList{} << "🔒";
    QTest::newRow("favourite") << QVariantMap{{"favorite", 1}} << "Vidéo" << other_style << QStringList{"♥"}
                               << "🔒";
    QTest::newRow("watched") << QVariantMap{{"watched", 1}} << "Vidéo" << other_style << QStringList{"✓ Vu"}
                             << "🔒";
    QTest::newRow("protected") << QVariantMap{{"protected", 1}} << "Vidéo" << other_style << QStringList{"🔒"}
                               << "🔓";
    QTest::newRow("all flags on a short")
        << QVariantMap{{"favorite", 1}, {"watched", 1}, {"protected", 1}, {"duration", 12.0}} << "Short"
        << short_style << QStringList{"♥", "✓ Vu", "🔒"} << "🔓";
}

// Checks the badge row, the Shorts button and the protect button together, because one row's flags
// and duration drive all three.
void TestVideoCard::badges()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, badge);
    QFETCH(QColor, badge_colour);
    QFETCH(QStringList, marks);
    QFETCH(QString, protect_button);

    FixedCardContext context;
    VideoCard card(insert_row(columns), context);
    // Applies the style sheet to the card and its children without showing them; fonts and
    // palettes read before this would be the toolkit's defaults.
    card.ensurePolished();

    // Second item of the card's layout: the badge row, ending in a stretch.
    auto* row = qobject_cast<QHBoxLayout*>(card.layout()->itemAt(1)->layout());
    QVERIFY(row);
    QCOMPARE(row->spacing(), 6);
    // The type badge, the marks, then the stretch: with all three flags set that makes five items.
    QCOMPARE(row->count(), 1 + marks.size() + 1);
    QVERIFY(row->itemAt(row->count() - 1)->spacerItem());
    auto* type_badge = qobject_cast<QLabel*>(row->itemAt(0)->widget());
    QVERIFY(type_badge);
    QCOMPARE(type_badge->text(), badge);
    // Gives the badge a real size before it is grabbed; 300 lies within the card's limits of 270
    // and 340.
    card.resize(300, card.sizeHint().height());
    // The badge as painted: its background in the padding above the text.
    const QImage badge_picture = type_badge->grab().toImage();
    // No tolerance: a flat background from the sheet has to come out exactly. Two pixels from the
    // top is still above the text.
    VERIFY_NEAR(badge_picture.pixelColor(badge_picture.width() / 2, 2), badge_colour, 0);

    // Read from the palette and not from pixels, since the lock may be drawn in its own colours. A
    // mark missing from this map would give an invalid colour and fail the comparison.
    const QMap<QString, QColor> mark_colours{
        {"♥", QColor("#7a3cff")},
        {"✓ Vu", QColor("#3ebd6b")},
        {"🔒", QColor("#c6b0ff")},
    };
    for (int i = 0; i < marks.size(); ++i) {
        auto* mark = qobject_cast<QLabel*>(row->itemAt(1 + i)->widget());
        QVERIFY(mark);
        QCOMPARE(mark->text(), marks.at(i));
        QCOMPARE(mark->palette().color(mark->foregroundRole()), mark_colours.value(marks.at(i)));
    }

    // The expected badge also tells whether the Shorts button must be there, so both directions
    // are checked: present on a short, absent otherwise.
    const bool is_short = badge == QLatin1String("Short");
    QPushButton* shorts = find_button(card, QStringLiteral("⚡ Short"));
    QCOMPARE(shorts != nullptr, is_short);
    if (shorts) {
        QCOMPARE(shorts->objectName(), QStringLiteral("Purple"));
        // Smaller than the card's other buttons.
        QCOMPARE(shorts->font().pointSizeF(), 8.5);
        QVERIFY(shorts->sizeHint().height() < find_button(card, QStringLiteral("Lire"))->sizeHint().height());
        // The row of the Shorts button sits at index 5, right after the plays line; the indexes
        // before it are the same for all cards.
        auto* shorts_row = qobject_cast<QHBoxLayout*>(card.layout()->itemAt(5)->layout());
        QVERIFY(shorts_row);
        QCOMPARE(shorts_row->spacing(), 0);
        QCOMPARE(shorts_row->itemAt(0)->widget(), shorts);
        QVERIFY(shorts_row->itemAt(1)->spacerItem());
    }
    // Thumbnail, badges, title, details, plays, [Shorts], the stretch that keeps the buttons
    // at the bottom, the buttons.
    QCOMPARE(card.layout()->count(), is_short ? 8 : 7);
    QVERIFY(find_button(card, protect_button));
    // The search covers buttons only, so the "🔒" mark of a protected row does not count as the
    // wrong button.
    QVERIFY(!find_button(card, protect_button == "🔒" ? QStringLiteral("🔓") : QStringLiteral("🔒")));
}

// The details line joins the parts that are known with " • ". Season and episode appear only as a
// pair, padded to at least two digits: 1 and 5 give S01E05, 12 and 105 give S12E105. With nothing
// to show it reads "Vidéo locale".
void TestVideoCard::texts_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("plays");

    const QVariant null = QVariant::fromValue(nullptr);
    QTest::newRow("film") << QVariantMap{{"title", "Dune"}, {"year", "2021"}, {"folder", "Films"}} << "Dune"
                          << "2021 • Films"
                          << "0 lecture(s)";
    QTest::newRow("episode") << QVariantMap{{"title", "Lost"}, {"year", ""},       {"season", 1},
                                            {"episode", 5},    {"folder", "Lost"}, {"play_count", 3}}
                             << "Lost"
                             << "S01E05 • Lost"
                             << "3 lecture(s)";
    QTest::newRow("three-digit episode")
        << QVariantMap{{"title", "One"}, {"season", 12}, {"episode", 105}} << "One"
        << "S12E105"
        << "0 lecture(s)";
    // Half a pair is dropped, not shown as a lone S02; the mirrored case follows.
    QTest::newRow("season without episode")
        << QVariantMap{{"title", "Lost"}, {"season", 2}, {"episode", null}, {"folder", "Lost"}} << "Lost"
        << "Lost"
        << "0 lecture(s)";
    QTest::newRow("episode without season")
        << QVariantMap{{"title", "Lost"}, {"season", null}, {"episode", 4}, {"year", "2004"}} << "Lost"
        << "2004"
        << "0 lecture(s)";
    QTest::newRow("nothing known") << QVariantMap{{"title", "Clip"}, {"play_count", null}} << "Clip"
                                   << "Vidéo locale"
                                   << "0 lecture(s)";
    // Without a title the file's name stands in, less its last suffix only: My.Movie.2020.mkv
    // gives My.Movie.2020. The file does not need to exist.
    QTest::newRow("empty title") << QVariantMap{{"title", ""}, {"path", "/films/My.Movie.2020.mkv"}}
                                 << "My.Movie.2020"
                                 << "Vidéo locale"
                                 << "0 lecture(s)";
    QTest::newRow("null title") << QVariantMap{{"title", null}, {"path", "/films/Vacances ete.mp4"}}
                                << "Vacances ete"
                                << "Vidéo locale"
                                << "0 lecture(s)";
}

// The labels are found by their place in the layout: after the thumbnail at 0 and the badge row at
// 1 come title, details and plays. Reordering the card's layout means changing these indexes and
// those in badges().
void TestVideoCard::texts()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, title);
    QFETCH(QString, details);
    QFETCH(QString, plays);

    FixedCardContext context;
    VideoCard card(insert_row(columns), context);
    card.ensurePolished();
    auto* layout = card.layout();

    auto* title_label = qobject_cast<QLabel*>(layout->itemAt(2)->widget());
    QVERIFY(title_label);
    QCOMPARE(title_label->text(), title);
    QVERIFY(title_label->wordWrap());
    // Room kept even for a one-line title, so that a short title does not make the label shrink.
    QCOMPARE(title_label->minimumHeight(), 48);
    QCOMPARE(title_label->font().pointSizeF(), 11.0);
    QCOMPARE(title_label->font().weight(), QFont::Bold);
    QCOMPARE(title_label->palette().color(title_label->foregroundRole()), QColor("#f1f1f1"));

    auto* details_label = qobject_cast<QLabel*>(layout->itemAt(3)->widget());
    QVERIFY(details_label);
    QCOMPARE(details_label->text(), details);
    QVERIFY(details_label->wordWrap());
    QCOMPARE(details_label->font().pointSizeF(), 9.0);
    QCOMPARE(details_label->palette().color(details_label->foregroundRole()), QColor("#aaaaaa"));

    auto* plays_label = qobject_cast<QLabel*>(layout->itemAt(4)->widget());
    QVERIFY(plays_label);
    QCOMPARE(plays_label->text(), plays);
    QCOMPARE(plays_label->font().pointSizeF(), 9.0);
    QCOMPARE(plays_label->palette().color(plays_label->foregroundRole()), QColor("#aaaaaa"));
}

// Each way a poster can be unusable: no path, no file, a file that is not an image, and a folder.
// The last row is the counter-example that proves the test can tell a picture from the
// placeholder.
void TestVideoCard::placeholder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("placeholder");

    QTest::newRow("no poster") << QString() << true;
    QTest::newRow("missing file") << m_dir + "/nowhere/poster.jpg" << true;
    {
        // The block closes the file, and so writes its bytes out, before any test reads it.
        const QString not_image = m_dir + "/not_an_image.jpg";
        QFile file(not_image);
        file.open(QIODevice::WriteOnly);
        file.write("this is not a picture");
        QTest::newRow("not an image") << not_image << true;
    }
    QTest::newRow("folder") << m_dir << true;
    QTest::newRow("real poster") << solid_image("poster_placeholder_case.png", QColor(0, 200, 0)) << false;
}

void TestVideoCard::placeholder()
{
    QFETCH(QString, path);
    QFETCH(bool, placeholder);

    // Called without a size, the painter composes at 320 x 180, to which all the fixed pixel
    // positions in these tests refer.
    const QImage canvas = paint_card_thumbnail(path, false, QString(), 0.0, QString());
    QCOMPARE(canvas.size(), QSize(320, 180));
    if (!placeholder) {
        // The point (60, 60) is clear of the bottom band and of the preview mark, so it shows the
        // picture alone.
        VERIFY_NEAR(canvas.pixelColor(60, 60), QColor(0, 200, 0), 2);
        return;
    }
    VERIFY_NEAR(canvas.pixelColor(60, 60), QColor(0x11, 0x11, 0x11), 1);
    // Its 2-pixel outline along the left edge, and the violet "ORVELA VIDEO" line.
    VERIFY_NEAR(canvas.pixelColor(1, 90), QColor(0x3a, 0x3a, 0x3a), 2);
    bool violet_text = false;
    // Looks for any pixel that is clearly violet in the area of that line instead of testing one
    // point, since glyph shapes and smoothing differ between fonts. The background of 0x11 is far
    // below the limit of 150 for blue.
    for (int y = 14; y <= 28 && !violet_text; ++y) {
        for (int x = 16; x < 140 && !violet_text; ++x) {
            const QColor c = canvas.pixelColor(x, y);
            violet_text = c.blue() > 150 && c.blue() > c.red() + 60;
        }
    }
    QVERIFY(violet_text);
    // Stops at row 132, where the darkened band begins (180 - 48); below it the canvas differs
    // from the bare placeholder.
    QCOMPARE(canvas.copy(0, 0, 320, 132), paint_card_placeholder().copy(0, 0, 320, 132));
}

void TestVideoCard::cover_cropped_around_centre()
{
    // A square poster, red above blue: scaled to 320 x 320, rows 70 to 250 show, so the
    // middle of the canvas is where the colours meet.
    QImage square(200, 200, QImage::Format_RGB32);
    square.fill(Qt::blue);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            square.setPixelColor(x, y, Qt::red);
        }
    }
    const QString square_path = m_dir + "/square.png";
    QVERIFY(square.save(square_path));
    QImage canvas = paint_card_thumbnail(square_path, false, QString(), 0.0, QString());
    // Canvas row 60 is row 130 of the scaled picture, or row 81 of the 200, in the red half; row
    // 120 maps to row 118, in the blue half. Both lie above the darkened band.
    VERIFY_NEAR(canvas.pixelColor(100, 60), QColor(Qt::red), 2);
    VERIFY_NEAR(canvas.pixelColor(100, 120), QColor(Qt::blue), 2);

    // A wide one, red left of blue: scaled to 720 x 180, columns 200 to 520 show.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            wide.setPixelColor(x, y, Qt::red);
        }
    }
    const QString wide_path = m_dir + "/wide.png";
    QVERIFY(wide.save(wide_path));
    canvas = paint_card_thumbnail(wide_path, false, QString(), 0.0, QString());
    // Column 5 is column 205 of the scaled 720, or about 113 of the original 400, left of the
    // change at 200; column 300 maps to about 277, right of it.
    VERIFY_NEAR(canvas.pixelColor(5, 60), QColor(Qt::red), 2);
    VERIFY_NEAR(canvas.pixelColor(300, 60), QColor(Qt::blue), 2);
}

void TestVideoCard::portrait_poster_shows_its_middle()
{
    // A 600 x 900 poster: a brown band at the top, a yellow title block in the middle.
    QImage poster(600, 900, QImage::Format_RGB32);
    poster.fill(QColor(0x1d, 0x3b, 0x2a));
    const QColor brown(0x6b, 0x3e, 0x1f);
    const QColor yellow(0xf4, 0xd3, 0x5e);
    for (int y = 0; y < 900; ++y) {
        for (int x = 0; x < 600; ++x) {
            // Brown fills rows 0 to 159 and yellow rows 380 to 519; the dark green between them is
            // what should show at the top of the cropped picture.
            if (y < 160) {
                poster.setPixelColor(x, y, brown);
            } else if (y >= 380 && y < 520) {
                poster.setPixelColor(x, y, yellow);
            }
        }
    }
    const QString path = m_dir + "/portrait_poster.jpg";
    // JPEG does not keep colours exactly, hence the tolerance of 8 in the checks below.
    QVERIFY(poster.save(path, "JPG", 95));

    // At 320 x 180 the poster is scaled to 320 x 480 and rows 150 to 330 show: the centre is
    // poster row 450, in the yellow, and canvas row 4 is about row 289, in the green. At 280 x 150
    // it becomes 280 x 420 with rows 135 to 285, which leads to the same two bands. A crop taken
    // from the top would show brown.
    for (const QSize& size : {QSize(320, 180), QSize(280, 150)}) {
        const QImage canvas = paint_card_thumbnail(path, false, QString(), 0.0, QString(), size);
        QCOMPARE(canvas.size(), size);
        VERIFY_NEAR(canvas.pixelColor(size.width() / 2, size.height() / 2), yellow, 8);
        VERIFY_NEAR(canvas.pixelColor(size.width() / 2, 4), QColor(0x1d, 0x3b, 0x2a), 8);
    }
}

void TestVideoCard::poster_and_hover_frame_fill_the_same_frame()
{
    FixedCardContext context;
    context.poster = solid_image("poster_fill.png", QColor(200, 40, 40));
    context.progress = 0.5;
    VideoCard card(insert_row({}), context);
    card.setFixedWidth(300);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // Read after the window is exposed, when the layout has given the thumbnail its final size.
    const QSize frame = card.thumb()->contentsRect().size();
    QTRY_VERIFY(pictures_settled());
    QCOMPARE(thumb_image(card).size(), frame);
    // The poster reaches both side edges of the frame.
    VERIFY_NEAR(thumb_image(card).pixelColor(1, 40), QColor(200, 40, 40), 3);
    // Two pixels inside the right edge: a picture fitted with its aspect kept would leave empty
    // bars here and at the left.
    VERIFY_NEAR(thumb_image(card).pixelColor(frame.width() - 2, 40), QColor(200, 40, 40), 3);
    // The progress strip runs along the bottom edge.
    VERIFY_NEAR(thumb_image(card).pixelColor(3, frame.height() - 2), VIOLET, 12);

    // Put in directly as a hover frame, with no pointer and no slideshow, so that nothing but the
    // picture changes between the two measurements.
    card.set_thumbnail(solid_image("hover_frame_fill.png", QColor(40, 200, 40)), true);
    QTRY_VERIFY(pictures_settled());
    QCOMPARE(thumb_image(card).size(), frame);
    VERIFY_NEAR(thumb_image(card).pixelColor(frame.width() - 2, 60), QColor(40, 200, 40), 3);
}

// The spots where the badges go are first measured on a canvas without texts. The later
// differences at the same pixels can then come from the badges alone.
void TestVideoCard::badges_painted()
{
    const QColor green(0, 255, 0);
    const QString poster = solid_image("poster_green.png", green);

    const QImage bare = paint_card_thumbnail(poster, false, QString(), 0.0, QString());
    VERIFY_NEAR(bare.pixelColor(160, 100), green, 2);
    // The bottom 48 rows are darkened.
    VERIFY_NEAR(bare.pixelColor(160, 131), green, 2);
    // The band covers rows 132 to 179; rows 131 and 133 sit on either side of its edge.
    VERIFY_NEAR(bare.pixelColor(160, 133), banded(green), 3);
    VERIFY_NEAR(bare.pixelColor(13, 158), banded(green), 3);
    VERIFY_NEAR(bare.pixelColor(306, 158), banded(green), 3);

    // The badges lie over the band, so the expected colours are blended twice. For the score,
    // green 255 goes to 140 under the band, and violet at 215 over it gives about (102, 72, 215).
    const QImage canvas = paint_card_thumbnail(poster, false, "1:23:45", 0.0, "87");
    // Score badge at the bottom left, violet.
    VERIFY_NEAR(canvas.pixelColor(13, 158), blend(banded(green), QColor(122, 60, 255), 215), 3);
    // Duration badge at the bottom right, dark; the 10 pixels right of it are not.
    VERIFY_NEAR(canvas.pixelColor(306, 158), blend(banded(green), Qt::black, 190), 3);
    VERIFY_NEAR(canvas.pixelColor(314, 158), banded(green), 3);
    // Above the badges the poster is untouched, and there is no "PREVIEW" mark.
    VERIFY_NEAR(canvas.pixelColor(160, 100), green, 2);
    VERIFY_NEAR(canvas.pixelColor(13, 22), green, 2);

    // The badges' white texts are there.
    auto has_white = [&canvas](const QRect& area) {
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
        // <= in both loops. All three channels must pass 200, which neither the green poster nor
        // the violet badge does.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = canvas.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                    return true;
                }
            }
        }
        return false;
    };
    QVERIFY(has_white(QRect(19, 150, 60, 16)));
    QVERIFY(has_white(QRect(240, 150, 60, 16)));
}

// The filled width is the ratio times 320 with the fraction dropped: 0.2499 gives 79.97, so 79
// pixels. Ratios above 1 count as 1. A tiny positive ratio still draws the strip, with no violet
// in it, whereas zero and below draw no strip.
void TestVideoCard::progress_strip_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("violet_width"); // -1: no strip at all

    QTest::newRow("half") << 0.5 << 160;
    QTest::newRow("rounded down") << 0.2499 << 79;
    QTest::newRow("tiny") << 0.001 << 0;
    QTest::newRow("watched") << 1.0 << 320;
    QTest::newRow("clamped") << 1.7 << 320;
    QTest::newRow("none") << 0.0 << -1;
    QTest::newRow("negative") << -0.3 << -1;
}

// Each row is checked at both ends of the violet: the last filled pixel, violet_width - 1, and the
// first one after it. A fill that is one pixel too long or too short fails.
void TestVideoCard::progress_strip()
{
    QFETCH(double, ratio);
    QFETCH(int, violet_width);

    const QColor grey(128, 128, 128);
    const QString poster = solid_image("poster_grey.png", grey);
    const QImage canvas = paint_card_thumbnail(poster, false, QString(), ratio, QString());
    // The strip's empty part is laid over the band, which is itself laid over the poster, so the
    // blends are nested in that order.
    const QColor strip = blend(banded(grey), QColor(70, 70, 70), 180);

    // The first row of the strip, one inside it and the last row of the canvas.
    for (int y : {174, 176, 179}) {
        if (violet_width < 0) {
            VERIFY_NEAR(canvas.pixelColor(0, y), banded(grey), 3);
            VERIFY_NEAR(canvas.pixelColor(319, y), banded(grey), 3);
            continue;
        }
        if (violet_width > 0) {
            // An exact comparison, as the fill is opaque and nothing of the poster may come
            // through.
            QCOMPARE(canvas.pixelColor(0, y), VIOLET);
            QCOMPARE(canvas.pixelColor(violet_width - 1, y), VIOLET);
        }
        // A full strip leaves no empty part, and column 320 would lie outside the canvas.
        if (violet_width < 320) {
            VERIFY_NEAR(canvas.pixelColor(violet_width, y), strip, 3);
            VERIFY_NEAR(canvas.pixelColor(319, y), strip, 3);
        }
    }
    // Six rows high: the row above is the band alone.
    VERIFY_NEAR(canvas.pixelColor(0, 173), banded(grey), 3);
}

void TestVideoCard::preview_mark()
{
    const QColor green(0, 255, 0);
    const QString frame = solid_image("frame_green.png", green);
    const QImage canvas = paint_card_thumbnail(frame, true, QString(), 0.0, QString());
    // Inside the mark, green under violet at 210 gives about (100, 94, 210). Column 100 on the
    // same row is beyond the mark and must stay plain green.
    VERIFY_NEAR(canvas.pixelColor(13, 22), blend(green, QColor(122, 60, 255), 210), 3);
    VERIFY_NEAR(canvas.pixelColor(100, 22), green, 2);

    // A frame that cannot be read: the placeholder, still marked.
    const QImage broken = paint_card_thumbnail(m_dir + "/gone/frame_01.jpg", true, QString(), 0.0, QString());
    VERIFY_NEAR(broken.pixelColor(13, 22), blend(QColor(0x11, 0x11, 0x11), QColor(122, 60, 255), 210), 3);
    VERIFY_NEAR(broken.pixelColor(60, 60), QColor(0x11, 0x11, 0x11), 1);
}

// The whole canvas is kept and shrunk until both sides fit, fractions dropped. In 290 x 150 the
// height decides: 150 * 320 / 180 = 266. In 250 x 150 the width does: 250 * 180 / 320 = 140. An
// empty target or a null canvas gives a null image.
void TestVideoCard::fit_keeps_whole_canvas()
{
    const QImage canvas = paint_card_thumbnail(QString(), false, QString(), 1.0, QString());
    QCOMPARE(fit_card_thumbnail(canvas, QSize(290, 150)).size(), QSize(266, 150));
    QCOMPARE(fit_card_thumbnail(canvas, QSize(250, 150)).size(), QSize(250, 140));
    QCOMPARE(fit_card_thumbnail(canvas, QSize(320, 180)), canvas);
    QVERIFY(fit_card_thumbnail(canvas, QSize(0, 150)).isNull());
    QVERIFY(fit_card_thumbnail(QImage(), QSize(290, 150)).isNull());
}

void TestVideoCard::progress_visible_in_label_data()
{
    QTest::addColumn<int>("card_width");
    QTest::newRow("grid card") << 300;
    QTest::newRow("widest card") << 340;
    // Below the card's own minimum width, so it also covers the path where the minimum has to be
    // lowered.
    QTest::newRow("narrow home-row card") << 260;
}

void TestVideoCard::progress_visible_in_label()
{
    QFETCH(int, card_width);

    FixedCardContext context;
    context.poster = solid_image("poster_grey_label.png", QColor(128, 128, 128));
    context.progress = 0.5;
    VideoCard card(insert_row({}), context);
    // Lowered before the width is fixed, as CardHost::hold() does; the wider cases leave it at
    // 270.
    card.setMinimumWidth(qMin(card_width, 270));
    card.setFixedWidth(card_width);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    QLabel* thumb = card.thumb();
    // The layout's margins inside the card's border.
    QCOMPARE(thumb->width(), card.contentsRect().width() - 20);
    QTRY_VERIFY(pictures_settled());
    const QImage shown = thumb_image(card);
    QVERIFY(!shown.isNull());
    // The label shows the whole image: nothing of it lies outside the label.
    QVERIFY2(shown.width() <= thumb->contentsRect().width() &&
                 shown.height() <= thumb->contentsRect().height(),
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    // An exact match: the card composes at the label's own size, and a picture composed at another
    // size and then scaled would differ.
    QCOMPARE(shown, expected_thumb(card, context.poster, false));

    // The strip occupies the last rows of the image: violet on the left half, grey beyond.
    const int y = shown.height() - 2;
    // Half the width is filled, so the two samples, near the left edge and 4 pixels short of the
    // middle, must both be violet.
    VERIFY_NEAR(shown.pixelColor(3, y), VIOLET, 12);
    VERIFY_NEAR(shown.pixelColor(shown.width() / 2 - 4, y), VIOLET, 12);
    const QColor grey = shown.pixelColor(shown.width() - 4, y);
    // Where 70 comes from: the poster's 128 under the band is 128 * 140 / 255 = 70, and the
    // strip's own 70 laid over it stays 70.
    VERIFY_NEAR(grey, QColor(70, 70, 70), 12);
}

// A part is found by its text, so the columns of each row are chosen to make that text appear on
// the card: a duration of 30 for the Shorts button, a play count of 4 for "4 lecture(s)".
void TestVideoCard::parts_painted_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("part");      // the text the part shows
    QTest::addColumn<QColor>("background"); // invalid: the card's own
    QTest::addColumn<QColor>("text");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("emoji"); // drawn in its own colours: only the pen is checked

    // An invalid colour tells the test to skip the background check, for labels through which the
    // card's face shows.
    const QColor none;
    const QVariantMap film{{"media_type", "Film"}, {"duration", 600.0}};
    // The thumbnail's own colours show only around its notice, so this case needs the pointer on
    // the card; the test recognises it by the text "Preview...".
    QTest::newRow("thumbnail frame") << QVariantMap{} << "Preview..." << QColor("#0d0d0d")
                                     << QColor("#aaaaaa") << 10.0 << int(QFont::Normal) << false;
    QTest::newRow("film badge") << film << "Film" << QColor("#241a34") << QColor("#d8c0ff") << 8.0
                                << int(QFont::Bold) << false;
    QTest::newRow("short badge") << QVariantMap{{"duration", 30.0}} << "Short" << QColor("#2a1d3d")
                                 << QColor("#dcc8ff") << 8.0 << int(QFont::Bold) << false;
    QTest::newRow("other badge") << QVariantMap{{"media_type", "Série"}} << "Série" << QColor("#1f2435")
                                 << QColor("#b9c8ff") << 8.0 << int(QFont::Bold) << false;
    QTest::newRow("favourite mark") << QVariantMap{{"favorite", 1}} << "♥" << none << QColor("#7a3cff")
                                    << 12.0 << int(QFont::Black) << false;
    QTest::newRow("watched mark") << QVariantMap{{"watched", 1}} << "✓ Vu" << none << QColor("#3ebd6b") << 8.0
                                  << int(QFont::Bold) << false;
    QTest::newRow("protected mark") << QVariantMap{{"protected", 1}} << "🔒" << none << QColor("#c6b0ff")
                                    << 10.0 << int(QFont::Black) << true;
    QTest::newRow("title") << QVariantMap{{"title", "Dune"}} << "Dune" << none << QColor("#f1f1f1") << 11.0
                           << int(QFont::Bold) << false;
    QTest::newRow("details") << QVariantMap{{"year", "2021"}, {"folder", "Films"}} << "2021 • Films" << none
                             << QColor("#aaaaaa") << 9.0 << int(QFont::Normal) << false;
    QTest::newRow("plays") << QVariantMap{{"play_count", 4}} << "4 lecture(s)" << none << QColor("#aaaaaa")
                           << 9.0 << int(QFont::Normal) << false;
    QTest::newRow("Shorts button") << QVariantMap{{"duration", 30.0}} << "⚡ Short" << QColor("#7a3cff")
                                   << QColor("#ffffff") << 8.5 << int(QFont::Bold) << true;
}

// Each part of a card as painted by the application's sheet: its background, its text's
// colour (the pixel of the part closest to it), its font.
void TestVideoCard::parts_painted()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, part);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(double, points);
    QFETCH(int, weight);
    QFETCH(bool, emoji);

    FixedCardContext context;
    VideoCard card(insert_row(columns), context);
    card.setFixedWidth(300);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // The request is started by hand instead of waiting out the 420 ms. The delay timer that
    // send_enter() started is then stopped, or it would ask again while the part is being
    // examined.
    if (part == QLatin1String("Preview...")) {
        send_enter(&card);
        card.start_hover_preview();
        card.hover_delay_timer()->stop();
    }

    // The loop runs to the end, so if several children carry the text, the last one in child order
    // is the one examined.
    QWidget* found = nullptr;
    for (QWidget* child : card.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(child);
        const auto* button = qobject_cast<QPushButton*>(child);
        if ((label && label->text() == part) || (button && button->text() == part)) {
            found = child;
        }
    }
    QVERIFY2(found, qPrintable(part));
    QCOMPARE(found->font().pointSizeF(), points);
    QCOMPARE(int(found->font().weight()), weight);
    // The palette says which colour the sheet assigned; the pixel search below says that it was
    // really painted.
    QCOMPARE(found->palette().color(found->foregroundRole()), text);

    const QImage picture = found->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (background.isValid()) {
        VERIFY_NEAR(picture.pixelColor(picture.width() / 2, 2), background, 0);
    }
    if (!emoji) {
        // Smoothed strokes may not reach the full text colour anywhere, so the closest pixel
        // counts, measured as the sum of the three channel differences. The start value is above
        // the largest possible sum, 3 * 255 = 765.
        int closest = 1000;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                closest = std::min(closest, qAbs(c.red() - text.red()) + qAbs(c.green() - text.green()) +
                                                qAbs(c.blue() - text.blue()));
            }
        }
        QVERIFY2(closest <= 24, qPrintable(QString::number(closest)));
    }
}

// Selection and hover are told apart by the face: both turn the border violet, but only the
// pointer changes the face colour.
void TestVideoCard::face_painted_data()
{
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("face");

    QTest::newRow("at rest") << false << false << QColor("#2d2d2d") << QColor("#1f1f1f");
    QTest::newRow("under the pointer") << true << false << QColor("#7a3cff") << QColor("#27223a");
    QTest::newRow("selected") << false << true << QColor("#7a3cff") << QColor("#1f1f1f");
    QTest::newRow("selected, under the pointer") << true << true << QColor("#7a3cff") << QColor("#27223a");
}

// The card's border and face as painted, at rest, under the pointer and marked as selected;
// a card given to another row loses the mark.
void TestVideoCard::face_painted()
{
    QFETCH(bool, hovered);
    QFETCH(bool, selected);
    QFETCH(QColor, border);
    QFETCH(QColor, face);

    FixedCardContext context;
    VideoCard card(insert_row({}), context);
    card.setFixedWidth(300);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Selected first and hovered second, so the combined case also proves that entering a selected
    // card does not lose the mark.
    card.set_selected(selected);
    QCOMPARE(card.is_selected(), selected);
    if (hovered) {
        send_enter(&card);
        // The look changes on entering; the hover frames are not wanted here and would replace the
        // thumbnail later.
        card.hover_delay_timer()->stop();
    }

    // Grabs the card anew on each call, as it is needed both before and after the rebind.
    const auto painted = [&card] {
        const QImage picture = card.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The top edge's middle, and the face between the thumbnail and the left edge.
        return std::pair{picture.pixelColor(picture.width() / 2, 0),
                         picture.pixelColor(5, picture.height() / 2)};
    };
    const auto [edge, inside] = painted();
    VERIFY_NEAR(edge, border, 0);
    VERIFY_NEAR(inside, face, 0);

    // Selection belongs to the row and goes with it, while hover belongs to the pointer, which has
    // not moved: a hovered card keeps its violet border after the rebind.
    card.rebind(insert_row({}), context);
    QVERIFY(!card.is_selected());
    VERIFY_NEAR(painted().first, hovered ? QColor("#7a3cff") : QColor("#2d2d2d"), 0);
}

void TestVideoCard::hover_style()
{
    FixedCardContext context;
    context.poster = solid_image("poster_hover_style.png", Qt::darkCyan);
    VideoCard card(insert_row({}), context);
    // Two otherwise pointless text colours, one for each object name. Renaming a widget does not
    // restyle it by itself, so the palette following the name proves that the card has the sheet
    // applied again.
    card.setStyleSheet("QFrame#Card { color: #010203; } QFrame#CardSelected { color: #0a0b0c; }");
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.palette().color(card.foregroundRole()), QColor("#010203"));

    send_enter(&card);
    QVERIFY(card.hovered());
    // The hovered card takes this name without being selected; is_selected() is a separate state.
    QCOMPARE(card.objectName(), QStringLiteral("CardSelected"));
    QCOMPARE(card.palette().color(card.foregroundRole()), QColor("#0a0b0c"));
    QCOMPARE(card.shadow()->blurRadius(), 34.0);
    QCOMPARE(card.shadow()->offset(), QPointF(0, 12));
    QCOMPARE(card.shadow()->color(), QColor(122, 60, 255, 170));
    // Entering only arms the delay; the request comes when it runs out.
    QVERIFY(card.hover_delay_timer()->isActive());

    send_leave(&card);
    QVERIFY(!card.hovered());
    QCOMPARE(card.objectName(), QStringLiteral("Card"));
    QCOMPARE(card.palette().color(card.foregroundRole()), QColor("#010203"));
    QCOMPARE(card.shadow()->blurRadius(), 18.0);
    QCOMPARE(card.shadow()->offset(), QPointF(0, 6));
    QCOMPARE(card.shadow()->color(), QColor(0, 0, 0, 120));
    QVERIFY(!card.hover_delay_timer()->isActive());
    QVERIFY(!card.preview_timer()->isActive());
}

// A pointer that crosses a grid of cards must not start a frame grab on each of them. The event
// loop does not run between entering and leaving, so the delay cannot run out in between.
void TestVideoCard::quick_pass_starts_nothing()
{
    FixedCardContext context;
    context.poster = solid_image("poster_quick.png", Qt::darkYellow);
    VideoCard card(insert_row({}), context);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    send_enter(&card);
    send_leave(&card);
    // The delay timer is the only way to a request, and leaving stopped it; a late call
    // finds the pointer gone.
    QVERIFY(!card.hover_delay_timer()->isActive());
    card.start_hover_preview();
    // Still 0: the late call returned before it took a request number, and therefore before any
    // worker was started.
    QCOMPARE(card.preview_request_id(), 0);
    QVERIFY(!card.preview_loading());
    QVERIFY(thumb_notice(card).isEmpty());
    QTRY_VERIFY(pictures_settled());
    QCOMPARE(thumb_image(card), expected_thumb(card, context.poster, false));
}

// The whole path with a real video and the real timers: delay, request, worker, frames, slideshow,
// leave, and a second hover. The other hover tests cut this short by calling start_hover_preview()
// or apply_preview_frames() themselves.
void TestVideoCard::hover_slideshow_with_real_frames()
{
    FixedCardContext context;
    context.poster = solid_image("poster_slideshow.png", Qt::darkMagenta);
    context.progress = 0.3;
    const QString clip = fresh_clip("slideshow.mp4");
    VideoCard card(insert_row({{"path", clip}, {"duration", 5.0}}), context);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_VERIFY(pictures_settled());

    send_enter(&card);
    // Covers the 420 ms delay, which is left to run out by itself here.
    QTRY_COMPARE_WITH_TIMEOUT(thumb_notice(card), QStringLiteral("Preview..."), 5000);
    QVERIFY(card.preview_loading());
    QCOMPARE(card.preview_request_id(), 1);
    // While the frames load the poster stays, under the word, never a black box.
    QCOMPARE(thumb_image(card), expected_thumb(card, context.poster, false));

    QTRY_VERIFY_WITH_TIMEOUT(!card.preview_frames().isEmpty(), 60000);
    const QStringList frames = card.preview_frames();
    // At least two are needed for the change of frame checked further down.
    QVERIFY(frames.size() >= 2);
    for (const QString& frame : frames) {
        QVERIFY2(frame.startsWith(HOVER_PREVIEWS_DIR()), qPrintable(frame));
        QVERIFY(QImage(frame).width() > 0);
    }
    QVERIFY(!card.preview_loading());
    QVERIFY(card.preview_timer()->isActive());
    // The index counts the frames shown since the slideshow began and so points at the next one:
    // it is 1 while frame 0 is on the label.
    QCOMPARE(card.preview_index(), 1);
    QVERIFY(thumb_notice(card).isEmpty());
    const QImage first = expected_thumb(card, frames.at(0), true);
    // No waiting for decoders: the first frame must already be on the label when the frames are
    // accepted.
    QCOMPARE(thumb_image(card), first);
    // The frame carries the "PREVIEW" mark.
    QVERIFY(first != expected_thumb(card, frames.at(0), false));

    QTRY_COMPARE_WITH_TIMEOUT(card.preview_index(), 2, 5000);
    const QImage second = expected_thumb(card, frames.at(1), true);
    // Makes sure that the two frames differ, since otherwise the next comparison would pass even
    // if the picture had not changed.
    QVERIFY(second != first);
    QCOMPARE(thumb_image(card), second);

    // Cycling: after the last frame the first comes again.
    const int n = int(frames.size());
    // The index is not wrapped back to zero. With 4 frames it reaches 5 when frame 0 is shown for
    // the second time. At 620 ms a frame, the limit of 5 seconds each is generous.
    QTRY_COMPARE_WITH_TIMEOUT(card.preview_index(), n + 1, 5000 * n);
    QCOMPARE(thumb_image(card), first);

    send_leave(&card);
    QVERIFY(!card.preview_timer()->isActive());
    QTRY_VERIFY(pictures_settled());
    QCOMPARE(thumb_image(card), expected_thumb(card, context.poster, false));
    // The frames survive the pointer's leaving, which is what lets the next hover do without a
    // worker.
    QCOMPARE(card.preview_frames(), frames);

    // A second rest restarts the slideshow from the first frame without a new request.
    send_enter(&card);
    QTRY_VERIFY_WITH_TIMEOUT(card.preview_timer()->isActive(), 5000);
    // The request id is unchanged, so the frames came from the card itself, although the delay had
    // to run out again.
    QCOMPARE(card.preview_request_id(), 1);
    QVERIFY(!card.preview_loading());
    QCOMPARE(card.preview_index(), 1);
    QCOMPARE(thumb_image(card), first);
    send_leave(&card);
}

// An answer is taken only if it carries the newest request's number and the pointer is still on
// the card. The first half breaks the first condition, the second half breaks the other. Answers
// are fed in by hand to fix their order.
void TestVideoCard::stale_and_late_results_dropped()
{
    FixedCardContext context;
    context.poster = solid_image("poster_stale.png", Qt::darkRed);
    const QString frame = solid_image("stale_frame.png", Qt::yellow);
    // No such file: the builder answers at once with nothing.
    VideoCard card(insert_row({{"path", m_dir + "/gone/stale.mp4"}}), context);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    send_enter(&card);
    // Called directly, with the delay timer still running; a send_leave() stops it later.
    card.start_hover_preview();
    QCOMPARE(card.preview_request_id(), 1);
    // Leaving while loading and coming back starts a new request.
    send_leave(&card);
    QVERIFY(!card.preview_loading());
    send_enter(&card);
    card.start_hover_preview();
    QCOMPARE(card.preview_request_id(), 2);
    QCOMPARE(thumb_notice(card), QStringLiteral("Preview..."));

    // The event loop has not run since the first request, so the workers' own answers are still
    // waiting. This one carries the old number and must change nothing: no frames, no slideshow,
    // and the card still says that it is loading.
    card.apply_preview_frames(1, {frame});
    QVERIFY(card.preview_frames().isEmpty());
    QVERIFY(card.preview_loading());
    QCOMPARE(thumb_notice(card), QStringLiteral("Preview..."));
    QVERIFY(!card.preview_timer()->isActive());

    // Both real workers answer with nothing; only request 2's answer counts.
    QTRY_COMPARE_WITH_TIMEOUT(thumb_notice(card), QStringLiteral("Pas de preview"), 10000);
    drain_workers();
    QVERIFY(!card.preview_loading());

    // The newest request, answered after the pointer left: the poster, frames not kept.
    send_leave(&card);
    send_enter(&card);
    card.start_hover_preview();
    // An empty answer is not remembered as a result: a new hover asks again and takes the next
    // number.
    QCOMPARE(card.preview_request_id(), 3);
    send_leave(&card);
    // The number is the right one this time, so only the missing pointer can be the reason for
    // dropping the frames.
    card.apply_preview_frames(3, {frame});
    QVERIFY(card.preview_frames().isEmpty());
    QVERIFY(!card.preview_timer()->isActive());
    QTRY_VERIFY(pictures_settled());
    QCOMPARE(thumb_image(card), expected_thumb(card, context.poster, false));
}

void TestVideoCard::no_preview_then_poster()
{
    FixedCardContext context;
    context.poster = solid_image("poster_no_preview.png", Qt::darkBlue);
    // A file that exists but holds no video, unlike the missing paths used elsewhere, so the frame
    // builder has to open it and fail. That may take long, hence the two-minute limit below.
    const QString broken = m_dir + "/clips/broken.mp4";
    QDir().mkpath(m_dir + "/clips");
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    VideoCard card(insert_row({{"path", broken}, {"duration", QVariant::fromValue(nullptr)}}), context);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    send_enter(&card);
    QTRY_COMPARE_WITH_TIMEOUT(thumb_notice(card), QStringLiteral("Preview..."), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(thumb_notice(card), QStringLiteral("Pas de preview"), 120000);
    QVERIFY(!card.preview_loading());
    QVERIFY(card.preview_frames().isEmpty());
    QVERIFY(!card.preview_timer()->isActive());

    // The pointer has not left: the notice goes away by itself after its delay and the poster is
    // uncovered again.
    QTRY_VERIFY_WITH_TIMEOUT(thumb_notice(card).isEmpty(), 5000);
    QTRY_VERIFY(pictures_settled());
    QCOMPARE(thumb_image(card), expected_thumb(card, context.poster, false));
}

// Deleting a card must leave neither its worker nor its delayed repaint with a card to write to.
// There is little to compare at the end; the test passes if the late deliveries find no card and
// do no harm.
void TestVideoCard::destroyed_card_drops_results()
{
    FixedCardContext context;
    context.poster = solid_image("poster_destroyed.png", Qt::gray);

    // A worker still grabbing frames when its card goes away.
    auto* card =
        new VideoCard(insert_row({{"path", fresh_clip("destroyed.mp4")}, {"duration", 5.0}}), context);
    card->move(300, 200);
    card->show();
    QVERIFY(QTest::qWaitForWindowExposed(card));
    send_enter(card);
    card->start_hover_preview();
    QVERIFY(card->preview_loading());
    delete card;
    // Without this the test could pass for the wrong reason, with a worker that had finished
    // before the card was deleted.
    QVERIFY(worker_pool()->activeThreadCount() > 0);
    drain_workers();

    // A "Pas de preview" repaint pending when its card goes away.
    QPointer<VideoCard> second =
        new VideoCard(insert_row({{"path", m_dir + "/gone/destroyed.mp4"}}), context);
    send_enter(second);
    second->start_hover_preview();
    // Answers the current request with an empty list, which puts up the notice and starts the
    // delayed repaint at once, without depending on the real worker.
    second->apply_preview_frames(second->preview_request_id(), {});
    QCOMPARE(thumb_notice(*second), QStringLiteral("Pas de preview"));
    delete second;
    QVERIFY(second.isNull());

    // Outlive the repaint's 900 ms, and deliver what the workers queued.
    QTimer later;
    later.setSingleShot(true);
    // wait() runs the event loop, so the repaint's time passes under real conditions and anything
    // still tied to the deleted card would fire here.
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(1200);
    QVERIFY(fired.wait(5000));
    drain_workers();
}

// The kept shadow depends on the card's size and on its look, so the rows vary the width, the
// height and the hover.
void TestVideoCard::kept_shadow_looks_like_the_toolkits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("hovered");

    QTest::newRow("grid card at rest") << 300 << 380 << false;
    QTest::newRow("grid card under the pointer") << 300 << 380 << true;
    QTest::newRow("narrow home-row card") << 260 << 380 << false;
    QTest::newRow("taller card, under the pointer") << 300 << 420 << true;
}

// The shadow blurred once and kept looks like the toolkit's shadow blurred at every paint,
// for each size and look, on the first card of a size and on the next.
void TestVideoCard::kept_shadow_looks_like_the_toolkits()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, hovered);

    FixedCardContext context;
    context.poster = solid_image(QStringLiteral("poster_shadow.png"), QColor(30, 140, 200));
    const VideoRow row = insert_row({{"title", "Ombre"}, {"duration", 600.0}});
    const QSize size(width, height);

    // Renders a new card on a new host every time; both are gone when it returns. A shadow that
    // serves the second card must therefore be kept outside the cards.
    const auto picture_with = [&](bool kept) {
        CardHost host(size);
        auto* card = new VideoCard(row, context);
        host.hold(card, size);
        if (hovered) {
            send_enter(card);
        }
        QGraphicsDropShadowEffect* shadow = card->shadow();
        // QVERIFY returns without a value, which this lambda cannot do since it returns a picture;
        // the inner one takes the return instead. A failure is recorded, but the rest still runs.
        [&] { QVERIFY(qobject_cast<CardShadow*>(shadow)); }();
        if (!kept) {
            // The toolkit's own effect, with the same values.
            auto* toolkit = new QGraphicsDropShadowEffect;
            // The values are copied before the exchange: setGraphicsEffect() deletes the card's
            // former effect, so `shadow` must not be used after it. The card owns the new effect
            // from then on.
            toolkit->setBlurRadius(shadow->blurRadius());
            toolkit->setOffset(shadow->offset());
            toolkit->setColor(shadow->color());
            card->setGraphicsEffect(toolkit);
        }
        const QImage picture = host.picture();
        card->hover_delay_timer()->stop();
        return picture;
    };

    // The order matters: the reference first, then the card that may have to blur its shadow, then
    // one that finds it kept.
    const QImage toolkit = picture_with(false);
    const QImage first = picture_with(true);
    const QImage second = picture_with(true);

    // The shadow is there: under the card's bottom edge, darker than the page at rest and
    // violet under the pointer.
    const QPoint below(CardHost::MARGIN + width / 2, CardHost::MARGIN + height + 6);
    const QColor page(0x0f, 0x0f, 0x10);
    const QColor shade = first.pixelColor(below);
    // Comparing the pictures alone would also pass if both had no shadow, so its presence is
    // checked separately: a blue tint under the pointer, something darker than the page at rest.
    if (hovered) {
        QVERIFY2(shade.blue() > page.blue() + 20 && shade.blue() > shade.green() + 20,
                 qPrintable(describe(shade)));
    } else {
        QVERIFY2(shade.lightness() < page.lightness(), qPrintable(describe(shade)));
    }
    // Within one level of 255 of the toolkit's picture, from the picture just blurred and from
    // the kept one (the card is then painted straight onto the window instead of through a
    // picture of its own, which rounds the edge pixels of its rounded corners differently).
    QVERIFY2(test::largest_channel_difference(first, toolkit, true) <= 1,
             qPrintable(QString::number(test::largest_channel_difference(first, toolkit, true))));
    QVERIFY2(test::largest_channel_difference(second, toolkit, true) <= 1,
             qPrintable(QString::number(test::largest_channel_difference(second, toolkit, true))));
}

void TestVideoCard::press_selects_double_click_plays()
{
    FixedCardContext context;
    VideoCard card(insert_row({{"path", m_dir + "/gone/press.mp4"}}), context);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // Both signals write into one list, so the comparisons check their order as well as their
    // number.
    QStringList order;
    connect(&card, &VideoCard::select_requested, this,
            [&order](qint64 id) { order << QStringLiteral("select %1").arg(id); });
    connect(&card, &VideoCard::play_requested, this,
            [&order](qint64 id) { order << QStringLiteral("play %1").arg(id); });
    const QString id = QString::number(card.video_id());

    // On the thumbnail and on the title: labels pass the press on to the card.
    QTest::mouseClick(card.thumb(), Qt::LeftButton);
    QCOMPARE(order, QStringList{"select " + id});
    order.clear();
    // Below the thumbnail, whose 150 rows start after the 10-pixel top margin and so end near row
    // 160.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(card.width() / 2, 185));
    QCOMPARE(order, QStringList{"select " + id});
    order.clear();

    // A double-click as the toolkit delivers it to widgets: press and release, then the
    // double-click in place of the second press. Selected first, then played, once each.
    QTest::mouseClick(card.thumb(), Qt::LeftButton);
    QTest::mouseDClick(card.thumb(), Qt::LeftButton);
    // The whole list is compared: a second "select" from the double-click would fail here.
    QCOMPARE(order, (QStringList{"select " + id, "play " + id}));
}

// Protecting and unprotecting share one signal; the button's text is what differs. The plain video
// lasts 600 seconds and the short one 30, as only a duration under a minute brings the Shorts
// button.
void TestVideoCard::buttons_data()
{
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("signal");

    const QVariantMap plain{{"duration", 600.0}};
    const QVariantMap short_video{{"duration", 30.0}};
    const QVariantMap protected_video{{"protected", 1}};
    QTest::newRow("play") << plain << "Lire"
                          << "play";
    QTest::newRow("external") << plain << "↗"
                              << "external";
    QTest::newRow("favourite") << plain << "♥"
                               << "favorite";
    QTest::newRow("watched") << plain << "✓"
                             << "watched";
    QTest::newRow("protect") << plain << "🔒"
                             << "protect";
    QTest::newRow("unprotect") << protected_video << "🔓"
                               << "protect";
    QTest::newRow("shorts") << short_video << "⚡ Short"
                            << "shorts";
}

void TestVideoCard::buttons()
{
    QFETCH(QVariantMap, columns);
    QFETCH(QString, button);
    QFETCH(QString, signal);

    // The button's text makes the path different for each case, as the rows of all the cases stay
    // in the same library.
    columns.insert("path", m_dir + "/gone/buttons_" + button + ".mp4");
    FixedCardContext context;
    VideoCard card(insert_row(columns), context);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    QStringList emitted;
    // Connects one signal to the common list. The list is captured by reference, but the name by
    // value, since the parameter is gone by the time the signal fires.
    auto record = [this, &card, &emitted](void (VideoCard::*sig)(qint64), const QString& name) {
        connect(&card, sig, this,
                [&emitted, name](qint64 id) { emitted << name + " " + QString::number(id); });
    };
    // All the card's request signals used in these tests are recorded, not just the expected one,
    // so a press that sets off something else as well is noticed.
    record(&VideoCard::select_requested, "select");
    record(&VideoCard::play_requested, "play");
    record(&VideoCard::shorts_requested, "shorts");
    record(&VideoCard::external_requested, "external");
    record(&VideoCard::favorite_requested, "favorite");
    record(&VideoCard::watched_requested, "watched");
    record(&VideoCard::protect_requested, "protect");

    QPushButton* target = find_button(card, button);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    // The button takes the press: no selection.
    QCOMPARE(emitted, QStringList{signal + " " + QString::number(card.video_id())});
}

// Decoded posters are kept between paints; a file replaced under the same name, with
// another size or another modification time, is read again.
void TestVideoCard::replaced_poster_is_painted_afresh()
{
    const QString path = m_dir + QStringLiteral("/replaced.png");
    // Row 60 lies above the darkened band, so the poster's colour comes through unchanged.
    const auto paint_centre = [&path] {
        return paint_card_thumbnail(path, false, QString(), 0.0, QString())
            .pixelColor(CARD_THUMB_WIDTH / 2, 60);
    };
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
    VERIFY_NEAR(paint_centre(), QColor(Qt::red), 3);
    // The same paint again, this time with a decoded picture already there to be reused; the
    // colour must not change.
    VERIFY_NEAR(paint_centre(), QColor(Qt::red), 3);

    // Another size under the same name, which changes what the file looks like from outside even
    // if its time did not.
    image = QImage(800, 450, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
    VERIFY_NEAR(paint_centre(), QColor(Qt::blue), 3);

    // Same dimensions and, for a flat colour, very likely the same byte count: the time tells.
    image.fill(Qt::green);
    QVERIFY(image.save(path));
    QFile file(path);
    // ReadWrite opens the file without emptying it, so the picture just saved stays whole while
    // its time is set.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Two minutes ahead, so that the time differs even where the file system records it coarsely;
    // two saves in quick succession might otherwise carry the same one.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime));
    file.close();
    VERIFY_NEAR(paint_centre(), QColor(Qt::green), 3);
}

// A card given to another row shows the bare canvas at once, never the old row's picture, and
// drops the answer for a row it no longer shows.
void TestVideoCard::recycled_card_never_shows_the_previous_picture()
{
    const QColor red(220, 30, 30);
    const QColor blue(30, 30, 220);
    const QColor green(30, 200, 30);
    FixedCardContext first;
    first.poster = solid_image(QStringLiteral("recycled_red.png"), red);
    VideoCard card(insert_row({{"path", m_dir + "/gone/recycled_1.mp4"}}), first);
    card.setFixedWidth(300);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Looks the picture up on each call, as QTRY_VERIFY evaluates it again and again until the
    // worker's answer has arrived.
    const auto centre = [&card] {
        const QImage shown = thumb_image(card);
        return shown.pixelColor(shown.width() / 2, 40);
    };
    QTRY_VERIFY(near(centre(), red, 3));

    FixedCardContext second;
    second.poster = solid_image(QStringLiteral("recycled_blue.png"), blue);
    // Nothing runs the event loop between this call and the next check, so the check sees what
    // rebind() itself put on the label.
    card.rebind(insert_row({{"path", m_dir + "/gone/recycled_2.mp4"}}), second);
    VERIFY_NEAR(centre(), QColor(0x11, 0x11, 0x11), 1);

    // Given a third row before the second row's picture came: that picture is dropped.
    FixedCardContext third;
    third.poster = solid_image(QStringLiteral("recycled_green.png"), green);
    // Installed before the event loop runs again, so the answer for the blue poster, asked for by
    // the rebind above, cannot slip by unseen.
    QSignalSpy ready(&CardPictures::shared(), &CardPictures::picture_ready);
    card.rebind(insert_row({{"path", m_dir + "/gone/recycled_3.mp4"}}), third);
    VERIFY_NEAR(centre(), QColor(0x11, 0x11, 0x11), 1);
    // Searches all the answers so far, because the blue and the green poster may be decoded in
    // either order.
    const auto blue_handed_out = [&ready] {
        for (const QList<QVariant>& answer : std::as_const(ready)) {
            if (answer.at(0).toString().contains(QStringLiteral("recycled_blue.png"))) {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY(blue_handed_out());
    // Reached only after the blue picture was really handed out, which makes its absence mean
    // something. The label may be bare or already green by now; the wide tolerance of 40 excludes
    // anything near blue.
    QVERIFY2(!near(centre(), blue, 40), qPrintable(describe(centre())));
    QTRY_VERIFY(near(centre(), green, 3));
    QCOMPARE(thumb_image(card), expected_thumb(card, third.poster, false));
}

// A poster file that is there but cannot be decoded: the "NO PREVIEW" placeholder, once the
// worker has tried.
void TestVideoCard::decode_failure_shows_the_placeholder()
{
    const QString broken = m_dir + QStringLiteral("/broken_poster.jpg");
    {
        // The block closes the file before the card asks for it, so the decoder finds all the
        // bytes.
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xff\xd8 not really a picture") + QByteArray(2048, 'z'));
    }
    FixedCardContext context;
    context.poster = broken;
    VideoCard card(insert_row({{"path", m_dir + "/gone/broken_poster.mp4"}}), context);
    card.setFixedWidth(300);
    card.move(300, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_VERIFY(pictures_settled());

    const QImage shown = thumb_image(card);
    const QSize size(card.thumb()->width(), 150);
    // The expected picture is the placeholder treated as a poster: scaled until it covers the
    // label, then composed with the card's own texts and strip.
    QCOMPARE(shown, compose_card_thumbnail(
                        paint_card_placeholder().scaled(size, Qt::KeepAspectRatioByExpanding,
                                                        Qt::SmoothTransformation),
                        false, card.duration_text(), card.progress_ratio(), card.score_text(), size)
                        .convertToFormat(QImage::Format_ARGB32));
    // Not the bare canvas of a picture on its way: the placeholder's violet words are there.
    QVERIFY(shown != compose_card_thumbnail(QImage(), false, card.duration_text(), card.progress_ratio(),
                                            card.score_text(), size)
                         .convertToFormat(QImage::Format_ARGB32));
}

// Pictures kept for the cards never weigh more than the bound; the least recently used go.
void TestVideoCard::kept_pictures_stay_within_their_bound()
{
    // The same store the cards use, which may still hold pictures from earlier tests; they count
    // towards the bound too.
    CardPictures& pictures = CardPictures::shared();
    const QString path = solid_image(QStringLiteral("bound.png"), Qt::magenta, QSize(1920, 1080));
    QSignalSpy ready(&pictures, &CardPictures::picture_ready);
    // About 5.8 MB each: ten of them are more than the bound.
    const auto size_of = [](int i) { return QSize(1600 + i, 900); };
    // At 4 bytes a pixel, 10 * 1600 * 900 * 4 is 57,600,000 bytes. Should the bound ever be raised
    // past that, this line fails instead of letting the test pass with nothing thrown out.
    QVERIFY(10 * qint64(size_of(0).width()) * size_of(0).height() * 4 > CardPictures::LIMIT_BYTES);
    for (int i = 0; i < 10; ++i) {
        QString key;
        // The first request returns a null image, starts a decode and hands back the key under
        // which the answer will be announced.
        QVERIFY(pictures.cover(path, size_of(i), &key).isNull());
        // Waiting for each picture before asking for the next one fixes the order of use, and with
        // it which picture is the oldest.
        QTRY_VERIFY(!ready.isEmpty() && ready.last().at(0).toString() == key);
        const QImage cover = qvariant_cast<QImage>(ready.last().at(1));
        // Scaled to cover the size, aspect kept.
        QVERIFY(cover.width() >= size_of(i).width() && cover.height() >= size_of(i).height());
        // One side must match exactly, so the picture is no larger than covering requires: 1920 x
        // 1080 scaled for 1609 x 900 keeps the width of 1609 and gets about 905 rows.
        QVERIFY(cover.width() == size_of(i).width() || cover.height() == size_of(i).height());
        VERIFY_NEAR(cover.pixelColor(800, 450), QColor(Qt::magenta), 2);
        // Checked after every picture and not just at the end, as the bound must hold at all
        // times, also while older pictures are being replaced.
        QVERIFY2(pictures.kept_bytes() <= CardPictures::LIMIT_BYTES,
                 qPrintable(QString::number(pictures.kept_bytes())));
    }
    // The newest is kept; the oldest went and is decoded again when asked for.
    QVERIFY(!pictures.cover(path, size_of(9)).isNull());
    // The null answer proves that the picture was thrown out, and the same call starts its decode
    // again, which the next two lines wait for and confirm.
    QVERIFY(pictures.cover(path, size_of(0)).isNull());
    QTRY_VERIFY(pictures_settled());
    QVERIFY(!pictures.cover(path, size_of(0)).isNull());
    QVERIFY(pictures.kept_bytes() <= CardPictures::LIMIT_BYTES);
}

// Supplies main() with an application object, which must exist before initTestCase() sets the
// style sheet and before any widget is made.
QTEST_MAIN(TestVideoCard)
#include "tst_video_card.moc"
