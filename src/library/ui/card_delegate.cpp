// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/card_delegate.h"

#include <algorithm>

#include <QApplication>
#include <QCache>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "library/ui/card_context.h"
#include "library/ui/card_image_cache.h"
#include "library/ui/card_list_model.h"
#include "library/ui/card_shadow.h"
#include "library/ui/video_card.h"

namespace orvela {

namespace {

// In kilobytes: a few screenfuls of cards.
constexpr qsizetype kKeptCardsKb = 40 * 1024;

// The hidden card every delegate draws with, under a see-through frame that leaves room for
// its shadow. Shown without a screen, so that it is laid out and resized like a card in view.
struct Stamp {
    QWidget root;
    // Null until the first bound_to. A child of root, replaced when the style sheet changes, so a
    // reference from bound_to must not be held across another call to it.
    VideoCard* card = nullptr;
    // Filled before the card is created or rebound, since both calls are handed it.
    KeptCardAnswers answers;
    // The application style sheet the present card was created under.
    QString sheet;

    Stamp()
    {
        root.setAttribute(Qt::WA_DontShowOnScreen);
        // Never a window the user closes: the program ends with its last real window.
        root.setAttribute(Qt::WA_QuitOnClose, false);
        root.setAttribute(Qt::WA_TranslucentBackground);
        root.setAttribute(Qt::WA_NoSystemBackground);
    }

    // Returns the one shared card showing the given row. Whatever an earlier caller bound is
    // replaced, so each use has to bind its own row first.
    VideoCard& bound_to(const VideoRow& row, const CardListModel::LookUps& look_ups, bool selected)
    {
        // A new application look styles a new card.
        const QString current = qApp ? qApp->styleSheet() : QString();
        if (!card || current != sheet) {
            delete card;
            sheet = current;
            answers = KeptCardAnswers{};
            answers.answers = look_ups;
            answers.selected = selected;
            card = new VideoCard(row, answers, &root);
            root.show();
            return *card;
        }
        answers.answers = look_ups;
        answers.selected = selected;
        card->rebind(row, answers);
        return *card;
    }
};

Stamp& stamp()
{
    // Never deleted, so its widgets are not torn down during static destruction, when the
    // application object may already be gone. The first call needs a running QApplication, as it
    // creates widgets.
    static Stamp* shared = new Stamp;
    return *shared;
}

// Finished pictures, shared by all delegates under the text from key_for. The cost limit is in
// kilobytes, and the least recently used pictures are dropped when it is exceeded.
QCache<QString, QPixmap>& kept_cards()
{
    static QCache<QString, QPixmap> cache(kKeptCardsKb);
    return cache;
}

VideoRow measuring_row(bool short_video)
{
    static const auto names = std::make_shared<const QStringList>(QStringList{
        QStringLiteral("id"), QStringLiteral("path"), QStringLiteral("title"), QStringLiteral("year"),
        QStringLiteral("media_type"), QStringLiteral("season"), QStringLiteral("episode"),
        QStringLiteral("folder"), QStringLiteral("duration"), QStringLiteral("favorite"),
        QStringLiteral("watched"), QStringLiteral("protected"), QStringLiteral("play_count")});
    // Every mark on, and texts long enough to use all their lines.
    const QString words = QStringLiteral("Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg");
    // The values stand in the order of the names above, so a column added to one list needs its
    // place in the other. 12 seconds stands for a short video, 5400 (an hour and a half) for a
    // long one.
    return VideoRow(names, {QVariant(qint64(0)), QStringLiteral("/x.mkv"), words, QStringLiteral("2024"),
                            QStringLiteral("Série"), 1, 1, words, short_video ? 12.0 : 5400.0, 1, 1, 1, 9});
}

struct CardMeasures {
    // Index 0 is the height without the short button, index 1 with it; -1 means not measured yet.
    int height[2] = {-1, -1};
    int width = -1;
};

// Measures on demand and remembers the result until the style sheet changes. Only the call with
// false fills in the width; after a call with true alone it is still -1, which is why
// card_width_hint asks with false.
CardMeasures& card_measures(bool with_short_button)
{
    // Measured again when the application's look changes.
    static QString measured_sheet;
    static CardMeasures measures;
    const QString sheet = qApp ? qApp->styleSheet() : QString();
    if (sheet != measured_sheet) {
        measured_sheet = sheet;
        measures = CardMeasures{};
    }
    int& height = measures.height[with_short_button ? 1 : 0];
    if (height < 0) {
        CardListModel::LookUps look_ups;
        look_ups.duration = QStringLiteral("1:23:45");
        look_ups.progress = 0.5;
        look_ups.score = QStringLiteral("99");
        // This borrows the card that also draws the pictures. It is left bound to the measuring
        // row, which does no harm because card_picture binds its own row before drawing.
        VideoCard& card = stamp().bound_to(measuring_row(with_short_button), look_ups, false);
        card.resize(VideoCard::MIN_WIDTH, 400);
        card.ensurePolished();
        // The larger of the two hints, so that the height never falls below the card's minimum.
        height = std::max(card.sizeHint().height(), card.minimumSizeHint().height());
        if (!with_short_button) {
            measures.width = card.sizeHint().width();
        }
    }
    return measures;
}

} // namespace

CardDelegate::CardDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // A picture composed while its image was pending is not kept, so a repaint after this signal
    // composes the card anew.
    connect(&CardPictures::shared(), &CardPictures::picture_ready, this, &CardDelegate::pictures_arrived);
}

CardDelegate::~CardDelegate() = default;

int CardDelegate::card_height(bool with_short_button)
{
    return card_measures(with_short_button).height[with_short_button ? 1 : 0];
}

int CardDelegate::card_width_hint()
{
    return card_measures(false).width;
}

void CardDelegate::set_card_width_range(int narrowest, int widest)
{
    // narrowest must not exceed widest: card_rect hands both to std::clamp, which is undefined
    // otherwise.
    m_narrowest = narrowest;
    m_widest = widest;
}

void CardDelegate::set_gaps(int across, int down)
{
    m_gap_across = across;
    m_gap_down = down;
}

QRect CardDelegate::card_rect(const QRect& cell) const
{
    const int room = cell.width() - m_gap_across;
    // With a cell 200 wide, a gap of 12 and a range of 150 to 180, the room is 188, the width 180
    // and the card starts 4 pixels in. If the room is below the narrowest width, the card keeps
    // that width, starts at the cell's left edge and reaches past the room.
    const int width = std::clamp(room, m_narrowest, m_widest);
    return {cell.left() + std::max(0, (room - width) / 2), cell.top(), width, cell.height() - m_gap_down};
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return m_cell;
}

// Builds the cache key from the size, the state, the looked-up answers and every column of the
// row. The index must belong directly to a CardListModel; through a proxy model the cast would
// give null.
QString CardDelegate::key_for(const QModelIndex& index, const QSize& size, bool hovered, bool focused) const
{
    // Everything the card shows of its row: a row that changed is composed again.
    const auto* model = qobject_cast<const CardListModel*>(index.model());
    const VideoRow& row = model->row_at(index.row());
    const CardListModel::LookUps& look_ups = model->look_ups(index.row());
    QStringList parts{QString::number(row.id()),
                      QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                      QString::number(int(hovered) | int(focused) << 1 |
                                      int(index.data(CardListModel::SelectedRole).toBool()) << 2),
                      look_ups.poster,
                      look_ups.duration,
                      QString::number(look_ups.progress),
                      look_ups.score};
    for (const QString& column : row.names()) {
        parts << row.value(column).toString();
    }
    return parts.join(QChar(0x1f));
}

// Composes a card in steps: bind the shared card, lay it out at the wanted size, render its face,
// blur a shadow from that face, then put the face over the shadow. The result is larger than size
// by SHADOW_MARGINS on each side. pending may be null; otherwise it tells whether the card still
// waits for its picture.
QPixmap CardDelegate::card_picture(const QModelIndex& index, const QSize& size, bool hovered, bool focused,
                                   bool* pending) const
{
    const auto* model = qobject_cast<const CardListModel*>(index.model());
    Stamp& shared = stamp();
    VideoCard& card = shared.bound_to(model->row_at(index.row()), model->look_ups(index.row()),
                                      index.data(CardListModel::SelectedRole).toBool());
    card.set_focused(focused);
    card.show_hover_look(hovered);
    const QSize whole = size.grownBy(SHADOW_MARGINS);
    shared.root.resize(whole);
    card.setGeometry(QRect(QPoint(SHADOW_MARGINS.left(), SHADOW_MARGINS.top()), size));
    if (QLayout* layout = card.layout()) {
        // Applies the layout now; it would otherwise wait for an event, and the face would be
        // rendered with the previous geometry.
        layout->activate();
    }
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The face alone, then its shadow under it as the card's own effect draws it.
    auto* effect = static_cast<QGraphicsDropShadowEffect*>(card.graphicsEffect());
    // Off while the face is rendered, otherwise the shadow would be painted into it and then added
    // a second time.
    effect->setEnabled(false);
    // Sized in device pixels: a card of 200 by 300 at a ratio of 2 takes 400 by 600. Setting the
    // ratio afterwards keeps the drawing in logical coordinates.
    QPixmap face(size * ratio);
    face.setDevicePixelRatio(ratio);
    face.fill(Qt::transparent);
    card.render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
    effect->setEnabled(true);

    const QRectF face_rect(QPointF(0, 0), QSizeF(size));
    // The face's rectangle grown by the reach of the shadow, so its top left is usually negative.
    // With (-10, -6), the face is drawn at (10, 6) in the padded pixmap, and the shadow goes back
    // by the same amount when the picture is put together.
    const QRect bounds = effect->boundingRectFor(face_rect).toAlignedRect();
    QPixmap padded(bounds.size() * ratio);
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    QPainter pad(&padded);
    pad.drawPixmap(-bounds.topLeft(), face);
    pad.end();
    const QImage shadow = blur_card_shadow(padded, effect->blurRadius(), effect->offset(), effect->color());

    QPixmap picture(whole * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QPoint at(SHADOW_MARGINS.left(), SHADOW_MARGINS.top());
    painter.drawImage(at + bounds.topLeft(), shadow);
    painter.drawPixmap(at, face);
    painter.end();
    if (pending) {
        *pending = card.picture_pending();
    }
    // The card is shared, so the hover and focus looks are taken off again before the next user
    // gets it.
    card.show_hover_look(false);
    card.set_focused(false);
    return picture;
}

// Composes a card ahead of painting. False means its picture is still pending and nothing was
// kept, so the caller can try again later; true means it was composed or already there.
bool CardDelegate::prepare(const QModelIndex& index, const QSize& size, bool focused) const
{
    const QString key = key_for(index, size, false, focused);
    if (kept_cards().contains(key)) {
        return true;
    }
    bool pending = false;
    const QPixmap picture = card_picture(index, size, false, focused, &pending);
    if (pending) {
        return false;
    }
    // Four bytes per device pixel: 400 by 600 comes to 937 KB, so about 43 such cards fit. At
    // least 1, so that a tiny picture still counts against the limit.
    const qsizetype kb = std::max<qsizetype>(1, qsizetype(picture.width()) * picture.height() * 4 / 1024);
    kept_cards().insert(key, new QPixmap(picture), kb);
    return true;
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    if (index.row() == m_covered_row) {
        return;
    }
    const QRect card = card_rect(option.rect);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    const QString key = key_for(index, card.size(), false, focused);
    // The cache owns this pixmap and may delete it on a later insert, so the pointer is used only
    // within this call, and nothing is inserted while it is in use.
    const QPixmap* kept = kept_cards().object(key);
    QPixmap fresh;
    if (!kept) {
        bool pending = false;
        fresh = card_picture(index, card.size(), false, focused, &pending);
        // A card with a pending picture is still drawn, but not kept, so the next paint composes
        // it again.
        if (!pending) {
            const qsizetype kb = std::max<qsizetype>(1, qsizetype(fresh.width()) * fresh.height() * 4 / 1024);
            kept_cards().insert(key, new QPixmap(fresh), kb);
        }
        // Points at the local copy rather than the inserted one, which the cache may drop at once.
        kept = &fresh;
    }
    painter->save();
    if (m_clipped_to_line) {
        const int cell_width = option.rect.width();
        // Works back to the left edge of row 0, assuming one horizontal line of equally wide
        // cells. With cells 200 wide, row 3 at 600 gives 0; ten rows and a gap of 12 then clip to
        // a width of 1988. Shadows may spill onto neighbouring cells but not past the ends of the
        // line.
        const int first_left = option.rect.left() - index.row() * cell_width;
        const int count = index.model()->rowCount(index.parent());
        painter->setClipRect(QRect(first_left, option.rect.top(), count * cell_width - m_gap_across,
                                   option.rect.height() - m_gap_down),
                             Qt::IntersectClip);
    }
    // Moved up and left by the margins, so that the face, not the shadow's edge, lands on the
    // card's rectangle.
    painter->drawPixmap(card.topLeft() - QPoint(SHADOW_MARGINS.left(), SHADOW_MARGINS.top()), *kept);
    painter->restore();
}

} // namespace orvela
