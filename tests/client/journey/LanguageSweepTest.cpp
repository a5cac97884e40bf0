// Every text the program shows in Dutch is Dutch: every dialog of the launcher registry and
// every screen of the screen registry, page by page, and the shell around them (the tile
// menu's tiles and icons, the tab captions of the screens it opens), shown with the Dutch
// dictionary loaded. A text the dictionary holds as English with another Dutch text was shown
// untranslated; a text the dictionary does not know at all (neither as English nor as Dutch)
// was never put in it, unless it is data.

#include "journey/DialogSweep.h"

#include "IvJsonDic.h"
#include "MainWindowRunTest.h"
#include "Shared.TranslationManager.h"
#include "tvnBandedHeaderView.h"
#include "tvnTileControl.h"
#include "uClient.RegisterScreens.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <iostream>

namespace {

using namespace Journey;

// What the dictionary knows: its English texts with their Dutch ones, and every Dutch text.
struct TDictionaryTexts
{
    QHash<QString, QString> Dutch;   // English -> Dutch
    QSet<QString> DutchTexts;

    static QString Plain(QString AText)
    {
        // A single "&" marks the mnemonic; "&&" shows one ampersand.
        AText.replace(QLatin1String("&&"), QString(QChar(0x1)));
        AText.remove(QLatin1Char('&'));
        AText.replace(QChar(0x1), QLatin1Char('&'));
        return AText.trimmed();
    }

    static TDictionaryTexts Of(const TIvJsonDictionary &ADictionary)
    {
        TDictionaryTexts texts;
        for (const TIvTranslation &entry : ADictionary.Translations()) {
            const QString translation = entry.Translation.isEmpty() ? entry.Source : entry.Translation;
            texts.Dutch.insert(Plain(entry.Source), Plain(translation));
            texts.DutchTexts.insert(Plain(translation));
        }
        return texts;
    }
};

// A text as a window shows it, with where it is shown.
struct TShownText
{
    QString Where;   // "window/control"
    QString Text;
    // Lists and combo boxes hold data as well as program texts: only an English text of the
    // dictionary shown there is a fault.
    bool MayBeData = false;
};

// Controls that show data or names, not program texts: by control name, or by
// "window/control" (a window's own title is "window/windowTitle").
const QSet<QString> &DataControls()
{
    static const QSet<QString> data{
        QStringLiteral("lblCreated"),          // dates
        QStringLiteral("lblModified"),
        QStringLiteral("lblCreatedByVal"),     // who changed the record
        QStringLiteral("lblUpdatedByVal"),
        QStringLiteral("lblFarmNameUBN"),      // the farm's name and number
        QStringLiteral("main window/windowTitle"),   // the client's and the server's versions
        QStringLiteral("lbResultGrouping item"),     // the server's grouping codes
    };
    return data;
}

bool IsDataLike(const QString &AText)
{
    // Numbers, dates, times, one-letter codes and marks carry no words to translate.
    static const QRegularExpression noWords(QStringLiteral("^[^\\p{L}]*$"));
    return AText.size() == 1 || noWords.match(AText).hasMatch();
}

// The data of the server's world: every text of its records (names, equipment, users, code
// lists), and among them the names of the progress items, which screens show as columns and
// check boxes in the server's words.
struct TServerTexts
{
    QSet<QString> ProgressNames;
    QSet<QString> All;

    static void Take(const QJsonValue &AValue, QSet<QString> &ATexts)
    {
        if (AValue.isString()) {
            // Shown as a caption ("&" a mnemonic) or as it is.
            ATexts.insert(TDictionaryTexts::Plain(AValue.toString()));
            ATexts.insert(AValue.toString().trimmed());
        } else if (AValue.isArray()) {
            for (const QJsonValue &item : AValue.toArray())
                Take(item, ATexts);
        } else if (AValue.isObject()) {
            for (const QJsonValue &item : AValue.toObject())
                Take(item, ATexts);
        }
    }

    static TServerTexts Of(const TStandInStore &AStore)
    {
        TServerTexts texts;
        for (const QString &name : AStore.Names())
            Take(AStore.Value(name), texts.All);
        const QJsonObject codeLists = AStore.Object(QStringLiteral("codelists"));
        for (auto it = codeLists.begin(); it != codeLists.end(); ++it)
            if (it.key().startsWith(QLatin1String("Progress")))
                for (const QJsonValue &code : it.value().toArray())
                    for (const char *key : {"description1", "description2"})
                        Take(code.toObject().value(QLatin1String(key)), texts.ProgressNames);
        return texts;
    }
};

class TTextCollector
{
public:
    explicit TTextCollector(const QString &AWindowName) : FWindowName(AWindowName) {}

    // The texts of AWindow's controls that are shown now.
    void Collect(QWidget *AWindow)
    {
        if (AWindow->isWindow())
            Add(QStringLiteral("windowTitle"), AWindow->windowTitle());
        for (QWidget *w : AWindow->findChildren<QWidget *>()) {
            if (w->window() != AWindow->window() || !w->isVisible())
                continue;
            const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
            if (auto *label = qobject_cast<QLabel *>(w)) {
                QString text = label->text();
                if (Qt::mightBeRichText(text)) {
                    QTextDocument document;
                    document.setHtml(text);
                    text = document.toPlainText();
                }
                Add(name, text);
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                Add(name, button->text());
                if (auto *push = qobject_cast<QPushButton *>(w); push && push->menu())
                    AddMenu(name, push->menu());
                if (auto *tool = qobject_cast<QToolButton *>(w); tool && tool->menu())
                    AddMenu(name, tool->menu());
            } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
                Add(name, group->title());
            } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->isTabVisible(i))
                        Add(name + QStringLiteral(" tab"), bar->tabText(i));
            } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
                if (header->orientation() != Qt::Horizontal || !header->model())
                    continue;
                for (int i = 0; i < header->count(); ++i)
                    if (!header->isSectionHidden(i))
                        Add(name + QStringLiteral(" column"),
                            header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
                if (auto *banded = qobject_cast<TtvnBandedHeaderView *>(header); banded && banded->BandRowHeight() > 0)
                    for (const QString &band : banded->Bands())
                        Add(name + QStringLiteral(" band"), banded->BandCaption(band));
            } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                Add(name, edit->placeholderText());
            } else if (auto *list = qobject_cast<QListWidget *>(w)) {
                for (int i = 0; i < list->count(); ++i)
                    if (!list->item(i)->isHidden())
                        Add(name + QStringLiteral(" item"), list->item(i)->text(), true);
            } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w); memo && memo->isReadOnly()) {
                // A read-only memo lists texts line by line, a heading ending in a colon.
                for (QString line : memo->toPlainText().split(QLatin1Char('\n'))) {
                    line = line.trimmed();
                    if (line.endsWith(QLatin1Char(':')))
                        line.chop(1);
                    Add(name + QStringLiteral(" line"), line, true);
                }
            } else if (auto *tiles = qobject_cast<TtvnTileControl *>(w)) {
                for (int i = 0; i < tiles->TileCount(); ++i)
                    Add(name + QStringLiteral(" tile"), tiles->GetTile(i)->Caption());
            }
        }
    }

    void Add(const QString &AControl, const QString &AText, bool AMayBeData = false)
    {
        const QString text = TDictionaryTexts::Plain(AText);
        if (!text.isEmpty())
            FTexts.append({FWindowName + QLatin1Char('/') + AControl, text, AMayBeData});
    }

    const QList<TShownText> &Texts() const { return FTexts; }

private:
    void AddMenu(const QString &AControl, QMenu *AMenu)
    {
        for (QAction *action : AMenu->actions())
            if (action->isVisible() && !action->isSeparator())
                Add(AControl + QStringLiteral(" menu"), action->text());
    }

    QString FWindowName;
    QList<TShownText> FTexts;
};

// The faults among the shown texts: English ones the dictionary translates otherwise, and
// (outside data) ones it does not know.
QStringList Faults(const QList<TShownText> &ATexts, const TDictionaryTexts &ADictionary, const TServerTexts &AServer)
{
    static const QRegularExpression decoration(QStringLiteral("^[^\\p{L}\\p{N}]+"));
    QStringList faults;
    for (const TShownText &shown : ATexts) {
        // A button's arrow before its caption is no part of the text.
        const QString text = QString(shown.Text).remove(decoration);
        const QString control = shown.Where.section(QLatin1Char('/'), 1);
        if (DataControls().contains(shown.Where) || DataControls().contains(control))
            continue;
        const auto found = ADictionary.Dutch.constFind(text);
        const bool english = found != ADictionary.Dutch.cend() && found.value() != text &&
                             !ADictionary.DutchTexts.contains(text) && !AServer.ProgressNames.contains(text);
        if (english) {
            faults << QStringLiteral("%1: \"%2\" shown in English (Dutch \"%3\")").arg(shown.Where, shown.Text, found.value());
            continue;
        }
        if (shown.MayBeData || found != ADictionary.Dutch.cend() || ADictionary.DutchTexts.contains(text) ||
            IsDataLike(text) || AServer.All.contains(text))
            continue;
        faults << QStringLiteral("%1: \"%2\" is not in the dictionary").arg(shown.Where, shown.Text);
    }
    faults.removeDuplicates();
    return faults;
}

bool LoadDutch()
{
    return TTranslationManager::Instance()->LoadDictionary(QStringLiteral(KRD_LANGUAGE_FILE), 1043) &&
           TTranslationManager::Instance()->GetLanguageISO().startsWith(QLatin1String("nl"));
}

class LanguageSweepTest : public TSweepTest
{
protected:
    void SetUp() override
    {
        TSweepTest::SetUp();
        ASSERT_TRUE(LoadDutch());
    }
    void TearDown() override
    {
        TSweepTest::TearDown();
        TTranslationManager::ReleaseInstance();
    }
};

TEST_F(LanguageSweepTest, EveryDialogAndScreenShowsItsTextsInDutchOnEveryPage)
{
    const TDictionaryTexts dictionary = TDictionaryTexts::Of(TTranslationManager::Instance()->Dictionary());
    ASSERT_FALSE(dictionary.Dutch.isEmpty());
    const TServerTexts server = TServerTexts::Of(Store());
    QStringList faults;
    ForEachSweptDialog({}, [&](const TSweptDialog &ADialog) {
        const bool opened = ADialog.Use([&](QWidget &AWindow) {
            TTextCollector texts(ADialog.Name);
            ForEachPage(&AWindow, [&](const QString &, int) {
                QTest::qWait(100);   // a page may load its list when it shows
                WaitForServerQuiet([this] { return RequestCount(); });
                texts.Collect(&AWindow);
            });
            faults << Faults(texts.Texts(), dictionary, server);
        });
        EXPECT_TRUE(opened) << ADialog.Name.toStdString();
    });
    for (const QString &fault : std::as_const(faults))
        std::cout << "FAULT: " << fault.toStdString() << std::endl;
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts are not shown in Dutch";
}

// The shell in Dutch: the tile menu and the screens its tiles open, as a Dutch user logs in.
class LanguageShellTest : public MainWindowRunTest
{
protected:
    void SetUp() override
    {
        MainWindowRunTest::SetUp();
        RegisterWorkingScreens();
        ASSERT_TRUE(LoadDutch());
        FServer->Server().Store().Update(QStringLiteral("users"), [](QJsonValue &AUsers) {
            QJsonArray users = AUsers.toArray();
            for (QJsonValueRef user : users) {
                QJsonObject object = user.toObject();
                object.insert(QStringLiteral("Language"), QStringLiteral("nl"));
                user = object;
            }
            AUsers = users;
        });
    }
    void TearDown() override
    {
        MainWindowRunTest::TearDown();
        for (const QString &name : RegisteredFormClasses())
            if (name != QLatin1String("TfrmClientMenu"))
                UnRegisterFormClass(name);
        TTranslationManager::ReleaseInstance();
    }
};

TEST_F(LanguageShellTest, TheTileMenuAndTheScreensItOpensAreDutchAndTheTilesCarryTheirIcons)
{
    Start();
    ASSERT_EQ(TTranslationManager::Instance()->GetLanguageISO().left(2), QStringLiteral("nl"));
    const TDictionaryTexts dictionary = TDictionaryTexts::Of(TTranslationManager::Instance()->Dictionary());
    auto *menu = qobject_cast<TfrmClientMenu *>(GetTDIManager()->GetActiveForm());
    ASSERT_NE(menu, nullptr);
    TtvnTileControl *tiles = menu->tvnTileControl;
    ASSERT_GT(tiles->TileCount(), 0);

    const TServerTexts server = TServerTexts::Of(FServer->Server().Store());
    QStringList faults;
    TTextCollector shell(QStringLiteral("main window"));
    shell.Collect(FWindow.get());
    QStringList captions;
    for (int i = 0; i < tiles->TileCount(); ++i) {
        TtvnTile *tile = tiles->GetTile(i);
        // The companies tile (form 18) is the one drawn without an icon.
        if (tile->Picture().isNull() != (tile->FormID() == 18))
            faults << QStringLiteral("tile %1 \"%2\" has no icon or one it should not have").arg(tile->FormID()).arg(tile->Caption());
        // A tile finds its open screen by the tab's caption: two tiles of one caption open one.
        if (captions.contains(tile->Caption(), Qt::CaseInsensitive))
            faults << QStringLiteral("tile %1: a second tile \"%2\"").arg(tile->FormID()).arg(tile->Caption());
        captions << tile->Caption();
    }

    // Each tile opens its screen: its tab and the bar above it carry the tile's caption.
    for (int i = 0; i < tiles->TileCount(); ++i) {
        TtvnTile *tile = tiles->GetTile(i);
        if (!tile->Enabled() || tile->HasSubMenu() || tile->FormID() <= 0)
            continue;
        SCOPED_TRACE(tile->Caption().toStdString());
        GetTDIManager()->GetTabControl()->SetTabIndex(0);
        QCoreApplication::processEvents();
        const int tabsBefore = GetTDIManager()->GetTabCount();
        {
            TModalCloser closer(nullptr);   // a modal screen is looked at below, then left
            QTest::mouseClick(tile, Qt::LeftButton);
            WaitUntil([&] { return GetTDIManager()->GetTabCount() > tabsBefore; }, 3000);
        }
        if (GetTDIManager()->GetTabCount() == tabsBefore) {
            faults << QStringLiteral("tile %1 \"%2\" opened no screen of its own").arg(tile->FormID()).arg(tile->Caption());
            continue;
        }
        QTest::qWait(300);
        TTextCollector screen(tile->Caption());
        const int index = GetTDIManager()->GetTabControl()->TabIndex();
        screen.Add(QStringLiteral("tab"), GetTDIManager()->GetTabControl()->TabCaption(index));
        screen.Add(QStringLiteral("lblTopBarCaption"), FWindow->lblTopBarCaption->text());
        screen.Collect(GetTDIManager()->GetActiveForm());
        EXPECT_EQ(TDictionaryTexts::Plain(GetTDIManager()->GetTabControl()->TabCaption(index)).toStdString(), tile->Caption().toStdString());
        faults << Faults(screen.Texts(), dictionary, server);
    }
    faults << Faults(shell.Texts(), dictionary, server);
    faults.removeDuplicates();

    // The tiles follow a change of language.
    TTranslationManager::Instance()->SetLanguageISO(QStringLiteral("en"));
    EXPECT_EQ(tiles->GetTile(0)->Caption().toStdString(), "Farms");
    TTranslationManager::Instance()->SetLanguageISO(QStringLiteral("nl"));
    EXPECT_EQ(tiles->GetTile(0)->Caption().toStdString(), "Bedrijven");
    for (const QString &fault : std::as_const(faults))
        std::cout << "FAULT: " << fault.toStdString() << std::endl;
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts are not shown in Dutch";
}

} // namespace
