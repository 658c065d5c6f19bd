// The keys of the windows beside the pages, on a desktop where windows are activated as on an
// operator's screen: F4, F5 and F6 open "Aperçu du carton", "Suivi de la perforation" and
// "Journal des messages" from the book view (and from each other) as from the main window.

#include "../qt/score/import_session.h"
#include "app/journal_window.h"
#include "score/book_view.h"
#include "score/run_follow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// Until `w` is the active window (the window manager's doing); false past a generous limit.
bool activate(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 10000);
}

} // namespace

TEST(WindowKeys, F4F5F6WorkInTheWindowsBesideThePages) {
    ImportSession s;
    s.f.show();
    BookView* view = s.f.Apercu_carton;
    SuiviWindow* suivi = s.f.Suivi_perforation;
    JournalWindow* journal = s.f.Journal;
    ASSERT_TRUE(activate(view));
    EXPECT_FALSE(suivi->isVisible());
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return suivi->isVisible(); }, 10000));
    ASSERT_TRUE(activate(view));
    QTest::keyClick(view, Qt::Key_F6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal->isVisible(); }, 10000));
    // From the journal, back to the book.
    view->hide();
    ASSERT_TRUE(activate(journal));
    QTest::keyClick(journal, Qt::Key_F4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 10000));
}
