// A date editor shows and reads the month names of the chosen language, as every other date
// text of the program does.

#include "Shared.TranslationManager.h"
#include "cxtvnDateEdit.h"
#include "uFormatSettings.h"
#include "uPlatformTypes.h"

#include <QDate>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

TEST(DateEditLanguage, DutchMonthNamesAreShownAndTyped)
{
    if (!QFile::exists(QStringLiteral(KRD_LANGUAGE_FILE)))
        GTEST_SKIP() << "the language file is built with the program";
    TFormatSettings settings = FormatSettings();
    settings.ShortDateFormat = QStringLiteral("d MMM yyyy");
    TFormatSettingsScope scope(settings);
    TTranslationManager::ReleaseInstance();
    ASSERT_TRUE(TTranslationManager::Instance()->LoadDictionary(QStringLiteral(KRD_LANGUAGE_FILE), 1043));

    const QDate december(2026, 12, 22);
    {
        TcxtvnDateEdit edit;
        edit.show();
        edit.SetDate(DateFromQt(december).Value);
        EXPECT_EQ(edit.text(), QStringLiteral("22 dec 2026"));
        // The same text as a label of the screen beside it.
        EXPECT_EQ(edit.text(), DateToStr(DateFromQt(december)));

        // Typed as it is shown, in the Dutch names (mei, okt), and in English too.
        struct Case { const char *Typed; QDate Date; };
        const Case cases[] = {{"3 mei 2026", QDate(2026, 5, 3)},
                              {"14 okt 2025", QDate(2025, 10, 14)},
                              {"1 Mar 2024", QDate(2024, 3, 1)}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.Typed);
            edit.setFocus();
            edit.selectAll();
            QTest::keyClicks(&edit, QString::fromLatin1(c.Typed));
            QTest::keyClick(&edit, Qt::Key_Return);
            EXPECT_EQ(edit.Date(), DateFromQt(c.Date).Value);
            EXPECT_EQ(edit.text(), DateToStr(DateFromQt(c.Date)));
        }
    }

    // Back to English: the editor follows.
    TTranslationManager::Instance()->SetLanguageISO(QStringLiteral("xx"));
    TcxtvnDateEdit english;
    english.SetDate(DateFromQt(december).Value);
    EXPECT_EQ(english.text(), QStringLiteral("22 Dec 2026"));
    TTranslationManager::ReleaseInstance();
}
