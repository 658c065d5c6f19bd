// Qt's own texts in the window's language: the buttons of the message boxes and of the file
// dialogs are French once the translations are installed.

#include "app/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace grivo;

TEST(Translations, MessageBoxButtonsAreFrench) {
    ASSERT_TRUE(traductions_francaises(qApp));
    QMessageBox box(QMessageBox::Question, "Grivo", "Question ?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Save);
    const auto text = [&](QMessageBox::StandardButton b) {
        return box.button(b)->text().remove('&');
    };
    EXPECT_EQ(text(QMessageBox::Yes), "Oui");
    EXPECT_EQ(text(QMessageBox::No), "Non");
    EXPECT_EQ(text(QMessageBox::Cancel), "Annuler");
    EXPECT_EQ(text(QMessageBox::Save), "Enregistrer");
}
