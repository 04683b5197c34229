// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/ui/card_list_model.h"

#include <algorithm>

#include "library/ui/card_context.h"
#include "library/ui/video_card.h"
#include "library/video_presentation.h"
#include "library/video_rules.h"

namespace orvela {

// Serves a flat list of videos to the card views, one role for each thing a card shows. Most roles
// are worked out from the row at each request, while poster, duration, progress and score come
// from the context, through look_ups(), and are kept beside the row at the same position.
// Replacing the rows empties those answers; later changes of selection or media are made in place
// and announced with dataChanged. The context is held by reference and must outlive the model.
CardListModel::CardListModel(CardContext& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context)
{
}

void CardListModel::set_rows(const QList<VideoRow>& rows)
{
    beginResetModel();
    m_rows = rows;
    // One empty slot per row, as look_ups() and update_media() index both lists with the same
    // number. The selected id is left alone, so it may name a video that is not among the new
    // rows.
    m_look_ups = QList<std::optional<LookUps>>(rows.size());
    endResetModel();
}

int CardListModel::row_of(qint64 id) const
{
    // The first match wins; -1 makes index_of() give an invalid index.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id() == id) {
            return i;
        }
    }
    return -1;
}

bool CardListModel::has_short() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), is_short_video);
}

void CardListModel::set_selected_id(std::optional<qint64> id)
{
    if (id == m_selected) {
        return;
    }
    // The new id is stored before any signal, so that a view reading SelectedRole in answer gets
    // the new state. Going from 7 to 9 announces the row of 7, then that of 9; an id without a row
    // is passed over.
    const std::optional<qint64> old = std::exchange(m_selected, id);
    for (const std::optional<qint64>& changed : {old, id}) {
        if (changed) {
            const QModelIndex at = index_of(*changed);
            if (at.isValid()) {
                // Naming the role lets the view change only the selection of its live card,
                // without refreshing its media.
                emit dataChanged(at, at, {SelectedRole});
            }
        }
    }
}

void CardListModel::update_media(qint64 id, const QString& poster, const QString& duration_text,
                                 double duration_seconds)
{
    // Does not stop at the first match: each row with this id is updated and announced.
    for (int i = 0; i < m_rows.size(); ++i) {
        VideoRow& row = m_rows[i];
        if (row.id() != id) {
            continue;
        }
        if (!poster.isEmpty()) {
            row.set_value(QStringLiteral("poster_path"), poster);
        }
        if (duration_seconds > 0) {
            row.set_value(QStringLiteral("duration"), duration_seconds);
        }
        // Only answers already asked for are patched; a row not yet looked up asks the context
        // later, with the values just set on it. The label and the number of seconds are taken
        // separately, so either may come without the other.
        if (std::optional<LookUps>& kept = m_look_ups[i]) {
            if (!poster.isEmpty()) {
                kept->poster = poster;
            }
            if (!duration_text.isEmpty()) {
                kept->duration = duration_text;
            }
        }
        // Without a list of roles, views take everything about the row as changed.
        emit dataChanged(index(i), index(i));
    }
}

const CardListModel::LookUps& CardListModel::look_ups(int row) const
{
    // Filled from a const method, hence the mutable list. The row must be in range, and the
    // reference returned must not be held across set_rows(), which replaces the list.
    std::optional<LookUps>& kept = m_look_ups[row];
    if (!kept) {
        const VideoRow& video = m_rows.at(row);
        LookUps answers;
        // The poster and duration look-ups may store what they find; the order matters.
        answers.poster = m_context.ensure_row_poster_path(video);
        answers.duration = m_context.duration_label_for_row(video);
        answers.progress = m_context.progress_ratio_for_row(video);
        answers.score = m_context.orvela_score_label_for_row(video);
        kept = answers;
    }
    return *kept;
}

int CardListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CardListModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid indexes, those of another model and rows out of range before m_rows.at()
    // is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const VideoRow& row = m_rows.at(index.row());
    const auto flag = [&row](const char* column) { return row.integer(QString::fromLatin1(column)) != 0; };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return VideoCard::display_title(row);
    case Qt::AccessibleTextRole:
        return card_accessible_text(row);
    case Qt::AccessibleDescriptionRole:
        return VideoCard::details_text(row);
    case IdRole:
        return row.id();
    case DetailsRole:
        return VideoCard::details_text(row);
    case PosterRole:
        // The first of these four roles asked of a row fetches all four answers.
        return look_ups(index.row()).poster;
    case DurationRole:
        return look_ups(index.row()).duration;
    case ProgressRole:
        return look_ups(index.row()).progress;
    case ScoreRole:
        return look_ups(index.row()).score;
    case BadgeRole:
        return VideoCard::badge_text(row);
    case FavoriteRole:
        return flag("favorite");
    case WatchedRole:
        return flag("watched");
    case ProtectedRole:
        return flag("protected");
    case PlaysRole:
        return play_count_text(row);
    case ShortRole:
        return is_short_video(row);
    case SelectedRole:
        // With nothing selected the optional equals no id, so this is false for every row.
        return m_selected == row.id();
    default:
        return {};
    }
}

QHash<int, QByteArray> CardListModel::roleNames() const
{
    // Starts from the base names so that the standard roles keep theirs.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(DetailsRole, "details");
    names.insert(PosterRole, "poster");
    names.insert(DurationRole, "duration");
    names.insert(ProgressRole, "progress");
    names.insert(ScoreRole, "score");
    names.insert(BadgeRole, "badge");
    names.insert(FavoriteRole, "favorite");
    names.insert(WatchedRole, "watched");
    names.insert(ProtectedRole, "protected");
    names.insert(PlaysRole, "plays");
    names.insert(ShortRole, "short");
    names.insert(SelectedRole, "selected");
    return names;
}

} // namespace orvela
