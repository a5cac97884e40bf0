// The sampler dialog and its grid source against the stand-in server: focus on the current
// sampler, edit mode and the action rules, new samplers saved on Ok, refusals that keep the
// dialog open, and deletions with and without the server.

#include "DialogTestSupport.h"

#include "fClient.EditSampler.h"
#include "tvnGridView.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.Sampler.Datasource.h"

#include <QAction>
#include <QJsonArray>
#include <QPushButton>

#include <optional>

namespace {

// ------------------------------------------------------------------------------------------
// The grid source on its own.

TEST(SamplerDatasource, ValuesByItemCodeAndOnlyTheNameIsWritten)
{
    TdsSamplers source;
    EXPECT_EQ(source.RowCount(), 0);
    // Append answers with the new row count, not with the index of the new row: 1 and 2 here, for
    // rows 0 and 1.
    EXPECT_EQ(source.Append(), 1);
    EXPECT_EQ(source.Append(), 2);
    TSampler *first = source.Item(0);
    ASSERT_NE(first, nullptr);
    // A fresh row has neither an ID nor a name, and GetValue passes that on as Null instead of as
    // 0 or an empty text.
    EXPECT_FALSE(first->SamplerID.HasValue());
    EXPECT_FALSE(first->SamplerNAME.HasValue());
    EXPECT_TRUE(source.GetValue(0, TdsSamplers::icSamplerID).IsNull());
    EXPECT_TRUE(source.GetValue(0, TdsSamplers::icSamplerNAME).IsNull());

    first->SamplerID = 7;
    EXPECT_EQ(source.GetValue(0, TdsSamplers::icSamplerID).ToString(), QStringLiteral("7"));
    // The ID can be assigned on the sampler itself, as just above, but not through the grid:
    // SetValue answers false and the 7 stays.
    EXPECT_FALSE(source.SetValue(0, TdsSamplers::icSamplerID, Variant(qint64(9))));
    EXPECT_EQ(first->SamplerID.Value(), 7);

    // An empty Expected stands for a name that has no value afterwards, which is different from an
    // empty text.
    struct TCase
    {
        Variant Value;
        std::optional<QString> Expected;
    };
    // Names and clearings alternate so that each clearing has a name to remove: "Els" goes by an
    // explicit Null, "Bram" by a default-constructed Variant. SetValue answers true for the
    // clearings too.
    const TCase cases[] = {{Variant(QStringLiteral("Els")), QStringLiteral("Els")},
                           {Variant::Null(), std::nullopt},
                           {Variant(QStringLiteral("Bram")), QStringLiteral("Bram")},
                           {Variant(), std::nullopt}};
    for (const TCase &c : cases) {
        EXPECT_TRUE(source.SetValue(0, TdsSamplers::icSamplerNAME, c.Value));
        EXPECT_EQ(first->SamplerNAME.HasValue(), c.Expected.has_value());
        if (c.Expected) {
            EXPECT_EQ(first->SamplerNAME.Value(), *c.Expected);
        }
    }
    EXPECT_TRUE(source.Delete(0));
    EXPECT_EQ(source.RowCount(), 1);
    // With one row left, row 5 is out of range: Delete refuses it by its result.
    EXPECT_FALSE(source.Delete(5));
}

TEST(SamplerDatasource, NameIsEditableOnlyInEditMode)
{
    TdsSamplers source;
    source.Append();
    // The columns are looked up by item code, so the test holds in whatever order the source lays
    // them out.
    const QModelIndex name = source.index(0, source.ColumnOfItemCode(TdsSamplers::icSamplerNAME));
    const QModelIndex id = source.index(0, source.ColumnOfItemCode(TdsSamplers::icSamplerID));
    EXPECT_FALSE(source.flags(name) & Qt::ItemIsEditable);
    source.SetEditing(true);
    EXPECT_TRUE(source.flags(name) & Qt::ItemIsEditable);
    EXPECT_FALSE(source.flags(id) & Qt::ItemIsEditable);
}

// ------------------------------------------------------------------------------------------
// The dialog against the server.

class SamplerDialogTest : public TDialogServerTest
{
protected:
    // Shows the dialog without blocking, so a test can go on driving it. The current ID and the
    // callback are set before show, so that whatever the dialog does on being shown already finds
    // them. In the callback, -1 marks a selected sampler without an ID, while an untouched
    // Selected stays 0.
    std::unique_ptr<TfrmEditSampler> Open(qint64 ACurrent)
    {
        auto form = std::make_unique<TfrmEditSampler>();
        form->SetCurrentID(ACurrent);
        form->SetOnSelect([this](const TSampler &ASampler) {
            ++Selections;
            Selected = ASampler.SamplerID.HasValue() ? ASampler.SamplerID.Value() : -1;
        });
        form->show();
        return form;
    }
    // Gives 0 both when there is no sampler at the focused row and when the sampler there has no
    // ID yet, so 0 alone does not tell the two apart.
    static qint64 FocusedID(const TfrmEditSampler &AForm)
    {
        const TSampler *sampler = AForm.DataSource()->Item(AForm.grdSamplers->FocusedSourceRow());
        return sampler && sampler->SamplerID.HasValue() ? sampler->SamplerID.Value() : 0;
    }
    // Writes the name straight into the source with setData, past the cell editor; typing by keys
    // is covered by NewSamplerConfirmedWithEnterIsSavedAndSelected. A failed ASSERT leaves this
    // helper alone, and the calling test runs on.
    static void TypeNewSampler(TfrmEditSampler &AForm, const QString &AName)
    {
        // The edit button is checkable and follows the mode, so it is clicked only when the mode
        // is off; another click could end it.
        if (!AForm.EditMode())
            QTest::mouseClick(AForm.btnEdit, Qt::LeftButton);
        QTest::mouseClick(AForm.btnNew, Qt::LeftButton);
        const int row = AForm.grdSamplers->FocusedSourceRow();
        // New must append at the end and move the focus there: after the server's 4 samplers the
        // new row is row 4.
        ASSERT_EQ(row, AForm.DataSource()->RowCount() - 1);
        const QModelIndex name = AForm.DataSource()->index(row, AForm.DataSource()->ColumnOfItemCode(TdsSamplers::icSamplerNAME));
        ASSERT_TRUE(AForm.DataSource()->setData(name, AName));
    }

    int Selections = 0;
    qint64 Selected = 0;
};

TEST_F(SamplerDialogTest, ExecuteFocusesTheCurrentSamplerAndOkSelectsIt)
{
    TDialogLaunchersScope launchers;
    RegisterDialogLaunchers();
    // FocusedID gives 0 or an ID, so a -1 left over would show that the dialog was never reached.
    qint64 focused = -1;
    // Set up before the call that opens the dialog, because ExecuteEditSampler comes back only
    // when the dialog is done; the focus has to be read and Ok clicked from within.
    WhenShown<TfrmEditSampler>([&](TfrmEditSampler &AForm) {
        focused = FocusedID(AForm);
        QTest::mouseClick(AForm.btnOk, Qt::LeftButton);
    });
    std::optional<qint64> chosen;
    ExecuteEditSampler(2, [&](const TSampler &ASampler) { chosen = ASampler.SamplerID.Value(); });
    EXPECT_EQ(focused, 2);
    EXPECT_EQ(chosen, 2);
}

// New, a name, Enter: the name typed is what Save and Ok act on, wherever the focus went next.
TEST_F(SamplerDialogTest, NewSamplerConfirmedWithEnterIsSavedAndSelected)
{
    // Both ways have to end in exactly one POST: after an explicit Save, Ok must not send the
    // sampler a second time, and without one Ok has to save by itself.
    struct TCase
    {
        const char *Name;
        bool SaveFirst;
        QString Typed;
    };
    const TCase cases[] = {{"save, then ok", true, QStringLiteral("Els Visser")},
                           {"ok at once", false, QStringLiteral("Bram de Wit")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDialogLaunchersScope launchers;
        RegisterDialogLaunchers();
        // The cases share one server and its request log, so each counts from where it starts: the
        // second begins with the first one's POST already there.
        const int posts = Requests("POST", QStringLiteral("/sampler")).size();
        const QJsonArray before = Store().Array(QStringLiteral("samplers"));
        WhenShown<TfrmEditSampler>([&](TfrmEditSampler &AForm) {
            QApplication::setActiveWindow(&AForm);   // as the window manager would
            QTest::mouseClick(AForm.btnEdit, Qt::LeftButton);
            QTest::mouseClick(AForm.btnNew, Qt::LeftButton);
            // The keys go to whatever has the focus, asked anew for each one, so this works only
            // if New has opened the name for typing. toLatin1 limits the names in the table to
            // Latin-1 characters.
            for (const QChar ch : c.Typed)
                QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();   // the delegate commits Enter queued
            if (c.SaveFirst)
                QTest::mouseClick(AForm.btnSave, Qt::LeftButton);
            QTest::mouseClick(AForm.btnOk, Qt::LeftButton);
        });
        std::optional<qint64> chosen;
        // The dialog starts on sampler 2; getting 2 back would mean that the old sampler was
        // chosen and not the typed one.
        ExecuteEditSampler(2, [&](const TSampler &ASampler) { chosen = ASampler.SamplerID.Value(); });

        const QList<QJsonObject> sent = Requests("POST", QStringLiteral("/sampler"));
        ASSERT_EQ(sent.size(), posts + 1);
        const QJsonObject data = BodyOf(sent.last()).value(QStringLiteral("Data")).toObject();
        EXPECT_EQ(data.value(QStringLiteral("SamplerNAME")).toString(), c.Typed);
        // A new sampler goes out without the key altogether; the ID comes from the server.
        EXPECT_FALSE(data.contains(QStringLiteral("SamplerID")));
        // The sampler of row 1 is untouched, the typed one stored.
        for (const QJsonValue &value : before) {
            const QJsonObject old = value.toObject();
            EXPECT_EQ(Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerID"), old.value(QStringLiteral("SamplerID")).toDouble())
                          .value(QStringLiteral("SamplerNAME")),
                      old.value(QStringLiteral("SamplerNAME")));
        }
        const QJsonObject stored = Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerNAME"), c.Typed);
        ASSERT_FALSE(stored.isEmpty());
        // The typed row had no ID, so the chosen one must have been taken over from the server's
        // answer.
        EXPECT_EQ(chosen, stored.value(QStringLiteral("SamplerID")).toInteger());
    }
}

TEST_F(SamplerDialogTest, UnknownOrNoCurrentSamplerLeavesTheFocusAlone)
{
    // 0 stands for no current sampler, 99 for an ID that none of the loaded samplers has. In both
    // cases the list loads in full, and Ok stays disabled because no row has the focus.
    for (qint64 current : {qint64(0), qint64(99)}) {
        const auto form = Open(current);
        EXPECT_EQ(form->DataSource()->RowCount(), 4) << current;
        EXPECT_EQ(form->grdSamplers->FocusedSourceRow(), -1) << current;
        EXPECT_FALSE(form->actnSelectSampler->isEnabled()) << current;
    }
}

TEST_F(SamplerDialogTest, EditModeShowsAndEnablesTheListActions)
{
    // The four combinations show the rules: New follows edit mode alone, Ok follows the focused
    // row alone, and Save and Delete need both.
    struct TState
    {
        bool Editing;
        bool Focused;
        bool New, Save, Delete, Ok;
    };
    const TState states[] = {{false, false, false, false, false, false},
                             {false, true, false, false, false, true},
                             {true, false, true, false, false, false},
                             {true, true, true, true, true, true}};
    const auto form = Open(0);
    // One dialog goes through all the states, so the actions must also follow each change. The
    // third state comes after a focused one, which is why the focus is taken away explicitly.
    for (const TState &s : states) {
        form->SetEditMode(s.Editing);
        if (s.Focused)
            form->grdSamplers->FocusSourceRow(1);
        else
            form->grdSamplers->setCurrentIndex({});
        const QString why = QStringLiteral("editing %1 focused %2").arg(s.Editing).arg(s.Focused);
        EXPECT_EQ(form->actnNewSampler->isEnabled(), s.New) << why.toStdString();
        EXPECT_EQ(form->actnSaveSampler->isEnabled(), s.Save) << why.toStdString();
        EXPECT_EQ(form->actnDeleteSampler->isEnabled(), s.Delete) << why.toStdString();
        EXPECT_EQ(form->actnSelectSampler->isEnabled(), s.Ok) << why.toStdString();
        // Visibility depends on edit mode and not on the focus: in the third state Save and Delete
        // are visible but disabled.
        EXPECT_EQ(form->btnNew->isVisible(), s.Editing) << why.toStdString();
        EXPECT_EQ(form->btnSave->isVisible(), s.Editing) << why.toStdString();
        EXPECT_EQ(form->btnDelete->isVisible(), s.Editing) << why.toStdString();
        EXPECT_EQ(form->btnEdit->isChecked(), s.Editing) << why.toStdString();
    }
    // The grid takes no input outside edit mode.
    form->SetEditMode(false);
    // A row gets the focus first, since an edit call on an invalid index would open nothing in
    // either mode and the check would prove nothing.
    form->grdSamplers->FocusSourceRow(0);
    const QModelIndex name = form->grdSamplers->currentIndex();
    form->grdSamplers->edit(name);
    EXPECT_FALSE(form->grdSamplers->IsEditing());
}

TEST_F(SamplerDialogTest, OkOnANewSamplerSavesItAndSelectsTheSavedOne)
{
    const auto form = Open(2);
    ASSERT_EQ(FocusedID(*form), 2);
    TypeNewSampler(*form, QStringLiteral("Els Visser (car 5)"));
    // Ok is clicked without Save: it has to store the new row first and then hand over the sampler
    // with its new ID.
    QTest::mouseClick(form->btnOk, Qt::LeftButton);

    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/sampler"));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject data = BodyOf(posts.first()).value(QStringLiteral("Data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("SamplerNAME")).toString(), QStringLiteral("Els Visser (car 5)"));
    // Passes for a missing ID as well as for a null one; the test with the typed keys demands that
    // the key is missing.
    EXPECT_FALSE(data.value(QStringLiteral("SamplerID")).isDouble());

    const QJsonObject stored = Store().Find(QStringLiteral("samplers"), QStringLiteral("SamplerNAME"), QStringLiteral("Els Visser (car 5)"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(Selections, 1);
    EXPECT_EQ(Selected, stored.value(QStringLiteral("SamplerID")).toInteger());
    EXPECT_NE(Selected, 2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), int(mrOk));
}

TEST_F(SamplerDialogTest, RefusedSaveStaysOpenAndSelectsNothing)
{
    const auto form = Open(1);
    TypeNewSampler(*form, QStringLiteral("Anouk Bakker (car 2)"));
    const int rows = form->DataSource()->RowCount();
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    EXPECT_EQ(Selections, 0);
    EXPECT_TRUE(form->isVisible());
    // An ASSERT, because the lines below read the first record and need one to be there.
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.first().Caption, QStringLiteral("Sampler"));
    EXPECT_TRUE(FPresenter->Records.first().Text.startsWith(QStringLiteral("Error: "))) << FPresenter->Records.first().Text.toStdString();
    EXPECT_EQ(FPresenter->Records.first().Request.DlgType, mtError);
    // The typed row is still there to be corrected.
    EXPECT_EQ(form->DataSource()->RowCount(), rows);
    // Still without an ID, the row goes on counting as new, so a corrected name can be saved from
    // it.
    EXPECT_FALSE(form->DataSource()->Item(rows - 1)->SamplerID.HasValue());
}

TEST_F(SamplerDialogTest, FailedOrUnreadableSavesShowTheErrorOnce)
{
    struct TCase
    {
        const char *Why;
        TStandInFault Fault;
        bool DialogReports;
    };
    // DialogReports tells who speaks: the dialog reports the 500 and the unreadable 200 itself,
    // the latter because a good status with a body it cannot read is no saved sampler. The 403 is
    // left to the main window's procedure.
    const TCase cases[] = {
        {"500", TStandInFault::StatusHtml("POST", QStringLiteral("/sampler"), 500, QStringLiteral("broken")), true},
        {"unreadable 200", TStandInFault::StatusHtml("POST", QStringLiteral("/sampler"), 200, QStringLiteral("<html>")), true},
        {"403", TStandInFault::StatusHtml("POST", QStringLiteral("/sampler"), 403, QStringLiteral("no")), false}};
    for (const TCase &c : cases) {
        // Messages and statuses pile up over the whole test, so they are emptied for the counts of
        // each case to hold.
        FPresenter->Records.clear();
        ReportedStatuses.clear();
        TStandInFault fault = c.Fault;
        // The fault is used up by this case's one save and does not reach into the next.
        fault.Calls = 1;
        FServer->Server().AddFault(fault);
        const auto form = Open(0);
        form->SetEditMode(true);
        // Row 0 is an existing sampler: changes go out by the same POST as new samplers, so the
        // fault meets them too.
        form->grdSamplers->FocusSourceRow(0);
        EXPECT_EQ(form->SaveSampler(), nullptr) << c.Why;
        EXPECT_EQ(FPresenter->Records.size(), c.DialogReports ? 1 : 0) << c.Why;
        if (c.DialogReports && !FPresenter->Records.isEmpty()) {
            EXPECT_TRUE(FPresenter->Records.first().Text.startsWith(QStringLiteral("Error: "))) << c.Why;
        }
        // The main window's procedure hears only of what the dialog left to it.
        EXPECT_EQ(ReportedStatuses.contains(403), !c.DialogReports) << c.Why;
        EXPECT_FALSE(ReportedStatuses.contains(500)) << c.Why;
    }
}

TEST_F(SamplerDialogTest, DeletingAnUnsavedRowSendsNothingAndAsksNothing)
{
    const auto form = Open(0);
    TypeNewSampler(*form, QStringLiteral("Typo"));
    // The server's 4 rows and the typed one, which the server knows nothing of.
    ASSERT_EQ(form->DataSource()->RowCount(), 5);
    QTest::mouseClick(form->btnDelete, Qt::LeftButton);
    EXPECT_EQ(form->DataSource()->RowCount(), 4);
    EXPECT_TRUE(FPresenter->Records.isEmpty());
    EXPECT_TRUE(Requests("DELETE", QStringLiteral("/sampler")).isEmpty());
}

TEST_F(SamplerDialogTest, DeleteAsksAndSendsOnlyOnOk)
{
    const auto form = Open(3);
    form->SetEditMode(true);
    ASSERT_EQ(FocusedID(*form), 3);

    // The answer is queued before the action, since the question is asked and answered while
    // trigger is still running.
    FPresenter->Answers.push_back(mrCancel);
    form->actnDeleteSampler->trigger();
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.first().Caption, QStringLiteral("Delete sampler"));
    EXPECT_EQ(FPresenter->Records.first().Text, QStringLiteral("This will delete the sampler and any reference to it"));
    EXPECT_EQ(FPresenter->Records.first().Request.DefaultButton, mdbCancel);
    EXPECT_TRUE(Requests("DELETE", QStringLiteral("/sampler")).isEmpty());

    FPresenter->Answers.push_back(mrOk);
    form->actnDeleteSampler->trigger();
    // The row leaves the list only some time after the action, so its going is waited for before
    // the request is examined.
    ASSERT_TRUE(WaitFor([&] { return form->DataSource()->RowCount() == 3; }));
    const QList<QJsonObject> deletes = Requests("DELETE", QStringLiteral("/sampler"));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes.first().value(QStringLiteral("query")).toObject().value(QStringLiteral("SAMPLERID")).toString(), QStringLiteral("3"));
    EXPECT_EQ(form->DataSource()->FindRow(TdsSamplers::icSamplerID, Variant(qint64(3))), -1);
}

TEST_F(SamplerDialogTest, FailedDeleteShowsTheErrorAndReloads)
{
    const auto form = Open(2);
    form->SetEditMode(true);
    TStandInFault fault = TStandInFault::StatusJson("DELETE", QStringLiteral("/sampler"), 500, QJsonObject{{QStringLiteral("Message"), QStringLiteral("gone wrong")}});
    fault.Calls = 1;
    FServer->Server().AddFault(fault);
    // Opening the dialog has already fetched the list, so a reload shows as one more GET than now.
    const int listsBefore = int(Requests("GET", QStringLiteral("/samplerlist")).size());
    FPresenter->Answers.push_back(mrOk);
    form->actnDeleteSampler->trigger();
    ASSERT_TRUE(WaitFor([&] { return int(Requests("GET", QStringLiteral("/samplerlist")).size()) > listsBefore; }));
    // Record 0 is the question that was answered with Ok, record 1 the error.
    ASSERT_EQ(FPresenter->Records.size(), 2);
    // The answer's message, not the answer.
    EXPECT_EQ(FPresenter->Records.at(1).Text, QStringLiteral("Error: gone wrong"));
    // Nothing was deleted on the server, so the reload has to show sampler 2 along with the
    // others.
    EXPECT_EQ(form->DataSource()->RowCount(), 4);
    EXPECT_TRUE(ReportedStatuses.isEmpty());
}

} // namespace
