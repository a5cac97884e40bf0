// A note beside an editor (a refused key, a value it could not take) takes no click and no key:
// the next click meant for another editor of the window lands on that editor, and the note
// lies over no other editor. Clicks land where a user's would (the widget at that point of the
// screen), so a note lying over an editor would take them.

#include "journey/DialogSweep.h"

#include "cxtvnDateEdit.h"
#include "fClient.EditAnimal.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <iostream>
#include <limits>

namespace {

using namespace Journey;

QLabel *ShownNoteOf(QWidget *AWindow)
{
    auto *note = AWindow ? AWindow->window()->findChild<QLabel *>(QStringLiteral("EditorNote"), Qt::FindDirectChildrenOnly)
                         : nullptr;
    return note && note->isVisible() ? note : nullptr;
}

QRect GlobalRect(const QWidget *AWidget)
{
    return QRect(AWidget->mapToGlobal(QPoint(0, 0)), AWidget->size());
}

QString Describe(QWidget *AWidget)
{
    if (!AWidget)
        return QStringLiteral("nothing");
    return AWidget->objectName().isEmpty() ? QString::fromLatin1(AWidget->metaObject()->className()) : AWidget->objectName();
}

class EditorNoteJourneyTest : public TJourneyTest
{
protected:
    int RequestCount() const { return Requests({}, {}).size(); }
};

// New Animal on a 1366 x 768 screen: a letter typed into the ear tag (after the country) is refused beside it; the
// clicks into Name and Birthdate that follow land there, and what is typed after each goes
// into that field and is what is saved.
TEST_F(EditorNoteJourneyTest, ClicksAfterARefusedKeyLandOnTheEditorsClicked)
{
    FMain->resize(1366, 768);
    TModalSteps steps;
    steps.WhenShown<TfrmEditAnimal>([&](TfrmEditAnimal &ADialog) {
        WaitForServerQuiet([this] { return RequestCount(); });
        ClearRequests();
        auto *eartag = Child<QLineEdit>(&ADialog, QStringLiteral("edtEartag"));
        auto *name = Child<QLineEdit>(&ADialog, QStringLiteral("edtName"));
        auto *birth = Child<TcxtvnDateEdit>(&ADialog, QStringLiteral("dedtBirthDate"));
        ASSERT_TRUE(eartag && name && birth);
        ASSERT_TRUE(Focus(&ADialog, QStringLiteral("edtCountry")));
        Type(QStringLiteral("NL"));
        ASSERT_TRUE(Focus(eartag));
        Type(QStringLiteral("12x"));
        QLabel *note = ShownNoteOf(&ADialog);
        ASSERT_NE(note, nullptr) << "the refused key was not said";
        EXPECT_EQ(note->text(), QStringLiteral("Only digits can be typed here"));
        for (QWidget *other : {static_cast<QWidget *>(name), static_cast<QWidget *>(birth)})
            EXPECT_FALSE(GlobalRect(note).intersects(GlobalRect(other))) << "the note lies over " << Describe(other).toStdString();

        Click(name);
        EXPECT_EQ(Focused(), name) << "the click meant for Name went to " << Describe(Focused()).toStdString();
        Type(QStringLiteral("Tess"));
        Click(birth);
        EXPECT_TRUE(Focused() == birth || birth->isAncestorOf(Focused()))
            << "the click meant for Birthdate went to " << Describe(Focused()).toStdString();
        Type(QStringLiteral("5-6-2023"));
        EXPECT_EQ(name->text(), QStringLiteral("Tess"));
        EXPECT_EQ(birth->text().split(QRegularExpression(QStringLiteral("\\D+"))), QStringList({"5", "6", "2023"}))
            << birth->text().toStdString();

        Click(ADialog.btnSave);
        WaitForServerQuiet([this] { return RequestCount(); });
        EXPECT_FALSE(ADialog.isVisible()) << Messages().join(QLatin1Char('|')).toStdString();
        if (ADialog.isVisible())
            CloseDialog(&ADialog);
    });
    DialogLaunchers().EditAnimal(0, 1, false, {});
    EXPECT_TRUE(steps.AllRan());

    const QList<QJsonObject> posts = Requests("POST", QStringLiteral("/farms/animals/editform"));
    ASSERT_EQ(posts.size(), 1);
    QList<QJsonValue> names, births, eartags;
    CollectMember(BodyOf(posts.first()), QStringLiteral("Name"), names);
    CollectMember(BodyOf(posts.first()), QStringLiteral("Birthdate"), births);
    CollectMember(BodyOf(posts.first()), QStringLiteral("Eartag"), eartags);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first().toString(), QStringLiteral("Tess"));
    ASSERT_FALSE(births.isEmpty());
    EXPECT_TRUE(births.first().toString().startsWith(QLatin1String("2023-06-05"))) << births.first().toString().toStdString();
    ASSERT_FALSE(eartags.isEmpty());
    EXPECT_EQ(eartags.first().toString(), QStringLiteral("12"));
}

} // namespace
