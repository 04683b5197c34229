// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

#include "library/ui/card_context.h"
#include "library/video_row.h"

namespace orvela {

// The videos of a view of cards, one row each, with what a card shows of them: the title,
// the details, the badges and flags, and the window's look-ups (poster, duration label,
// progress ratio, score label), asked of the context the first time a row is shown and kept.
// The window's selected video carries SelectedRole.
class CardListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        DetailsRole,
        PosterRole,
        DurationRole,
        ProgressRole,
        ScoreRole,
        BadgeRole,
        FavoriteRole,
        WatchedRole,
        ProtectedRole,
        PlaysRole,
        ShortRole,
        SelectedRole,
    };

    explicit CardListModel(CardContext& context, QObject* parent = nullptr);

    CardContext& context() const { return m_context; }

    void set_rows(const QList<VideoRow>& rows);
    void clear() { set_rows({}); }
    const QList<VideoRow>& rows() const { return m_rows; }
    const VideoRow& row_at(int row) const { return m_rows.at(row); }
    // The row of the video, or -1.
    int row_of(qint64 id) const;
    QModelIndex index_of(qint64 id) const { return index(row_of(id)); }
    // Whether a page row holds a short (the cells of such a page are a short's height).
    bool has_short() const;

    void set_selected_id(std::optional<qint64> id);
    std::optional<qint64> selected_id() const { return m_selected; }

    // A poster or duration found after the rows were shown (duration in seconds, 0: none);
    // empty texts change nothing.
    void update_media(qint64 id, const QString& poster, const QString& duration_text,
                      double duration_seconds);

    // The context's answers for the row, asked once, in the card's order: poster, duration
    // label, progress ratio, score label.
    struct LookUps {
        QString poster;
        QString duration;
        double progress = 0.0;
        QString score;
    };
    const LookUps& look_ups(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    CardContext& m_context;
    QList<VideoRow> m_rows;
    mutable QList<std::optional<LookUps>> m_look_ups;
    std::optional<qint64> m_selected;
};

// A card's answers when they were already asked: those the model keeps for a row.
class KeptCardAnswers : public CardContext {
public:
    CardListModel::LookUps answers;
    bool selected = false;

    QString ensure_row_poster_path(const VideoRow&) override { return answers.poster; }
    QString duration_label_for_row(const VideoRow&) override { return answers.duration; }
    double progress_ratio_for_row(const VideoRow&) override { return answers.progress; }
    QString orvela_score_label_for_row(const VideoRow&) override { return answers.score; }
    bool is_selected_video(qint64) const override { return selected; }
};

} // namespace orvela
