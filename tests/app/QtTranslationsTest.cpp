// Qt's own texts (dialogs, standard buttons) in the user's language.

#include "app/Tovra.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The texts a file dialog of the program shows: its labels and buttons.
QStringList fileDialogTexts()
{
    QFileDialog dlg;
    // The option makes Qt build the dialog from its own widgets, which are the children searched
    // below; a dialog drawn by the desktop would have no labels or buttons to find there.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList out;
    for (const QLabel* l : dlg.findChildren<QLabel*>())
        out << l->text();
    for (const QPushButton* b : dlg.findChildren<QPushButton*>())
        out << b->text();
    return out;
}

TEST(QtTranslations, GermanLocaleGivesGermanFileDialogsAndStandardButtons)
{
    // The English baseline: without it, the later check that "Look in:" is gone would prove
    // nothing.
    ASSERT_TRUE(fileDialogTexts().contains("Look in:")) << fileDialogTexts().join('|').toStdString();
    QObject owner;
    QTranslator* t = InstallQtTranslations(QLocale(QLocale::German, QLocale::Germany), &owner);
    ASSERT_NE(t, nullptr) << "no qtbase_de.qm: is qt6-translations-l10n installed?";
    // The texts are gathered from a dialog built after the install, so they come from the new
    // translator.
    const QStringList texts = fileDialogTexts();
    EXPECT_TRUE(texts.contains("Suchen in:")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Datei&name:")) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("Look in:"));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "Abbrechen");
    // A translator works for the whole application, so it is taken out again for the tests that
    // follow in this process; the next check shows that English is back.
    QCoreApplication::removeTranslator(t);
    EXPECT_TRUE(fileDialogTexts().contains("Look in:"));
}

TEST(QtTranslations, LanguageWithoutQtTranslationsInstallsNothing)
{
    QObject owner;
    for (const QLocale& l : {QLocale(QLocale::Swahili, QLocale::Kenya), QLocale(QLocale::Zulu, QLocale::SouthAfrica)}) {
        SCOPED_TRACE(l.name().toStdString());
        EXPECT_EQ(InstallQtTranslations(l, &owner), nullptr);
        // The null result alone would not show that the texts stayed as they were.
        EXPECT_TRUE(fileDialogTexts().contains("Look in:"));
    }
}

} // namespace
