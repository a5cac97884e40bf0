// The farm, animal and sampler dialogs for the eye, written as PNG files when
// KRD_SCREENSHOT_DIR names a folder (run under Xvfb at 100 % and 150 %); skipped otherwise.

#include "DialogTestSupport.h"

#include "fClient.EditAnimal.h"
#include "fClient.EditFarm.h"
#include "fClient.EditSampler.h"
#include "tvnGridView.h"

#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

namespace {

class DialogScreenshotTest : public TDialogServerTest
{
protected:
    void SetUp() override
    {
        FFolder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
        if (FFolder.isEmpty())
            GTEST_SKIP() << "KRD_SCREENSHOT_DIR not set";
        QDir().mkpath(FFolder);
        TDialogServerTest::SetUp();
    }
    bool Save(QWidget &AWidget, const QString &AName)
    {
        // Gives pending layout and paint events time to run before the grab. The scale ends up in
        // the name, so "sampler" at 1.5 becomes sampler_1.5.png and does not overwrite the run at
        // 1.
        QTest::qWait(80);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        return AWidget.grab().save(FFolder + QLatin1Char('/') + AName + QLatin1Char('_') + scale + QStringLiteral(".png"));
    }
    QString FFolder;
};

TEST_F(DialogScreenshotTest, FarmDialogTabs)
{
    for (const QString &user : {QStringLiteral("admin"), QStringLiteral("koda")}) {
        // The rights manager reads the group once, so the second user needs a fresh container.
        FreeManagerContainer();
        CreateManagerContainer();
        RegisterRestActionManager(*GetManagerContainer());
        RegisterRightsManager(*GetManagerContainer());
        GetManagerContainer()->Build();
        LogInAs(user);
        TfrmEditFarm form;
        form.SetFarmID(user == QStringLiteral("admin") ? 1 : 3);
        form.show();
        for (int tab = 0; tab < form.pcBase->count(); ++tab) {
            // File names keep the real tab index, so a hidden tab leaves a gap in the numbers.
            if (!form.pcBase->isTabVisible(tab))
                continue;
            form.pcBase->setCurrentIndex(tab);
            EXPECT_TRUE(Save(form, QStringLiteral("farm_%1_tab%2").arg(user).arg(tab)));
        }
    }
}

TEST_F(DialogScreenshotTest, AnimalDialogWithItsPopup)
{
    TfrmEditAnimal form(0);
    form.SetSearchVisible(true);
    form.SetFarmID(1);
    form.setWindowTitle(QStringLiteral("New Animal"));
    form.show();
    QApplication::setActiveWindow(&form);
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("edtName"));
    name->setFocus();
    QTest::qWait(50);
    // Key events instead of setText, so that the editor's own key handling runs.
    QTest::keyClicks(name, QStringLiteral("e"));
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_TRUE(Save(form, QStringLiteral("animal_new_popup")));
    TfrmEditAnimal stored(3);
    stored.SetFarmID(1);
    stored.show();
    EXPECT_TRUE(Save(stored, QStringLiteral("animal_stored")));
    stored.pcBase->setCurrentIndex(1);
    EXPECT_TRUE(Save(stored, QStringLiteral("animal_reproductions")));
}

TEST_F(DialogScreenshotTest, SamplerDialogInEditMode)
{
    TfrmEditSampler form;
    form.SetCurrentID(2);
    form.show();
    EXPECT_TRUE(Save(form, QStringLiteral("sampler")));
    form.SetEditMode(true);
    EXPECT_TRUE(Save(form, QStringLiteral("sampler_edit")));
}

} // namespace
