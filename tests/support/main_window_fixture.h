// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QList>
#include <QMouseEvent>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <type_traits>

#include "app/app_paths.h"
#include "library/ui/card_list_model.h"
#include "library/ui/card_list_view.h"
#include "library/ui/video_card.h"
#include "browser/ui/video_grid.h"
#include "dashboard/ui/dashboard_view.h"
#include "library/database.h"
#include "shell/orvela_video_rozir.h"
#include "support/window_parts.h"
#include "support/library_fixture.h"
#include "support/recording_dialog_service.h"
#include "support/test_clips.h"
#include "support/test_files.h"
#include "support/view_wait.h"

namespace orvela::test {

// A small plain poster image, its folders made first.
inline void write_poster(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path));
}

// The widgets of type T in the main window's views, the page of cards then the home view, in
// layout order.
template <typename T> QList<T*> grid_widgets(const OrvelaVideoRozir& w)
{
    QList<T*> found;
    for (QGridLayout* grid : {video_grid(w)->grid(), dashboard_view(w)->grid()}) {
        for (int i = 0; i < grid->count(); ++i) {
            if (auto* widget = qobject_cast<T*>(grid->itemAt(i)->widget())) {
                found << widget;
            }
        }
    }
    return found;
}

// The videos of the page of cards, in order; none while the page is not shown.
inline QList<VideoRow> page_rows(const OrvelaVideoRozir& w)
{
    return video_grid(w)->shows_page() ? video_grid(w)->page_model()->rows() : QList<VideoRow>{};
}

// Clicks the page's card of the row at index, as the pointer does.
inline void click_page_card(const OrvelaVideoRozir& w, int index, Qt::KeyboardModifiers modifiers = {})
{
    CardListView* page = video_grid(w)->page();
    QCoreApplication::processEvents();
    QTest::mouseClick(page->viewport(), Qt::LeftButton, modifiers, page->card_rect(index).center());
}

// Moves the pointer over the card of the row at index of a view of cards (the page, or a home
// row's line); the view's one real card, with its buttons, lies there then.
inline VideoCard* hover_card(CardListView* view, int index)
{
    QCoreApplication::processEvents();
    const QPointF at = view->card_rect(index).center();
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    return view->live_card();
}

inline VideoCard* hover_page_card(const OrvelaVideoRozir& w, int index)
{
    return hover_card(video_grid(w)->page(), index);
}

// The lines of cards of the home view's rows, top to bottom.
inline QList<CardListView*> home_lines(const OrvelaVideoRozir& w)
{
    QList<CardListView*> lines;
    for (const QFrame* block : dashboard_view(w)->row_blocks()) {
        lines << DashboardView::line_of(block);
    }
    return lines;
}

// What the main window's tests start from: a fresh library file for each test function, the
// main window over it as start-up opens it, and the recording dialog service (the test's
// initTestCase installs it).
class MainWindowFixture {
protected:
    OrvelaVideoRozir& w() { return *window; }
    qint64 add(const QVariantMap& values) { return library->add(values); }
    QVariant column(qint64 id, const QString& name) { return library->column(id, name); }

    // A new library named after the running test function; the dialogs of the previous test
    // are forgotten.
    void start_library()
    {
        dialogs.reset();
        library = std::make_unique<LibraryFixture>(QString::fromLatin1(QTest::currentTestFunction()));
    }

    // The main window on the library as filled so far, not shown yet, its first view in place.
    void make_window()
    {
        auto conn = std::make_unique<Database>();
        conn->open(DB_FILE());
        window = std::make_unique<OrvelaVideoRozir>(std::move(conn));
        QVERIFY(wait_for_view(*window));
    }

    // The main window, shown like at start-up.
    void open_browser()
    {
        make_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Showing is a resize; the reload it asks for would land in the middle of a test.
        resize_reload_timer(*window)->stop();
    }

    // The window goes before its library.
    void close_library()
    {
        window.reset();
        library.reset();
    }

    // A copy of a generated clip under the application folder's videos/, with a poster
    // beside it so that no thumbnail grab runs.
    static QString clip_copy(Clip clip, const QString& relative_path)
    {
        const QString path = APP_DIR() + QStringLiteral("/videos/") + relative_path;
        if (!copy_clip(clip, path)) {
            qFatal("cannot copy a test clip");
        }
        write_poster(QFileInfo(path).dir().filePath(QStringLiteral("poster.jpg")));
        return path;
    }

    RecordingDialogService dialogs;
    std::unique_ptr<LibraryFixture> library;
    std::unique_ptr<OrvelaVideoRozir> window;
};

} // namespace orvela::test
