// The translation manager and its dictionary: reading the ZIP language file, choosing the
// language by locale id and ISO code, fallbacks, month names and retranslated widgets.
#include "IvJsonDic.h"
#include "Shared.TranslationManager.h"
#include "uFormatSettings.h"

#include <quazip.h>
#include <quazipfile.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The fields Primary and Sub together make the locale id, Sub shifted left by ten bits plus
// Primary, so 19 and 1 give 1043. The change date is later than the import date, which lets a test
// tell the two apart.
QJsonObject LanguageObject(const QString &AName, int APrimary, int ASub, const QString &AIso)
{
    return QJsonObject{{QStringLiteral("EnglishName"), AName},
                       {QStringLiteral("NativeName"), AName + QStringLiteral(" (native)")},
                       {QStringLiteral("Primary"), APrimary},
                       {QStringLiteral("Sub"), ASub},
                       {QStringLiteral("ISOLanguage"), AIso},
                       {QStringLiteral("ISODefaultCountry"), AIso.toUpper()},
                       {QStringLiteral("FontName"), QStringLiteral("Tahoma")},
                       {QStringLiteral("FontSize"), 8},
                       {QStringLiteral("LastImportDate"), QStringLiteral("2024-01-02T03:04:05.000")},
                       {QStringLiteral("LastChangeDate"), QStringLiteral("2024-05-06T07:08:09.000")}};
}

// English, Dutch (1043) and Frisian (1122) with a few rows; some cells left empty or missing.
QJsonObject SampleDictionary()
{
    // The order fixes the language indexes used throughout the tests: 0 English, 1 Dutch, 2
    // Frisian. The cells of each row below follow the same order, with the English source text
    // first.
    const QJsonArray languages{LanguageObject(QStringLiteral("English"), 9, 1, QStringLiteral("en")),
                               LanguageObject(QStringLiteral("Dutch"), 19, 1, QStringLiteral("nl")),
                               LanguageObject(QStringLiteral("Frisian"), 98, 1, QStringLiteral("fy"))};
    // Tests address these rows by position and count, so adding or moving one means adjusting the
    // expected 8 and the indexes 0 to 2. "Close" lacks Frisian, "Help" lacks both translations,
    // and "Short row" has no third cell at all.
    const QJsonArray rows{QJsonArray{QStringLiteral("Cancel"), QStringLiteral("Annuleren"), QStringLiteral("Ofbrekke")},
                          QJsonArray{QStringLiteral("Close"), QStringLiteral("Sluiten"), QString()},
                          QJsonArray{QStringLiteral("Help"), QString(), QString()},
                          QJsonArray{QStringLiteral("Short row"), QStringLiteral("Korte rij")},
                          QJsonArray{QStringLiteral("March"), QStringLiteral("maart"), QStringLiteral("maart-fy")},
                          QJsonArray{QStringLiteral("Mar"), QStringLiteral("mrt"), QString()},
                          QJsonArray{QStringLiteral("Wednesday"), QStringLiteral("woensdag"), QString()},
                          QJsonArray{QStringLiteral("Group"), QStringLiteral("Groep"), QString()}};
    // LanguageCount is written apart from the array, so a test can shorten the array and leave the
    // count at 3.
    return QJsonObject{{QStringLiteral("LanguageCount"), 3},
                       {QStringLiteral("Languages"), languages},
                       {QStringLiteral("TranslationCount"), rows.size()},
                       {QStringLiteral("Translations"), rows}};
}

// A ZIP archive with the given entries, deflated or (AStored) stored as they are.
void WriteZip(const QString &APath, const QList<QPair<QString, QByteArray>> &AEntries, bool AStored = false)
{
    // A failed ASSERT here ends only this helper, not the calling test, which goes on with an
    // incomplete archive. The failure is still reported.
    QuaZip zip(APath);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &entry : AEntries) {
        QuaZipFile file(&zip);
        // Method 0 with level 0 stores the bytes unpacked; otherwise they are deflated at zlib's
        // default level.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first), nullptr, 0,
                              AStored ? 0 : Z_DEFLATED, AStored ? 0 : Z_DEFAULT_COMPRESSION));
        file.write(entry.second);
        file.close();
    }
    // Closing writes the central directory at the end of the archive; without it a reader finds no
    // entries.
    zip.close();
}

// Fixture that gives each test its own temporary directory and a fresh shared manager. The shared
// instance is released before and after each test, so a language chosen in one test can't reach
// the next. TearDown runs before the members are destroyed, so the fixture lets go of the instance
// before the format settings are put back.
class TranslationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        TTranslationManager::ReleaseInstance();
    }
    void TearDown() override { TTranslationManager::ReleaseInstance(); }

    QString WriteDictionary(const QJsonObject &AJson, const QString &AName = QStringLiteral("Language.udic"),
                            bool AStored = false)
    {
        // The name must differ when one test needs two separate files, because creating an archive
        // replaces an existing one of that name.
        const QString path = FDir.filePath(AName);
        WriteZip(path, {{QStringLiteral("translation.json"), QJsonDocument(AJson).toJson()}}, AStored);
        return path;
    }

    QTemporaryDir FDir;
    // Month names written by a language change go back after each test.
    TFormatSettingsScope FFormats{FormatSettings()};
};

TEST_F(TranslationTest, AbsentFileIsNoErrorAndStaysEnglish)
{
    TTranslationManager manager;
    int changes = 0;
    // Added before loading, so a notification sent during the load would be counted too.
    manager.GetOnLanguageChanged().Add([&](QObject *) { ++changes; });
    // A missing file returns true with no languages, unlike a file that exists but can't be read,
    // which returns false.
    EXPECT_TRUE(manager.LoadDictionary(FDir.filePath(QStringLiteral("missing.udic")), 1043));
    EXPECT_EQ(manager.GetLanguageCount(), 0);
    EXPECT_EQ(manager.Dictionary().Translate(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    EXPECT_EQ(manager.GetLanguageISO(), QString());
    EXPECT_EQ(changes, 0);
}

TEST_F(TranslationTest, UnreadableFileIsAnError)
{
    const QByteArray valid = QJsonDocument(SampleDictionary()).toJson();
    struct Case
    {
        const char *Name;
        std::function<void(const QString &)> Write;
    };
    const std::vector<Case> cases{
        {"not a zip",
         [](const QString &APath) {
             QFile file(APath);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("this is no archive at all");
         }},
        {"no translation.json", [&](const QString &APath) { WriteZip(APath, {{QStringLiteral("other.json"), valid}}); }},
        {"invalid json",
         [](const QString &APath) { WriteZip(APath, {{QStringLiteral("translation.json"), QByteArray("{\"LanguageCount\": 2,")}}); }},
        {"json array",
         [](const QString &APath) { WriteZip(APath, {{QStringLiteral("translation.json"), QByteArray("[1, 2]")}}); }},
        {"damaged entry",
         [&](const QString &APath) {
             // The intact entry comes first, so the name of the damaged one lies well inside the
             // file.
             WriteZip(APath, {{QStringLiteral("other.json"), valid}, {QStringLiteral("translation.json"), valid}});
             // A few bytes of the packed text, behind the entry's own header.
             QFile file(APath);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             // The first match is the name in the entry's local header, since the central
             // directory, which repeats the names, stands at the end of the archive.
             const qsizetype name = bytes.indexOf("translation.json");
             // A ZIP local header has 30 fixed bytes before the name, so a smaller offset could
             // not belong to one.
             ASSERT_GE(name, 30);
             // Confirms that the match really sits behind a local header, which starts with this
             // signature, before offsets are derived from it.
             ASSERT_EQ(bytes.mid(name - 30, 4), QByteArray("PK\x03\x04", 4));
             // The packed data follows the 16 characters of the name and the extra field. The
             // length of that field is in the last two header bytes, low byte first: 4 and 0 mean
             // 4 bytes, so the data would start at name + 20.
             const qsizetype data = name + 16 + (uchar(bytes[name - 2]) | uchar(bytes[name - 1]) << 8);
             ASSERT_LT(data + 16, bytes.size());
             // XOR with a nonzero value changes each of the eight bytes for certain. The file
             // keeps its size, so the headers and the central directory still point to the right
             // places and only the content is damaged.
             for (qsizetype i = data + 8; i < data + 16; ++i)
                 bytes[i] = char(bytes[i] ^ 0x5A);
             // Reading left the position at the end; without going back the bytes would be
             // appended instead of replacing the old ones.
             file.seek(0);
             file.write(bytes);
         }},
        {"row not an array",
         [](const QString &APath) {
             // This is valid JSON that announces one language, yet the count must still be 0
             // afterwards: a refused file leaves nothing of itself behind in the manager.
             WriteZip(APath, {{QStringLiteral("translation.json"),
                               QByteArray(R"({"LanguageCount":1,"Languages":[],"Translations":["x"]})")}});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = FDir.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".udic"));
        c.Write(path);
        // A new manager for each case, so the zero count and the English text can't stem from an
        // earlier load.
        TTranslationManager manager;
        EXPECT_FALSE(manager.LoadDictionary(path, 1043));
        EXPECT_EQ(manager.GetLanguageCount(), 0);
        EXPECT_EQ(manager.Dictionary().Translate(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    }
}

TEST_F(TranslationTest, LocaleSelectsTheLanguage)
{
    const QString path = WriteDictionary(SampleDictionary());
    struct Case
    {
        int Locale;
        int Language;
        const char *Cancel;
    };
    // The whole id has to match. 1043 is 1024 + 19 and finds Dutch, while 2067 is 2048 + 19, the
    // same primary language with another sub language, and finds nothing. Without a match the
    // index is -1 and texts stay English, but loading still succeeds.
    const Case cases[] = {{1043, 1, "Annuleren"}, {1122, 2, "Ofbrekke"}, {1033, 0, "Cancel"},
                          {1000, -1, "Cancel"},   {-1, -1, "Cancel"},      {0, -1, "Cancel"},
                          {2067, -1, "Cancel"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Locale);
        TTranslationManager manager;
        EXPECT_TRUE(manager.LoadDictionary(path, c.Locale));
        EXPECT_EQ(manager.Dictionary().Language(), c.Language);
        EXPECT_EQ(manager.Dictionary().Translate(QStringLiteral("Cancel")), QString::fromUtf8(c.Cancel));
    }
}

TEST_F(TranslationTest, LanguagesAreReadFromTheFile)
{
    TTranslationManager manager;
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(SampleDictionary()), 1043));
    ASSERT_EQ(manager.GetLanguageCount(), 3);
    const TIvLanguage *dutch = manager.GetLanguage(1);
    ASSERT_NE(dutch, nullptr);
    EXPECT_EQ(dutch->NativeName, QStringLiteral("Dutch (native)"));
    EXPECT_EQ(dutch->LocaleId(), 1043);
    EXPECT_EQ(dutch->FontSize, 8);
    // The file gives 2 January as import date and 6 May as change date; the result must be the
    // latter.
    EXPECT_EQ(DateTimeToQt(dutch->LastModified()), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(manager.GetLanguageISO(), QStringLiteral("nl"));
    // With three languages the last valid index is 2; an index outside the range gives null, not
    // an exception.
    EXPECT_EQ(manager.GetLanguage(3), nullptr);
    EXPECT_EQ(manager.GetLanguage(-1), nullptr);
    EXPECT_EQ(manager.Dictionary().GetTranslationCount(), 8);
}

TEST_F(TranslationTest, AStoredEntryIsReadAsADeflatedOne)
{
    TTranslationManager manager;
    // The last argument stores the entry unpacked; the results must equal those of the deflated
    // file.
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(SampleDictionary(), QStringLiteral("Stored.udic"), true), 1043));
    ASSERT_EQ(manager.GetLanguageCount(), 3);
    EXPECT_EQ(manager.Dictionary().Translate(QStringLiteral("Cancel")), QStringLiteral("Annuleren"));
    EXPECT_EQ(manager.Dictionary().GetTranslationCount(), 8);
}

TEST_F(TranslationTest, ShortLanguagesArrayGivesNoLanguageForTheMissingIndexes)
{
    QJsonObject json = SampleDictionary();
    // toArray returns a copy, so the shortened array has to be put back into the object below.
    QJsonArray languages = json.value(QStringLiteral("Languages")).toArray();
    languages.removeLast();
    json.insert(QStringLiteral("Languages"), languages);
    TTranslationManager manager;
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(json), 1033));
    // The count comes from LanguageCount, not from the array's length, so callers that loop up to
    // it must be ready for null from GetLanguage.
    EXPECT_EQ(manager.GetLanguageCount(), 3);
    EXPECT_NE(manager.GetLanguage(1), nullptr);
    EXPECT_EQ(manager.GetLanguage(2), nullptr);
}

TEST_F(TranslationTest, EmptyCellsFallBackThenShowTheSource)
{
    TTranslationManager manager;
    // Set while no languages are loaded yet: the index is accepted then and still holds after the
    // load.
    manager.Dictionary().SetFallbackLanguage(1);
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(SampleDictionary()), 1122));
    const TIvJsonDictionary &dictionary = manager.Dictionary();
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Cancel")), QStringLiteral("Ofbrekke"));
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Close")), QStringLiteral("Sluiten"));   // fallback
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Help")), QStringLiteral("Help"));       // none
    // A missing cell counts as an empty one, so the Dutch text of the fallback is used.
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Short row")), QStringLiteral("Korte rij"));
    EXPECT_EQ(dictionary.Translate(QStringLiteral("Not in the file")), QStringLiteral("Not in the file"));
    QString translation;
    // False tells the caller that no translation was found, although the file does have a row for
    // "Help".
    EXPECT_FALSE(dictionary.GetContextString(QStringLiteral("frmAny"), QStringLiteral("btn"), QStringLiteral("Help"),
                                             translation));
    ASSERT_EQ(dictionary.Translations().size(), 8u);
    // The rows keep the order of the file, and Match records where the text came from: "Close"
    // from the fallback, "Help" from nowhere, "Cancel" from the chosen language.
    EXPECT_EQ(dictionary.Translations()[1].Match, imFallback);
    EXPECT_EQ(dictionary.Translations()[2].Match, imNone);
    EXPECT_EQ(dictionary.Translations()[0].Match, imNormal);

    // Without a fallback language an empty cell shows the English text.
    TTranslationManager plain;
    ASSERT_TRUE(plain.LoadDictionary(WriteDictionary(SampleDictionary(), QStringLiteral("b.udic")), 1122));
    EXPECT_EQ(plain.Dictionary().Translate(QStringLiteral("Close")), QStringLiteral("Close"));
}

TEST_F(TranslationTest, IsoCodeSelectsTheLanguage)
{
    TTranslationManager manager;
    // Starts in English, so the switch to Dutch below is a real change. The handler is added after
    // the load and counts only the switches.
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(SampleDictionary()), 1033));
    int changes = 0;
    QObject *sender = nullptr;
    manager.GetOnLanguageChanged().Add([&](QObject *ASender) {
        ++changes;
        sender = ASender;
    });
    // Upper case must find the language stored as "nl"; the code read back is the one from the
    // file.
    manager.SetLanguageISO(QStringLiteral("NL"));
    EXPECT_EQ(manager.GetLanguageISO(), QStringLiteral("nl"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sender, &manager);
    manager.SetLanguageISO(QStringLiteral("nl"));   // the same language: no change
    EXPECT_EQ(changes, 1);
    // An unknown code doesn't keep the old language: it selects none, index -1, and that counts as
    // the second change.
    manager.SetLanguageISO(QStringLiteral("xx"));
    EXPECT_EQ(manager.Dictionary().Language(), -1);
    EXPECT_EQ(manager.GetLanguageISO(), QString());
    EXPECT_EQ(manager.Dictionary().Translate(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    EXPECT_EQ(changes, 2);
}

TEST_F(TranslationTest, IsoCodeWithoutLanguagesDoesNothing)
{
    TTranslationManager manager;
    int changes = 0;
    manager.GetOnLanguageChanged().Add([&](QObject *) { ++changes; });
    manager.SetLanguageISO(QStringLiteral("nl"));
    // With no languages loaded the index stays at its initial 0, whereas an unknown code in a
    // loaded dictionary gives -1.
    EXPECT_EQ(manager.Dictionary().Language(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(TranslationTest, LanguageIndexOutOfRangeRaises)
{
    TTranslationManager manager;
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(SampleDictionary()), 1033));
    try {
        // Indexes 0 to 2 exist, so 3 is the first one past the end.
        manager.Dictionary().SetLanguage(3);
        FAIL() << "no range error";
    } catch (const ERangeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Language index 3 is out of range"));
    }
    EXPECT_THROW(manager.Dictionary().SetLanguage(-3), ERangeError);
    // Both refused calls must leave the language chosen by the load in place.
    EXPECT_EQ(manager.Dictionary().Language(), 0);
}

TEST_F(TranslationTest, SwitchingTranslatesTheMonthAndDayNames)
{
    TTranslationManager manager;
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(SampleDictionary()), 1043));
    // 12 March 2025 is a Wednesday, so the day name and both month forms have rows in the sample.
    const TDateTime date = DateTimeFromQt(QDateTime(QDate(2025, 3, 12), QTime(0, 0)));
    // No names are passed in: FormatDateTime takes them from the global format settings, which the
    // load has already changed to Dutch.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd d MMMM yyyy"), date), QStringLiteral("woensdag 12 maart 2025"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d MMM"), date), QStringLiteral("12 mrt"));
    manager.SetLanguageISO(QStringLiteral("fy"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d MMMM"), date), QStringLiteral("12 maart-fy"));
    // A name without a translation shows in English; quoted text stays as written.
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd 'MMMM' MMM"), date), QStringLiteral("Wednesday MMMM Mar"));
    manager.SetLanguageISO(QStringLiteral("en"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("d MMMM"), date), QStringLiteral("12 March"));
}

TEST_F(TranslationTest, WidgetsAreTranslatedFromTheirEnglishTexts)
{
    // The translator below is given only the form, so this test uses the shared manager rather
    // than a local one. The pointer is declared before the form and therefore outlives it.
    const std::shared_ptr<TTranslationManager> manager = TTranslationManager::Instance();
    ASSERT_TRUE(manager->LoadDictionary(WriteDictionary(SampleDictionary()), 1033));

    QWidget form;
    form.setWindowTitle(QStringLiteral("Help"));
    auto *layout = new QVBoxLayout(&form);
    auto *label = new QLabel(QStringLiteral("Cancel"), &form);
    auto *button = new QPushButton(QStringLiteral("Close"), &form);
    auto *group = new QGroupBox(QStringLiteral("Group"), &form);
    auto *kept = new QLabel(QStringLiteral("Cancel"), &form);
    // Same text as the first label, so the property alone accounts for the different outcome.
    kept->setProperty("krdNoTranslate", true);
    auto *tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, QStringLiteral("Close"));
    for (QWidget *widget : {static_cast<QWidget *>(label), static_cast<QWidget *>(button),
                            static_cast<QWidget *>(group), static_cast<QWidget *>(kept), static_cast<QWidget *>(tabs)})
        layout->addWidget(widget);
    // Created once the widgets have their English texts. The current language is English, so
    // nothing changes yet.
    new TIvTranslator(&form);
    EXPECT_EQ(label->text(), QStringLiteral("Cancel"));

    // The widgets are checked right after the call, without running an event loop, so the switch
    // has to update them before it returns.
    manager->SetLanguageISO(QStringLiteral("nl"));
    EXPECT_EQ(label->text(), QStringLiteral("Annuleren"));
    EXPECT_EQ(button->text(), QStringLiteral("Sluiten"));
    EXPECT_EQ(group->title(), QStringLiteral("Groep"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Sluiten"));
    EXPECT_EQ(kept->text(), QStringLiteral("Cancel"));
    // "Help" has no Dutch text, so the title stays as it is.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Help"));

    // A text the program sets is English again and translates from there.
    label->setText(QStringLiteral("Close"));
    manager->SetLanguageISO(QStringLiteral("fy"));
    EXPECT_EQ(label->text(), QStringLiteral("Close"));   // no Frisian text, no fallback
    // The button showed "Sluiten" and returns to "Close", which works only if the lookup starts
    // from the remembered English text and not from the one on display.
    EXPECT_EQ(button->text(), QStringLiteral("Close"));
    manager->SetLanguageISO(QStringLiteral("nl"));
    // "Sluiten" and not "Annuleren" shows that the text set by the program has replaced "Cancel"
    // as the label's source.
    EXPECT_EQ(label->text(), QStringLiteral("Sluiten"));
    manager->SetLanguageISO(QStringLiteral("en"));
    EXPECT_EQ(label->text(), QStringLiteral("Close"));
    EXPECT_EQ(group->title(), QStringLiteral("Group"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Close"));
}

TEST_F(TranslationTest, QtOwnTextsGoThroughTheDictionary)
{
    TTranslationManager manager;
    ASSERT_TRUE(manager.LoadDictionary(WriteDictionary(SampleDictionary()), 1043));
    // The sample has no entry for the context "QPlatformTheme", so the source text alone must be
    // enough for a match.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuleren"));
    manager.SetLanguageISO(QStringLiteral("en"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

#ifdef KRD_LANGUAGE_FILE
// The language file shipped beside the program.
TEST_F(TranslationTest, ShippedLanguageFileHasDutchForEveryText)
{
    TTranslationManager manager;
    const QString path = QStringLiteral(KRD_LANGUAGE_FILE);
    // This check is needed because loading an absent file also returns true.
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    ASSERT_TRUE(manager.LoadDictionary(path, 1043));
    ASSERT_EQ(manager.GetLanguageCount(), 2);
    EXPECT_EQ(manager.GetLanguageISO(), QStringLiteral("nl"));
    EXPECT_EQ(manager.GetLanguage(0)->ISOKey(), QStringLiteral("en"));
    const auto &rows = manager.Dictionary().Translations();
    EXPECT_EQ(int(rows.size()), manager.Dictionary().GetTranslationCount());
    // No fallback language is set, so a row with an empty Dutch cell would not be imNormal and
    // fails here with its source text in the message.
    for (const TIvTranslation &row : rows)
        EXPECT_EQ(row.Match, imNormal) << row.Source.toStdString();
    // Translate returns the source for an unknown text, so a result equal to the English means
    // that the row is missing or left untranslated.
    for (const char *text : {"Please Wait...", "Unable to open language file!", "Server error", "March", "Cancel"})
        EXPECT_NE(manager.Dictionary().Translate(QString::fromLatin1(text)), QString::fromLatin1(text)) << text;
}
#endif

} // namespace
