#include "library/ui/card_page.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QResizeEvent>
#include <QTimer>

#include "library/ui/card_context.h"
#include "library/ui/video_card.h"
#include "library/video_presentation.h"

namespace orvela {

namespace {

// Cards are made for this many screenfuls above and below the one in view, so a scroll by
// the wheel or the bar finds them ready.
constexpr int kScreensAhead = 1;
// What making the cards ahead of the view may take of one turn of the event loop.
constexpr int kAheadBudgetMs = 6;

// Answers for the cards that are only measured: a duration and a score like real ones.
class MeasuringContext : public CardContext {
public:
    QString ensure_row_poster_path(const VideoRow&) override { return {}; }
    QString duration_label_for_row(const VideoRow&) override { return QStringLiteral("1:23:45"); }
    double progress_ratio_for_row(const VideoRow&) override { return 0.5; }
    QString orvela_score_label_for_row(const VideoRow&) override { return QStringLiteral("99"); }
};

VideoRow measuring_row(bool short_video)
{
    static const auto names = std::make_shared<const QStringList>(QStringList{
        QStringLiteral("id"), QStringLiteral("path"), QStringLiteral("title"), QStringLiteral("year"),
        QStringLiteral("media_type"), QStringLiteral("season"), QStringLiteral("episode"),
        QStringLiteral("folder"), QStringLiteral("duration"), QStringLiteral("favorite"),
        QStringLiteral("watched"), QStringLiteral("protected"), QStringLiteral("play_count")});
    // Every mark on, and texts long enough to use all their lines.
    const QString words = QStringLiteral("Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg Wg");
    return VideoRow(names, {QVariant(qint64(0)), QStringLiteral("/x.mkv"), words, QStringLiteral("2024"),
                            QStringLiteral("Série"), 1, 1, words, short_video ? 12.0 : 5400.0, 1, 1, 1, 9});
}

} // namespace

CardPage::CardPage(CardMaker maker, CardBinder binder, QWidget* parent)
    : QWidget(parent), m_maker(std::move(maker)), m_binder(std::move(binder))
{
    setObjectName(QStringLiteral("CardPage"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_ahead_timer = new QTimer(this);
    m_ahead_timer->setSingleShot(true);
    m_ahead_timer->setInterval(0);
    connect(m_ahead_timer, &QTimer::timeout, this, &CardPage::show_cards_ahead);
}

namespace {

struct CardMeasures {
    int height[2] = {-1, -1};
    int width = -1;
};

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
        MeasuringContext context;
        VideoCard card(measuring_row(with_short_button), context);
        card.resize(VideoCard::MIN_WIDTH, 400);
        card.ensurePolished();
        height = std::max(card.sizeHint().height(), card.minimumSizeHint().height());
        if (!with_short_button) {
            measures.width = card.sizeHint().width();
        }
    }
    return measures;
}

} // namespace

int CardPage::card_height(bool with_short_button)
{
    return card_measures(with_short_button).height[with_short_button ? 1 : 0];
}

int CardPage::card_width_hint()
{
    return card_measures(false).width;
}

QList<VideoCard*> CardPage::take_all()
{
    QList<VideoCard*> cards = this->cards();
    m_cards.clear();
    m_ahead_timer->stop();
    for (VideoCard* spare : std::as_const(m_spares)) {
        spare->deleteLater();
    }
    m_spares.clear();
    m_rows.clear();
    m_row_tops = {0};
    for (VideoCard* card : std::as_const(cards)) {
        card->hide();
    }
    updateGeometry();
    return cards;
}

void CardPage::set_rows(const QList<VideoRow>& rows, int columns)
{
    Q_ASSERT(m_cards.isEmpty());
    m_rows = rows;
    m_columns = std::max(1, columns);
    // Row tops from the rows alone: a page row with a short is as tall as a short's card.
    const int plain = card_height(false);
    const int with_short = card_height(true);
    m_row_tops.clear();
    int top = 0;
    for (int first = 0; first < m_rows.size(); first += m_columns) {
        m_row_tops << top;
        bool has_short = false;
        for (int i = first; i < std::min<int>(first + m_columns, int(m_rows.size())); ++i) {
            has_short = has_short || is_short_video(m_rows.at(i));
        }
        top += (has_short ? with_short : plain) + SPACING;
    }
    m_row_tops << std::max(0, top - SPACING);
    updateGeometry();
}

int CardPage::page_row_count() const
{
    return int(m_row_tops.size()) - 1;
}

int CardPage::row_top(int page_row) const
{
    return m_row_tops.value(page_row);
}

int CardPage::row_height(int page_row) const
{
    if (page_row < 0 || page_row >= page_row_count()) {
        return 0;
    }
    const int next = page_row + 1 < page_row_count() ? row_top(page_row + 1) - SPACING : m_row_tops.last();
    return next - row_top(page_row);
}

std::pair<int, int> CardPage::rows_between(int top, int bottom) const
{
    const int count = page_row_count();
    if (count <= 0) {
        return {0, -1};
    }
    // The last row starting at or above top, then the last starting above bottom.
    const auto tops_end = m_row_tops.cbegin() + count;
    int first = int(std::upper_bound(m_row_tops.cbegin(), tops_end, top) - m_row_tops.cbegin()) - 1;
    int last = int(std::lower_bound(m_row_tops.cbegin(), tops_end, bottom) - m_row_tops.cbegin()) - 1;
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, first, count - 1);
    return {first, last};
}

QRect CardPage::card_rect(int index, int width) const
{
    const int page_row = index / m_columns;
    const int column = index % m_columns;
    // Equal columns; a card at most its widest, centred in its column.
    const int column_width = std::max(1, (width - (m_columns - 1) * SPACING) / m_columns);
    const int card_width = std::clamp(column_width, VideoCard::MIN_WIDTH, VideoCard::MAX_WIDTH);
    const int x = column * (column_width + SPACING) + std::max(0, (column_width - card_width) / 2);
    return {x, row_top(page_row), card_width, row_height(page_row)};
}

QList<VideoCard*> CardPage::cards() const
{
    QList<int> indexes = m_cards.keys();
    std::sort(indexes.begin(), indexes.end());
    QList<VideoCard*> ordered;
    for (int index : std::as_const(indexes)) {
        ordered << m_cards.value(index);
    }
    return ordered;
}

void CardPage::place(VideoCard* card, int index, int width)
{
    const QRect rect = card_rect(index, width);
    card->setGeometry(rect);
    if (isVisible()) {
        card->show();
    }
}

void CardPage::show_region(const QRect& visible, int width)
{
    if (m_rows.isEmpty()) {
        return;
    }
    m_visible = visible;
    m_width = width;
    const auto [first, last] = ahead_range();
    // Cards out of the range wait, hidden, for the rows that enter it; the others stay, at
    // their place for this width.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            m_spares << it.value();
            it = m_cards.erase(it);
        } else {
            place(it.value(), it.key(), width);
            ++it;
        }
    }
    // The rows in view now, so that they are painted with this turn of the event loop; the
    // ones ahead on the next turns.
    const auto [seen_first_row, seen_last_row] = rows_between(visible.top(), visible.bottom());
    for (int i = seen_first_row * m_columns;
         i <= std::min<int>(int(m_rows.size()) - 1, (seen_last_row + 1) * m_columns - 1); ++i) {
        show_card(i);
    }
    if (!m_ahead_timer->isActive()) {
        m_ahead_timer->start();
    }
}

bool CardPage::filling() const
{
    return m_ahead_timer->isActive();
}

std::pair<int, int> CardPage::ahead_range() const
{
    const int margin = kScreensAhead * std::max(m_visible.height(), 1);
    const auto [first_row, last_row] = rows_between(m_visible.top() - margin, m_visible.bottom() + margin);
    return {first_row * m_columns, std::min<int>(int(m_rows.size()) - 1, (last_row + 1) * m_columns - 1)};
}

void CardPage::show_card(int index)
{
    if (VideoCard* card = m_cards.value(index)) {
        place(card, index, m_width);
        return;
    }
    VideoCard* card = nullptr;
    if (!m_spares.isEmpty()) {
        card = m_spares.takeLast();
        m_binder(card, m_rows.at(index));
    } else {
        card = m_maker(m_rows.at(index), this);
    }
    m_cards.insert(index, card);
    place(card, index, m_width);
}

void CardPage::show_cards_ahead()
{
    if (m_rows.isEmpty()) {
        return;
    }
    // The missing cards nearest the view first, for a few milliseconds per turn, so that
    // input and painting come between.
    const auto [first, last] = ahead_range();
    const auto [seen_first_row, seen_last_row] = rows_between(m_visible.top(), m_visible.bottom());
    const int seen_first = seen_first_row * m_columns;
    const int seen_last = (seen_last_row + 1) * m_columns - 1;
    QList<int> missing;
    for (int i = first; i <= last; ++i) {
        if (!m_cards.contains(i)) {
            missing << i;
        }
    }
    const auto distance = [&](int i) { return i < seen_first ? seen_first - i : std::max(0, i - seen_last); };
    std::stable_sort(missing.begin(), missing.end(), [&](int a, int b) { return distance(a) < distance(b); });
    QElapsedTimer clock;
    clock.start();
    for (int index : std::as_const(missing)) {
        show_card(index);
        if (clock.elapsed() >= kAheadBudgetMs && index != missing.last()) {
            m_ahead_timer->start();
            return;
        }
    }
    // Every row of the range has its card: a row of spares is kept for the next step of a
    // scroll, more would only weigh.
    while (m_spares.size() > m_columns) {
        m_spares.takeFirst()->deleteLater();
    }
}

void CardPage::update_row(qint64 id, const QString& column, const QVariant& value)
{
    for (VideoRow& row : m_rows) {
        if (row.id() == id) {
            row.set_value(column, value);
        }
    }
}

QSize CardPage::sizeHint() const
{
    const int width = m_columns * VideoCard::MIN_WIDTH + (m_columns - 1) * SPACING;
    return {width, m_row_tops.isEmpty() ? 0 : m_row_tops.last()};
}

QSize CardPage::minimumSizeHint() const
{
    return sizeHint();
}

void CardPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        emit region_needed();
    }
}

} // namespace orvela
