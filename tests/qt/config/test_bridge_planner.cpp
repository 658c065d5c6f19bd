// The bridge planner on the motors page: opening and closing in the place of "Calibration" and
// "Détecteurs", the list of solutions, and applying the selected one to NbpasY and PontY.

#include "app/dialogs.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;

namespace {
// Each test drives a complete Form1 through its widgets and reads the outcome back as field text.
// Session sends the window's messages to ScriptedDialogs, makes the exit terminator do nothing and
// goes to the motors page, where Def_ponts first opens the planner, then applies and closes it.
// Rows are looked up in Liste_pont_int, which ends with the two counts, and selected by the same
// index in Liste_pont, so the two lists must stay parallel.
struct Session {
    // The folder and the dialogs are declared before the window that uses them, so they are
    // destroyed after it.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Form1 f{dir.path().toStdString()};
    QLocale locale; // the display locale before the test

    Session() {
        f.setDialogs(&dialogs);
        f.exitSequence->terminator = [] {};
        f.menus->fenetre_moteurs->trigger();
    }
    // The default locale is shared by the whole process, so it is put back even when an ASSERT
    // leaves the test early.
    ~Session() { QLocale::setDefault(locale); }

    // isHidden() tells what each frame was told to be, which still works here where the window is
    // never shown; isVisible() would be false for all of them.
    bool open() const {
        return f.Frame8->Def_ponts->text() == "OK" && !f.Calc_ponts->isHidden() &&
               f.Calibration_axes->isHidden() && f.Detecteur->isHidden();
    }
    // Not the negation of open(): a page that switched only some of its frames fails both checks.
    bool closed() const {
        return f.Frame8->Def_ponts->text() == "Définir" && f.Calc_ponts->isHidden() &&
               !f.Calibration_axes->isHidden() && !f.Detecteur->isHidden();
    }
    // Must start from the closed state, because on an open planner the first click would apply the
    // selection and close it.
    void openAndCalculate() {
        f.Frame8->Def_ponts->click();
        f.Calc_ponts->Calculer_ponts_Y->click();
    }
    // Index of the solution whose hidden row carries the counts a and b ("      10      02").
    int rowOf(const QString& counts) const {
        for (int i = 0; i < f.Calc_ponts->Liste_pont_int->count(); ++i)
            if (f.Calc_ponts->Liste_pont_int->item(i)->text().endsWith(counts)) return i;
        // Callers check for -1 before using the result as a row.
        return -1;
    }
    void expectCounts(const char* nbpasY, const char* pontY) const {
        EXPECT_EQ(f.Frame4->NbpasY->text(), nbpasY);
        EXPECT_EQ(f.Frame8->PontY->text(), pontY);
    }
};

// The spaces are part of the match: they keep a longer number ending in 10 from being taken for
// the count.
const QString kA10B2 = "      10      02";
} // namespace

TEST(BridgePlanner, DefaultsListTheSolutionsInTheDisplayLocale) {
    struct Case {
        QLocale locale;
        const char* row;
        const char* rowInt;
    };
    const Case cases[] = {
        {QLocale::c(), "        1.07              0.083", "      1.07      0.083      01      13"},
        {QLocale(QLocale::French, QLocale::France), "        1,07              0,083",
         "      1,07      0,083      01      13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Session s;
        // Set after Session has saved the earlier locale and before the calculation that formats
        // the rows.
        QLocale::setDefault(c.locale);
        ASSERT_TRUE(s.closed());
        s.openAndCalculate();
        EXPECT_TRUE(s.open());
        ASSERT_EQ(s.f.Calc_ponts->Liste_pont->count(), 23);
        ASSERT_EQ(s.f.Calc_ponts->Liste_pont_int->count(), 23);
        EXPECT_EQ(s.f.Calc_ponts->Liste_pont->item(0)->text(), c.row);
        EXPECT_EQ(s.f.Calc_ponts->Liste_pont_int->item(0)->text(), c.rowInt);
        EXPECT_TRUE(s.dialogs.messages.isEmpty());
    }
}

TEST(BridgePlanner, AppliquerWritesTheSelectedCountsAndTheSelectionStays) {
    Session s;
    // The field starts at 10, the very count to be applied, so it is moved to 7 to make the write
    // visible.
    s.f.Frame4->NbpasY->setText("7");
    s.openAndCalculate();
    const int row = s.rowOf(kA10B2);
    ASSERT_GE(row, 0);
    // Checks that the index found in the hidden list points at the matching row of the displayed
    // one.
    EXPECT_TRUE(s.f.Calc_ponts->Liste_pont->item(row)->text().startsWith("        1.15 "));
    s.f.Calc_ponts->Liste_pont->setCurrentRow(row);
    s.f.Calc_ponts->Appliquer_ponts->click();
    // The row holds "02", but the field receives the plain number "2".
    s.expectCounts("10", "2");

    // Closing with "OK" applies the selection again; it is still there after reopening.
    s.f.Frame4->NbpasY->setText("7");
    // Both fields now differ from the selected solution, so 10 and 2 can only come back through
    // the closing click.
    s.f.Frame8->PontY->setText("0");
    s.f.Frame8->Def_ponts->click();
    EXPECT_TRUE(s.closed());
    s.expectCounts("10", "2");
    s.f.Frame4->NbpasY->setText("7");
    s.f.Frame8->Def_ponts->click();
    EXPECT_TRUE(s.open());
    EXPECT_EQ(s.f.Calc_ponts->Liste_pont->currentRow(), row);
    s.f.Calc_ponts->Appliquer_ponts->click();
    s.expectCounts("10", "2");
}

TEST(BridgePlanner, NothingSelectedChangesNothing) {
    Session s;
    s.f.Frame4->NbpasY->setText("7");
    // 7 and 3 differ from the starting 10 and 0, so a reset to defaults would show as well as an
    // applied solution.
    s.f.Frame8->PontY->setText("3");
    s.openAndCalculate();
    // The lists are full, so what is tested is the missing selection and not an empty list.
    ASSERT_EQ(s.f.Calc_ponts->Liste_pont->count(), 23);
    s.f.Calc_ponts->Appliquer_ponts->click();
    s.expectCounts("7", "3");
    s.f.Frame8->Def_ponts->click();
    EXPECT_TRUE(s.closed());
    s.expectCounts("7", "3");
}

TEST(BridgePlanner, MotorsPageClosesWithoutApplying) {
    Session s;
    s.openAndCalculate();
    s.f.Calc_ponts->Liste_pont->setCurrentRow(0); // a = 1, b = 13
    s.f.menus->fenetre_moteurs->trigger();
    EXPECT_TRUE(s.closed());
    // These are the starting values; applying row 0 would have left 1 and 13.
    s.expectCounts("10", "0");
    // The next click opens the frame again rather than applying.
    s.f.Frame8->Def_ponts->click();
    EXPECT_TRUE(s.open());
    s.expectCounts("10", "0");
}

TEST(BridgePlanner, ImpossibleStepsEmptyTheLists) {
    struct Case {
        const char* pasmotY;
        const char* poincon;
        int messages;
    };
    // A zero step is reported with a message, while a punch of 0.05, smaller than the 0.083 step,
    // empties the lists silently.
    const Case cases[] = {{"0", "3", 1}, {"0.083", "0.05", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pasmotY) + " / " + c.poincon);
        Session s;
        s.openAndCalculate();
        // Filled first, so that the zero counts below prove the old solutions were removed.
        ASSERT_EQ(s.f.Calc_ponts->Liste_pont->count(), 23);
        s.f.Frame4->PasmotY->setText(c.pasmotY);
        s.f.Frame4->Poincon->setText(c.poincon);
        s.f.Calc_ponts->Calculer_ponts_Y->click();
        EXPECT_EQ(s.f.Calc_ponts->Liste_pont->count(), 0);
        EXPECT_EQ(s.f.Calc_ponts->Liste_pont_int->count(), 0);
        EXPECT_EQ(s.dialogs.messages.size(), c.messages);
    }
}
