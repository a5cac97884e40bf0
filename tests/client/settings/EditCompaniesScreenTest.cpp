// The company meta data screen against the demo server.

#include "SettingsScreenTestSupport.h"

#include "tvnGridView.h"
#include "uClient.Company.Datasource.h"

#include <QAbstractProxyModel>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <set>

namespace {

QByteArray PictureBytes(const char *AFormat, QColor AColor)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(AColor);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&image).drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Hi"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, AFormat);
    return bytes;
}

int IndexOfCompany(QComboBox *ACombo, const QString &AName)
{
    // The match is on the whole text and gives -1 when the name is not listed.
    return ACombo->findText(AName, Qt::MatchExactly);
}

} // namespace

class TEditCompaniesScreenTest : public TSettingsScreenTest
{
protected:
    // EXPECT is used because ASSERT cannot leave a function that returns a value. Open gives null
    // when form 18 is of another class, so each test asserts the pointer again before using it.
    TfrmEditCompanies *OpenCompanies()
    {
        Start();
        TfrmEditCompanies *screen = Open<TfrmEditCompanies>(18);
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Chooses the company as the user does.
    void Choose(TfrmEditCompanies *AScreen, const QString &AName)
    {
        const int index = IndexOfCompany(AScreen->cbCompany, AName);
        ASSERT_GE(index, 0) << AName.toStdString();
        AScreen->cbCompany->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt keeps for choices made by the
        // user, so the signal is sent by hand.
        Q_EMIT AScreen->cbCompany->activated(index);
        ASSERT_NE(AScreen->DataSource()->Company(), nullptr);
    }
    // Needs at least one earlier post, because constLast may not be called on an empty list.
    QJsonObject LastPost() { return BodyOf(Requests("POST", QStringLiteral("/company/editform")).constLast()); }
    QString FirstCompanyName() { return FServer->Server().Store().Array(QStringLiteral("companies")).at(0).toObject().value(QStringLiteral("CompanyName")).toString(); }
};

// Works out the expected kind independently before each add and compares it with what the screen
// appended, until no kind is left.
TEST_F(TEditCompaniesScreenTest, AddGivesTheNextUnusedKindUntilAllAreUsed)
{
    TfrmEditCompanies *screen = OpenCompanies();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->btnSave->isEnabled());
    EXPECT_FALSE(screen->DataSource()->AddMetaItem());   // no company yet
    Choose(screen, FirstCompanyName());
    EXPECT_TRUE(screen->btnSave->isEnabled());
    TCompanyEditFormFull *company = screen->DataSource()->Company();
    // The loop adds one value per unused kind, so this is also the number of values expected at
    // the end.
    size_t kinds = company->ValueTypeCodelist.size();
    while (true) {
        std::set<qint32> used;
        for (const auto &value : company->MetaValues)
            used.insert(value->Kind);
        // Stays -1 when each code is in use. With codes 1, 2, 3 and values of kinds 1 and 3, the
        // first round expects 2 and the next finds -1 and ends the loop.
        qint64 expected = -1;
        // The order of the code list decides which free kind comes first, not the order of the
        // rows.
        for (const auto &code : company->ValueTypeCodelist)
            if (!used.count(qint32(code->code))) {
                expected = code->code;
                break;
            }
        const int rows = screen->DataSource()->RowCount();
        screen->AddMetaItem();
        if (expected < 0) {
            // With no kind left, adding must leave the rows as they are.
            EXPECT_EQ(screen->DataSource()->RowCount(), rows);
            break;
        }
        ASSERT_EQ(screen->DataSource()->RowCount(), rows + 1);
        EXPECT_EQ(company->MetaValues.back()->Kind, expected);
        // A new value starts with Ignore null; it has not been marked by an edit yet.
        EXPECT_TRUE(company->MetaValues.back()->Ignore.IsNull());
    }
    EXPECT_EQ(company->MetaValues.size(), kinds);
}

// Follows the New button through a listed name, an unknown name and an empty one, then carries a
// new company through to its save.
TEST_F(TEditCompaniesScreenTest, NewIsEnabledOnlyForATypedNameThatIsNoCompany)
{
    TfrmEditCompanies *screen = OpenCompanies();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->cbCompany->count(), FServer->Server().Store().Array(QStringLiteral("companies")).size());
    Choose(screen, FirstCompanyName());
    EXPECT_FALSE(screen->btnNew->isEnabled());
    // Setting the text of the line edit leaves the list alone, so this is a typed name without a
    // matching entry.
    screen->cbCompany->lineEdit()->setText(QStringLiteral("Fresh Herds"));
    EXPECT_TRUE(screen->btnNew->isEnabled());
    screen->cbCompany->lineEdit()->clear();
    EXPECT_FALSE(screen->btnNew->isEnabled());

    // A new company: saved, listed in the combo box and selected.
    screen->cbCompany->lineEdit()->setText(QStringLiteral("Fresh Herds"));
    screen->btnNew->click();
    ASSERT_NE(screen->DataSource()->Company(), nullptr);
    EXPECT_EQ(screen->DataSource()->Company()->CompanyName.Value(), QStringLiteral("Fresh Herds"));
    // A new company starts without values, so the row added next is row 0.
    EXPECT_EQ(screen->DataSource()->RowCount(), 0);
    screen->AddMetaItem();
    ASSERT_TRUE(screen->DataSource()->setData(screen->DataSource()->index(0, 1), QStringLiteral("Fresh")));
    screen->btnSave->click();
    // The whole list is compared, so an extra dialog would fail here as well as a missing one.
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Company: Company data saved")}));
    // The store has gained the company by now, so equal counts show that the combo box was filled
    // again.
    EXPECT_EQ(screen->cbCompany->count(), FServer->Server().Store().Array(QStringLiteral("companies")).size());
    EXPECT_EQ(screen->cbCompany->currentText(), QStringLiteral("Fresh Herds"));
    // A positive ID shows that the form holds the saved company.
    EXPECT_GT(screen->DataSource()->Company()->ID.Value(), 0);
    EXPECT_FALSE(screen->btnNew->isEnabled());
}

// Edits the text in row 0 and the picture in row 1, then compares the posted JSON with both and
// checks that the other rows are posted unmarked.
TEST_F(TEditCompaniesScreenTest, EditsArePostedAndPicturesKeepTheirBytes)
{
    TfrmEditCompanies *screen = OpenCompanies();
    ASSERT_NE(screen, nullptr);
    Choose(screen, FirstCompanyName());
    TdsCompany *model = screen->DataSource();
    ASSERT_GE(model->RowCount(), 2);
    // A text edit marks its row to be taken over.
    ASSERT_TRUE(model->setData(model->index(0, model->ColumnOfItemCode(TdsCompany::ccText)), QStringLiteral("A new text")));
    // Ignore has three states here: null for an untouched row, and a value of false for one whose
    // edit is to be taken over.
    EXPECT_TRUE(model->Company()->MetaValues[0]->Ignore.HasValue());
    EXPECT_FALSE(model->Company()->MetaValues[0]->Ignore.Value());

    // The picture from the file chooser, as its own bytes (a JPEG stays a JPEG).
    QTemporaryDir folder;
    // JPEG loses detail when encoded again, so comparing with these exact bytes would reveal a
    // picture that was decoded and re-encoded on its way.
    const QByteArray jpeg = PictureBytes("JPG", Qt::darkGreen);
    const QString picture = folder.filePath(QStringLiteral("logo.jpg"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    // Closing writes out the buffered bytes, so the whole file is on disk before LoadPicture reads
    // it.
    file.close();
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("no picture at all");
    notes.close();
    // One name is used up by each LoadPicture call: the text file, the picture, and an empty name
    // that stands for a cancelled chooser.
    FPresenter->FileNames = {text, picture, QString()};
    EXPECT_FALSE(screen->LoadPicture(1));   // not a picture: refused with a message
    EXPECT_EQ(FPresenter->Records.size(), 2);   // the file dialog and the message
    EXPECT_TRUE(screen->LoadPicture(1));
    EXPECT_FALSE(screen->LoadPicture(1));   // cancelled
    // Checked after the cancelled call, so it also shows that cancelling leaves the loaded picture
    // in place.
    EXPECT_EQ(model->PictureData(1), jpeg);
    EXPECT_FALSE(model->data(model->index(1, model->ColumnOfItemCode(TdsCompany::ccData)), Qt::DecorationRole).isNull());
    Screenshot(FWindow.get(), QStringLiteral("edit-companies"));

    // Drops the records of the file dialogs and the refusal, so that Messages holds just the
    // outcome of the save.
    FPresenter->Records.clear();
    screen->btnSave->click();
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Company: Company data saved")}));
    const QJsonArray posted = LastPost().value(QStringLiteral("MetaValues")).toArray();
    ASSERT_GE(posted.size(), 2);
    EXPECT_EQ(posted.at(0).toObject().value(QStringLiteral("Ignore")), QJsonValue(false));
    EXPECT_EQ(posted.at(0).toObject().value(QStringLiteral("Value")).toString(), QStringLiteral("A new text"));
    // The line breaks are taken out of the Base64 text before decoding; the result must equal the
    // file's bytes.
    EXPECT_EQ(QByteArray::fromBase64(posted.at(1).toObject().value(QStringLiteral("Data")).toString().remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).toLatin1()),
              jpeg);
    // Rows from 2 on were not edited. Ignore may be posted as null or left out, and a missing key
    // reads as undefined.
    for (qsizetype i = 2; i < posted.size(); ++i) {
        const QJsonValue ignore = posted.at(i).toObject().value(QStringLiteral("Ignore"));
        EXPECT_TRUE(ignore.isNull() || ignore.isUndefined()) << i;
    }

    // Clearing the picture cell removes the stream.
    const int row = 1;
    // ClearPicture runs only when setData returns false, so either way of clearing is accepted.
    ASSERT_TRUE(model->setData(model->index(row, model->ColumnOfItemCode(TdsCompany::ccData)), QVariant(), TtvnGridModel::ValueRole)
                || model->ClearPicture(row));
    // The stream itself must be gone, not merely emptied.
    EXPECT_EQ(model->Company()->MetaValues[row]->Data, nullptr);
}

// Grabs the pixels of each picture cell and counts light and dark ones, since a light banner on a
// light cell could be drawn and still not be seen.
TEST_F(TEditCompaniesScreenTest, LightBannersShowOnTheirCells)
{
    TfrmEditCompanies *screen = OpenCompanies();
    ASSERT_NE(screen, nullptr);
    // The user picks the company in the combo box with the keyboard.
    const int index = IndexOfCompany(screen->cbCompany, QStringLiteral("Demo Dairy Services"));
    ASSERT_GE(index, 0);
    screen->cbCompany->setFocus();
    QTest::keyClick(screen->cbCompany, Qt::Key_Home);
    // Counts from wherever Home left the selection. From -1 to a target of 2 it presses Down three
    // times: 0, 1, 2.
    for (int i = screen->cbCompany->currentIndex(); i < index; ++i)
        QTest::keyClick(screen->cbCompany, Qt::Key_Down);
    TdsCompany *model = screen->DataSource();
    ASSERT_NE(model->Company(), nullptr);
    ASSERT_EQ(model->Company()->CompanyName.Value(), QStringLiteral("Demo Dairy Services"));
    // Gives the rows more height to show in, as only what lies in the viewport can be grabbed.
    screen->grdCompany->resize(screen->grdCompany->width(), 600);
    QTest::qWait(50);
    Screenshot(FWindow.get(), QStringLiteral("edit-companies-banners"));

    const int dataColumn = model->ColumnOfItemCode(TdsCompany::ccData);
    int pictures = 0;
    for (int row = 0; row < model->RowCount(); ++row) {
        if (model->PictureData(row).isEmpty())
            continue;
        ++pictures;
        QModelIndex cell = model->index(row, dataColumn);
        // visualRect needs an index of the view's own model, so the source index is mapped when a
        // proxy sits in between.
        if (auto *proxy = qobject_cast<QAbstractProxyModel *>(screen->grdCompany->model()))
            cell = proxy->mapFromSource(cell);
        const QRect rect = screen->grdCompany->visualRect(cell);
        ASSERT_FALSE(rect.isEmpty()) << row;
        // Grayscale8 stores one byte per pixel, so a scan line can be indexed by x and gives a
        // grey from 0 to 255.
        const QImage shown = screen->grdCompany->viewport()->grab(rect).toImage().convertToFormat(QImage::Format_Grayscale8);
        // The picture is seen when the cell holds both light and dark areas of some size.
        int light = 0;
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int grey = shown.constScanLine(y)[x];
                // Greys from 120 to 200 count as neither light nor dark.
                light += grey > 200 ? 1 : 0;
                dark += grey < 120 ? 1 : 0;
            }
        const int area = shown.width() * shown.height();
        // A cell of 200 by 60 has 12000 pixels and needs more than 240 light and more than 600
        // dark ones.
        EXPECT_GT(light, area / 50) << "row " << row;
        EXPECT_GT(dark, area / 20) << "row " << row << ": the banner disappears into its cell";
    }
    // Without this count the test would pass when no row had a picture at all.
    EXPECT_EQ(pictures, 2);
}

// Saves a company under a name that is already taken and checks that the refusal costs the user
// nothing that was typed.
TEST_F(TEditCompaniesScreenTest, ARefusedSaveKeepsTheForm)
{
    TfrmEditCompanies *screen = OpenCompanies();
    ASSERT_NE(screen, nullptr);
    // A new company with another company's name, typed in other case.
    screen->cbCompany->lineEdit()->setText(FirstCompanyName().toUpper());
    // The upper-case spelling counts as a new name for the button, so the refusal comes only with
    // the save.
    ASSERT_TRUE(screen->btnNew->isEnabled());
    screen->btnNew->click();
    screen->AddMetaItem();
    ASSERT_TRUE(screen->DataSource()->setData(screen->DataSource()->index(0, 1), QStringLiteral("Kept text")));
    TCompanyEditFormFull *before = screen->DataSource()->Company();
    screen->btnSave->click();
    ASSERT_EQ(FPresenter->Records.size(), 1);
    EXPECT_EQ(FPresenter->Records.constFirst().Request.DlgType, mtError);
    EXPECT_TRUE(FPresenter->Records.constFirst().Text.startsWith(QStringLiteral("Error: ")));
    // The same object must still be there, not a reloaded copy.
    EXPECT_EQ(screen->DataSource()->Company(), before);
    EXPECT_EQ(screen->DataSource()->GetValue(0, TdsCompany::ccText).ToString(), QStringLiteral("Kept text"));
    EXPECT_EQ(screen->cbCompany->count(), FServer->Server().Store().Array(QStringLiteral("companies")).size());
}

// Makes the request behind New fail and checks that the company on screen is neither replaced nor
// renamed.
TEST_F(TEditCompaniesScreenTest, AFailedNewKeepsTheShownCompanyAsItIs)
{
    TfrmEditCompanies *screen = OpenCompanies();
    ASSERT_NE(screen, nullptr);
    Choose(screen, FirstCompanyName());
    TCompanyEditFormFull *shown = screen->DataSource()->Company();
    // Added after Choose, so the first company loads without the fault.
    FServer->Server().AddFault(TStandInFault::StatusJson("GET", QStringLiteral("/company/editform"), 500, QJsonObject{}));
    screen->cbCompany->lineEdit()->setText(QStringLiteral("Another name"));
    screen->btnNew->click();
    EXPECT_EQ(screen->DataSource()->Company(), shown);
    // The typed name must not have leaked into the company that stays shown.
    EXPECT_EQ(shown->CompanyName.Value(), FirstCompanyName());
}
