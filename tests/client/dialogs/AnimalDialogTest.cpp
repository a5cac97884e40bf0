// The animal dialog against the stand-in server: lactations added and removed, the search
// popup steered from the editors, the saves (saved, refused, posted once) and the editors'
// key rules.

#include "DialogTestSupport.h"

#include "fClient.EditAnimal.h"
#include "tvnGridSortProxy.h"
#include "tvnGridView.h"
#include "uClient.Animals.Datasource.h"
#include "uClient.Clock.h"
#include "uClient.DialogLaunchers.h"
#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Adds to the server fixture a client clock that agrees with the server, plus helpers that open
// the dialog, find its editors, type into them and read back what was posted. The keyboard helpers
// work on the focused widget, so they depend on Open having made the form the active window.
class AnimalDialogTest : public TDialogServerTest
{
protected:
    void SetUp() override
    {
        TDialogServerTest::SetUp();
        // The base SetUp must run first, because the clock is set from the server's own day. With
        // both on the same date, a default such as today's calving date can be checked against
        // Today().
        FClock = std::make_unique<TClientClockScope>(QDateTime(FServer->Server().Today(), QTime(9, 0)));
    }
    void TearDown() override
    {
        // Releases the clock before the base fixture is taken down, the reverse of the order in
        // SetUp.
        FClock.reset();
        TDialogServerTest::TearDown();
    }

    // Search and farm are set before the form is shown. Activating the window and processing
    // events lets focus settle, which the tests need for focusWidget and for the popup. An
    // AAnimalID of 0 opens the dialog for a new animal. The caller owns the form.
    std::unique_ptr<TfrmEditAnimal> Open(qint64 AAnimalID, qint64 AFarmID, bool ASearch)
    {
        auto form = std::make_unique<TfrmEditAnimal>(AAnimalID);
        form->SetSearchVisible(ASearch);
        form->SetFarmID(AFarmID);
        form->show();
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        QApplication::processEvents();
        return form;
    }
    // Looks an editor up by object name, as a QLineEdit unless another type is given. A wrong name
    // or type is recorded as a failure with that name, but it does not stop the test, and the
    // result is then nullptr.
    template <class T = QLineEdit>
    static T *Editor(QWidget &AForm, const char *AName)
    {
        T *editor = AForm.findChild<T *>(QLatin1String(AName));
        EXPECT_NE(editor, nullptr) << AName;
        return editor;
    }
    // Adds animals to farm 1; ATookPartIn names the session each took part in.
    void AddAnimal(qint64 AID, const QString &AName, const QString &AEartag, qint64 ATookPartIn)
    {
        // The animal's number is set equal to its ID, so animal 40 also has number 40.
        Store().Upsert(QStringLiteral("animals"), QStringLiteral("ANIMALID"),
                       QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TAnimal")}, {QStringLiteral("ANIMALID"), AID},
                                   {QStringLiteral("FARMID"), 1}, {QStringLiteral("NUMBER"), int(AID)},
                                   {QStringLiteral("COUNTRY"), QStringLiteral("NL")}, {QStringLiteral("EARTAG"), AEartag},
                                   {QStringLiteral("NAME"), AName}});
        // The daily yield is what links the animal to a session, through MPRID. Its ID is derived
        // from the animal's, 90040 for animal 40, so that two added animals don't overwrite each
        // other's yield.
        Store().Upsert(QStringLiteral("milkyields"), QStringLiteral("ID"),
                       QJsonObject{{QStringLiteral("ClassName"), QStringLiteral("TMPRDailyYield")}, {QStringLiteral("ID"), 90000 + AID},
                                   {QStringLiteral("AnimalID"), AID}, {QStringLiteral("MPRID"), ATookPartIn}});
    }
    // Gives the Data part of the latest save request, or an empty object if nothing was posted.
    // Checks on its fields then fail normally instead of reading from an empty list.
    QJsonObject LastPostedAnimal()
    {
        const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/farms/animals/editform"));
        return posts.isEmpty() ? QJsonObject() : BodyOf(posts.last()).value(QStringLiteral("Data")).toObject();
    }

    // Types as a keyboard does: each key goes to the widget that has the focus.
    static void Type(const QString &AText)
    {
        // The focus widget is asked for again at each key, because the first key typed on a grid
        // cell can open an editor that takes the focus. The remaining keys must go to that editor.
        for (const QChar c : AText)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void PressEnter()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();   // the delegate commits Enter queued
    }
    // Clicks a lactation cell (by source row and item code) in the grid's viewport.
    void ClickLactation(TfrmEditAnimal &AForm, int ASourceRow, int AItemCode)
    {
        // The ASSERTs in this helper end the helper, not the calling test, and they are why it
        // returns void.
        auto *grid = AForm.findChild<TtvnGridView *>(QStringLiteral("grdtvLactations"));
        ASSERT_NE(grid, nullptr);
        TdsLactations *source = AForm.LactationSource();
        // The grid shows its rows sorted, so a source row can be anywhere in the view. Mapping at
        // each click keeps the right cell even after an earlier edit has moved rows.
        const QModelIndex cell = grid->MapFromSource(source->index(ASourceRow, source->ColumnOfItemCode(AItemCode)));
        ASSERT_TRUE(cell.isValid());
        // The cell must be inside the viewport before its rectangle is used, or the click would
        // land outside the visible area.
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        ASSERT_EQ(grid->currentIndex(), cell);
    }

    std::unique_ptr<TClientClockScope> FClock;
};

TEST_F(AnimalDialogTest, AddAndRemoveLactationsAndSave)
{
    const auto form = Open(3, 1, false);
    ASSERT_NE(form->Animal(), nullptr);
    TdsLactations *lactations = form->LactationSource();
    const int before = lactations->RowCount();
    ASSERT_EQ(before, 3);
    auto *grid = Editor<TtvnGridView>(*form, "grdtvLactations");
    // Newest first.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("3"));

    // Despite their names, btnAddEmail and btnRemoveEmail work on the lactations.
    QTest::mouseClick(Editor<QPushButton>(*form, "btnAddEmail"), Qt::LeftButton);
    ASSERT_EQ(lactations->RowCount(), before + 1);
    // A new lactation goes to the end of the source, so its row equals the old count, 3, whatever
    // place the sorted grid gives it. Its number is 4, one above the highest stored number.
    const TAnimalLactation *added = lactations->Item(before);
    EXPECT_EQ(added->LactNo.Value(), 4);
    EXPECT_EQ(DateToQt(added->CalvingDate.Value()), FServer->Server().Today());
    EXPECT_EQ(added->Calves.Value(), 1);
    EXPECT_EQ(grid->FocusedSourceRow(), before);

    // Remove the focused stored lactation (number 2).
    int row2 = -1;
    // Looks the row up by lactation number, so the test doesn't depend on the order in which the
    // server sends them.
    for (int row = 0; row < lactations->RowCount(); ++row)
        if (lactations->Item(row)->LactNo.Value() == 2)
            row2 = row;
    ASSERT_GE(row2, 0);
    // The ID has to be read before the removal, as the item is no longer in the list afterwards.
    const qint64 removedId = lactations->Item(row2)->ID.Value();
    ASSERT_TRUE(grid->FocusSourceRow(row2));
    QTest::mouseClick(Editor<QPushButton>(*form, "btnRemoveEmail"), Qt::LeftButton);
    EXPECT_EQ(lactations->RowCount(), before);

    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    // The save is completed by the server's answer, so the test waits for the form to hide before
    // it looks at the result and the request.
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->result(), int(mrOk));
    const QJsonObject posted = LastPostedAnimal();
    EXPECT_EQ(posted.value(QStringLiteral("LactationsToDelete")).toArray(), QJsonArray{removedId});
    // Three stored, one added and one removed make three again. The removed one is not in this
    // list and is reported by its ID in LactationsToDelete.
    EXPECT_EQ(posted.value(QStringLiteral("LactationList")).toArray().size(), before);
    EXPECT_EQ(posted.value(QStringLiteral("FARMID")).toInt(), 1);
    EXPECT_EQ(posted.value(QStringLiteral("UpdateSourceID")).toInt(), 3);
    ASSERT_FALSE(FPresenter->Records.isEmpty());
    EXPECT_TRUE(FPresenter->Records.last().Text.startsWith(QStringLiteral("Animal data saved"))) << FPresenter->Records.last().Text.toStdString();
    EXPECT_EQ(FPresenter->Records.last().Request.DlgType, mtInformation);
}

TEST_F(AnimalDialogTest, TypedLactationCellsArePostedAsTyped)
{
    const auto form = Open(3, 1, false);
    ASSERT_NE(form->Animal(), nullptr);
    TdsLactations *lactations = form->LactationSource();
    ASSERT_EQ(lactations->RowCount(), 3);
    const qint64 storedId = lactations->Item(0)->ID.Value();
    QTest::mouseClick(Editor<QPushButton>(*form, "btnAddEmail"), Qt::LeftButton);
    ASSERT_EQ(lactations->RowCount(), 4);
    const QDate dryOff = FServer->Server().Today().addDays(-20);
    const QDate calving = FServer->Server().Today().addDays(-300);
    struct TCase
    {
        const char *Name;
        int Row;
        int ItemCode;
        QString Typed;
    };
    // Rows are source rows: 3 is the lactation just added, 0 a stored one. Dates are typed in the
    // text form the date editor itself produces, so the test does not fix a format of its own.
    const TCase cases[] = {
        {"new calves", 3, TdsLactations::icCalves, QStringLiteral("2")},
        {"new dry-off date", 3, TdsLactations::icDryOffDate, TcxtvnDateEdit::DateText(DateFromQt(dryOff).Value)},
        {"new calving date", 3, TdsLactations::icCalvingDate, TcxtvnDateEdit::DateText(DateFromQt(calving).Value)},
        {"new number", 3, TdsLactations::icLactNo, QStringLiteral("7")},
        {"stored calves", 0, TdsLactations::icCalves, QStringLiteral("3")},
        {"number above 40", 0, TdsLactations::icLactNo, QStringLiteral("41")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ClickLactation(*form, c.Row, c.ItemCode);
        Type(c.Typed);
        PressEnter();
    }
    // Only the number above 40 is refused, and said.
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.first().Text, QStringLiteral("Value too high"));

    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    const QJsonArray posted = LastPostedAnimal().value(QStringLiteral("LactationList")).toArray();
    ASSERT_EQ(posted.size(), 4);
    QJsonObject fresh;
    QJsonObject stored;
    // The order of the posted list is not relied on. The new lactation is recognised by having no
    // ID yet, the edited one by the ID noted at the start.
    for (const QJsonValue &value : posted) {
        if (!value.toObject().contains(QStringLiteral("ID")))
            fresh = value.toObject();
        else if (value.toObject().value(QStringLiteral("ID")).toInteger() == storedId)
            stored = value.toObject();
    }
    ASSERT_FALSE(fresh.isEmpty());
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(fresh.value(QStringLiteral("Calves")).toInt(), 2);
    EXPECT_EQ(fresh.value(QStringLiteral("LactNo")).toInt(), 7);
    // Compares the date part alone, so a time behind it in the posted text does not matter.
    EXPECT_TRUE(fresh.value(QStringLiteral("DryOffDate")).toString().startsWith(dryOff.toString(Qt::ISODate)))
        << fresh.value(QStringLiteral("DryOffDate")).toString().toStdString();
    EXPECT_TRUE(fresh.value(QStringLiteral("CalvingDate")).toString().startsWith(calving.toString(Qt::ISODate)))
        << fresh.value(QStringLiteral("CalvingDate")).toString().toStdString();
    EXPECT_EQ(stored.value(QStringLiteral("Calves")).toInt(), 3);
    // The spin keeps the number within 1..40.
    EXPECT_EQ(stored.value(QStringLiteral("LactNo")).toInt(), 40);
}

TEST_F(AnimalDialogTest, SearchPopupFiltersAndPicksWithTheKeys)
{
    AddAnimal(40, QStringLiteral("Berta"), QStringLiteral("500004000"), 2);
    AddAnimal(41, QStringLiteral("Bep"), QStringLiteral("500004100"), 1);
    const auto form = Open(0, 1, true);
    auto *name = Editor(*form, "edtName");
    name->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form->pnlAnimals->isVisible());
    // Below the name editor.
    EXPECT_EQ(form->pnlAnimals->geometry().top(), name->mapTo(form.get(), QPoint(0, name->height())).y());

    QTest::keyClicks(name, QStringLiteral("Be"));
    TtvnGridSortProxy *proxy = form->AnimalProxy();
    ASSERT_EQ(proxy->rowCount(), 3);   // Berta, Bep, Bella
    const int nameColumn = form->AnimalSource()->ColumnOfItemCode(TAnimalDatasource::icName);
    for (int row = 0; row < proxy->rowCount(); ++row)
        EXPECT_TRUE(proxy->index(row, nameColumn).data().toString().startsWith(QStringLiteral("Be")));
    // Alphabetical order would put Bella first. The list starts with Berta instead, whom the test
    // placed in session 2, while Bep is in session 1.
    EXPECT_EQ(proxy->index(0, nameColumn).data().toString(), QStringLiteral("Berta"));

    // Opening the form may already have asked for sessions. Counting beforehand lets the test
    // require exactly one more request after the pick.
    const int sessionListsBefore = int(Requests("GET", QStringLiteral("/mprlist/animal")).size());
    // The keys are sent to the name editor, which passes them on to the popup, so the user can go
    // on typing while moving through the list.
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(form->PopupFocusedID(), 41);
    // With the popup open, Enter picks the focused animal and closes the popup. It must not close
    // the dialog as well.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(form->pnlAnimals->isVisible());
    EXPECT_TRUE(form->isVisible());
    ASSERT_NE(form->Animal(), nullptr);
    EXPECT_EQ(form->Animal()->ID.Value(), 41);
    EXPECT_EQ(name->text(), QStringLiteral("Bep"));
    // The session dates are those of the picked animal.
    const QList<QJsonObject> sessionLists = Requests("GET", QStringLiteral("/mprlist/animal"));
    ASSERT_EQ(int(sessionLists.size()), sessionListsBefore + 1);
    EXPECT_EQ(QueryOf(sessionLists.last(), QStringLiteral("ANIMALID")), QStringLiteral("41"));
    // One row, matching the single yield AddAnimal gave to animal 41.
    ASSERT_EQ(form->MilkTestSource()->RowCount(), 1);
}

TEST_F(AnimalDialogTest, PopupHidesForOtherEditorsAndOnlyShowsWithSearch)
{
    const auto form = Open(0, 1, true);
    Editor(*form, "edtEartag")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->pnlAnimals->isVisible());
    Editor(*form, "edtBirthFarmUBN")->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(form->pnlAnimals->isVisible());
    // The popup was hidden by the step before, so focus goes back to the ear tag first to give the
    // close button something to close.
    Editor(*form, "edtEartag")->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(form->imgClearCloseSearch, Qt::LeftButton);
    EXPECT_FALSE(form->pnlAnimals->isVisible());

    // The first form is still open here. Open makes the new one active, so that focus goes to its
    // editors.
    const auto noSearch = Open(0, 1, false);
    auto *name = Editor(*noSearch, "edtName");
    name->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(noSearch->pnlAnimals->isVisible());
    // The filter is still kept up to date.
    QTest::keyClicks(name, QStringLiteral("Cl"));
    EXPECT_EQ(noSearch->AnimalProxy()->rowCount(), 1);
}

TEST_F(AnimalDialogTest, RefusedSaveStaysOpenWithSaveEnabled)
{
    const auto form = Open(0, 1, false);
    QTest::keyClicks(Editor(*form, "edtCountry"), QStringLiteral("nl"));
    QTest::keyClicks(Editor(*form, "edtEartag"), QStringLiteral("500000137"));
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    // Save is disabled at the click itself, before the server has answered, and comes back once
    // the refusal has been shown, so the user can correct the data and try again.
    EXPECT_FALSE(form->btnSave->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !FPresenter->Records.isEmpty(); }));
    EXPECT_TRUE(FPresenter->Records.last().Text.startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(FPresenter->Records.last().Caption, QStringLiteral("Animal"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->btnSave->isEnabled());
    // The request did reach the server, and the country typed as "nl" was posted in capitals.
    EXPECT_EQ(LastPostedAnimal().value(QStringLiteral("COUNTRY")).toString(), QStringLiteral("NL"));
}

TEST_F(AnimalDialogTest, DoubleClickOnSavePostsOnce)
{
    const auto form = Open(0, 1, false);
    QTest::keyClicks(Editor(*form, "edtCountry"), QStringLiteral("NL"));
    QTest::keyClicks(Editor(*form, "edtEartag"), QStringLiteral("500007777"));
    // A double click and then one more click arrive before the answer is in. Just one of them may
    // lead to a POST, or the same animal could be stored more than once.
    QTest::mouseDClick(form->btnSave, Qt::LeftButton);
    QTest::mouseClick(form->btnSave, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(Requests("POST", QStringLiteral("/farms/animals/editform")).size(), 1);
    // The dialog was opened with ID 0, so an ID here shows that the form has taken over the one
    // from the save.
    EXPECT_GT(form->Animal()->ID.Value(), 17);
}

TEST_F(AnimalDialogTest, ExecuteGivesTheSavedAnimalToTheCaller)
{
    TDialogLaunchersScope launchers;
    RegisterDialogLaunchers();
    // Must be set up before ExecuteEditAnimal, which returns when the dialog is finished. The
    // handler fills in the form and clicks Save from within that call.
    WhenShown<TfrmEditAnimal>([](TfrmEditAnimal &AForm) {
        AForm.findChild<QLineEdit *>(QStringLiteral("edtCountry"))->setText(QStringLiteral("NL"));
        AForm.findChild<QLineEdit *>(QStringLiteral("edtEartag"))->setText(QStringLiteral("500008888"));
        AForm.btnSave->click();
    });
    qint64 saved = 0;
    EXPECT_TRUE(ExecuteEditAnimal(0, 1, true, [&](const TAnimalEditForm &AAnimal) { saved = AAnimal.ID.Value(); }));
    // The ID given to the callback is checked against the store, where the animal is found by the
    // ear tag entered above.
    EXPECT_EQ(saved, Store().Find(QStringLiteral("animals"), QStringLiteral("EARTAG"), QStringLiteral("500008888"))
                         .value(QStringLiteral("ANIMALID")).toInteger());
    EXPECT_GT(saved, 0);
}

TEST_F(AnimalDialogTest, EarTagAndCountryEditorsTakeTheirCharactersOnly)
{
    const auto form = Open(0, 1, false);
    struct TCase
    {
        const char *Editor;
        QString Typed;
        QString Expected;
    };
    // Ear tags keep digits and drop letters, hyphens and spaces: "9-8 7" becomes 987. Countries
    // keep letters and turn them into capitals: "n1l" becomes NL.
    const TCase cases[] = {{"edtEartag", QStringLiteral("12a3"), QStringLiteral("123")},
                           {"edtDamEartag", QStringLiteral("9-8 7"), QStringLiteral("987")},
                           {"edtCountry", QStringLiteral("n1l"), QStringLiteral("NL")},
                           {"edtDamCountry", QStringLiteral("d3e"), QStringLiteral("DE")}};
    for (const TCase &c : cases) {
        QLineEdit *editor = Editor(*form, c.Editor);
        editor->setFocus();
        QTest::keyClicks(editor, c.Typed);
        EXPECT_EQ(editor->text(), c.Expected) << c.Editor;
    }
    // Arrows and Backspace still edit.
    QLineEdit *eartag = Editor(*form, "edtEartag");
    // The editor holds 123 with the cursor at the end. Left puts it between 2 and 3, and Backspace
    // then removes the 2, which leaves 13.
    QTest::keyClick(eartag, Qt::Key_Left);
    QTest::keyClick(eartag, Qt::Key_Backspace);
    EXPECT_EQ(eartag->text(), QStringLiteral("13"));
}

TEST_F(AnimalDialogTest, ReproductionsLoadEachTimeTheirTabIsShown)
{
    const auto form = Open(1, 1, false);
    EXPECT_EQ(form->ReproductionSource()->RowCount(), 0);
    // The rows are checked without waiting, so the load has to be complete when the tab change
    // returns.
    form->pcBase->setCurrentIndex(1);
    const int expected = int(Store().Array(QStringLiteral("reproductions")).size());
    ASSERT_GT(expected, 0);
    int ofAnimal = 0;
    // Counts the reproductions of animal 1, each match adding 1. The dialog must show just these,
    // not all that the store holds.
    for (const QJsonValue &value : Store().Array(QStringLiteral("reproductions")))
        ofAnimal += value.toObject().value(QStringLiteral("AnimalID")).toInt() == 1;
    ASSERT_EQ(form->ReproductionSource()->RowCount(), ofAnimal);
    // The type shows its description, the date as a day.
    EXPECT_FALSE(form->ReproductionSource()->index(0, 0).data().toString().isEmpty());
    EXPECT_EQ(form->ReproductionSource()->index(0, 1).data().toString(),
              FServer->Server().Today().addDays(-60).toString(QStringLiteral("dd-MM-yyyy")));
    // Leaving the tab and coming back must ask the server again, which makes two requests in
    // total. The new animal opened below leaves that count at two.
    form->pcBase->setCurrentIndex(0);
    form->pcBase->setCurrentIndex(1);
    EXPECT_EQ(Requests("GET", QStringLiteral("/farms/animals/reproductions")).size(), 2);
    // A new animal has none to load.
    const auto fresh = Open(0, 1, false);
    fresh->pcBase->setCurrentIndex(1);
    EXPECT_EQ(Requests("GET", QStringLiteral("/farms/animals/reproductions")).size(), 2);
}

TEST_F(AnimalDialogTest, UnknownBreedShowsUnderTheAnimalsBreedName)
{
    Store().Update(QStringLiteral("animals"), [](QJsonValue &ADocument) {
        // toArray and toObject give copies, so the changed animal is put back into the array and
        // the array back into the document. Without both steps the store would keep the old breed.
        QJsonArray animals = ADocument.toArray();
        QJsonObject first = animals.at(0).toObject();
        first.insert(QStringLiteral("BREED"), 77);
        first.insert(QStringLiteral("BreedName"), QStringLiteral("Blaarkop"));
        animals[0] = first;
        ADocument = animals;
    });
    const auto form = Open(1, 1, false);
    auto *breed = Editor<TcxComboBox>(*form, "cbBreed");
    EXPECT_EQ(breed->Text(), QStringLiteral("Blaarkop"));
    // The selected item carries the breed code 77 itself, so the combo box shows the animal's own
    // name for it without losing the code.
    EXPECT_EQ(breed->ItemObject(breed->ItemIndex()), 77);
    // A stored animal shows its life number read-only.
    EXPECT_TRUE(Editor(*form, "edtROEartag")->isVisible());
    EXPECT_FALSE(Editor(*form, "edtEartag")->isVisible());
}

} // namespace
