// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "app/ui/dialog_service.h"

namespace orvela::test {

// Stands in for the modal dialogs of widget tests: records every box, answers the folder
// chooser from a queue (cancel when empty) and lets a test act while a dialog would be open.
class RecordingDialogService : public DialogService {
public:
    struct Box {
        QString kind; // "information", "warning", "critical", "question", "password", "folder"
        QString title;
        QString text;
    };

    QList<Box> boxes;
    // Every progress box shown, in order, as it stands now (kept apart from boxes: it asks
    // nothing and blocks nothing).
    struct Progress {
        QString title;
        QString text;
        qint64 done = 0;
        qint64 total = 0;
        bool open = true;
        std::function<void()> on_cancel;
    };
    QList<std::shared_ptr<Progress>> progress_boxes;
    QStringList folders;
    // The folder each chooser was asked to open in, in order.
    QStringList folder_starts;
    // Answers to the next questions, in order; No once used up.
    QList<Answer> answers;
    // Answers to the password questions, in order; no value (or none left) cancels.
    QList<std::optional<QString>> passwords;
    // Called while the folder chooser or a box "is open", after the call is recorded.
    std::function<void()> on_choose_folder;
    std::function<void(const Box&)> on_box;

    void reset()
    {
        boxes.clear();
        progress_boxes.clear();
        folders.clear();
        folder_starts.clear();
        answers.clear();
        passwords.clear();
        on_choose_folder = nullptr;
        on_box = nullptr;
    }

    // The newest progress box still open, or null.
    std::shared_ptr<Progress> open_progress() const
    {
        for (auto it = progress_boxes.crbegin(); it != progress_boxes.crend(); ++it) {
            if ((*it)->open) {
                return *it;
            }
        }
        return nullptr;
    }

    // Presses "Annuler" on the newest open progress box; false when none is open.
    bool cancel_progress()
    {
        const std::shared_ptr<Progress> box = open_progress();
        if (!box || !box->on_cancel) {
            return false;
        }
        std::exchange(box->on_cancel, nullptr)();
        return true;
    }

    QList<Box> of_kind(const QString& kind) const
    {
        QList<Box> found;
        for (const Box& box : boxes) {
            if (box.kind == kind) {
                found << box;
            }
        }
        return found;
    }

    QString choose_folder(QWidget*, const QString& title, const QString& start) override
    {
        folder_starts << start;
        record(QStringLiteral("folder"), title, QString());
        if (on_choose_folder) {
            on_choose_folder();
        }
        return folders.isEmpty() ? QString() : folders.takeFirst();
    }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        record(QStringLiteral("information"), title, text);
    }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        record(QStringLiteral("warning"), title, text);
    }
    void critical(QWidget*, const QString& title, const QString& text) override
    {
        record(QStringLiteral("critical"), title, text);
    }
    Answer question(QWidget*, const QString& title, const QString& text) override
    {
        record(QStringLiteral("question"), title, text);
        return answers.isEmpty() ? Answer::No : answers.takeFirst();
    }
    QString password(QWidget*, const QString& title, const QString& label, bool* ok) override
    {
        record(QStringLiteral("password"), title, label);
        const std::optional<QString> answer = passwords.isEmpty() ? std::nullopt : passwords.takeFirst();
        *ok = answer.has_value();
        return answer.value_or(QString());
    }

    std::unique_ptr<ProgressBox> progress(QWidget*, const QString& title, const QString& text,
                                          std::function<void()> on_cancel) override
    {
        auto box = std::make_shared<Progress>();
        box->title = title;
        box->text = text;
        box->on_cancel = std::move(on_cancel);
        progress_boxes << box;
        return std::make_unique<Handle>(box);
    }

private:
    class Handle : public ProgressBox {
    public:
        explicit Handle(std::shared_ptr<Progress> box) : m_box(std::move(box)) {}
        ~Handle() override
        {
            m_box->open = false;
            m_box->on_cancel = nullptr;
        }
        void set_progress(qint64 done, qint64 total) override
        {
            m_box->done = done;
            m_box->total = total;
        }
        void set_text(const QString& text) override { m_box->text = text; }

    private:
        std::shared_ptr<Progress> m_box;
    };

    void record(const QString& kind, const QString& title, const QString& text)
    {
        boxes << Box{kind, title, text};
        if (on_box && kind != QLatin1String("folder")) {
            on_box(boxes.last());
        }
    }
};

} // namespace orvela::test
