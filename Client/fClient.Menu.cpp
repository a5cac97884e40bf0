/*
 * Builds the tile menu from the menu manager's tree and keeps its captions in the chosen language.
 * The constructor lays the tile control over a gradient, creates the data module that supplies
 * icons and runs commands, and only then loads the tiles, which take both from it. A click on a
 * tile without a submenu passes its sender to the data module. Going up finds the action of the
 * screen's source id and opens that action's parent through the tab manager.
 */
#include "fClient.Menu.h"

#include "Shared.TDIManager.Intf.h"
#include "Shared.TranslationManager.h"
#include "dClient.Main.Menu.h"
#include "tvnGradientPanel.h"
#include "tvnImageList.h"
#include "tvnMenuActions.h"
#include "tvnMenuEditorEx.h"
#include "tvnTileControl.h"
#include "uClient.MenuManager.h"
#include "uClient.TDIManager.h"
#include "uColor.h"

#include <QResizeEvent>

TfrmClientMenu::TfrmClientMenu(QWidget *AParent)
    : TfrmClientBase(AParent)
{
    setObjectName(QStringLiteral("frmClientMenu"));
    setWindowTitle(QStringLiteral("Menu"));
    resize(477, 337);

    tvnTileControl = new TtvnTileControl(this);
    tvnTileControl->setObjectName(QStringLiteral("tvnTileControl"));
    QFont tileFont(QStringLiteral("Tahoma"));
    tileFont.setPixelSize(15);
    tvnTileControl->setFont(tileFont);
    tvnTileControl->setFocusPolicy(Qt::StrongFocus);
    // The arrow keys work on the tiles as soon as the menu shows, without a click first.
    setFocusProxy(tvnTileControl);
    tvnTileControl->TileSettings()->Width = 200;
    tvnTileControl->TileSettings()->Height = 130;
    tvnTileControl->TileSettings()->ShowCaption = true;
    tvnTileControl->SetTileMarginX(5);
    tvnTileControl->SetTileMarginY(5);
    tvnTileControl->SetAlignment(Qt::AlignLeft);

    tvnGradientPanel1 = new TtvnGradientPanel(tvnTileControl);
    tvnGradientPanel1->setObjectName(QStringLiteral("tvnGradientPanel1"));
    tvnGradientPanel1->GradientStyle()->SetDirection(drTopBottom);
    tvnGradientPanel1->GradientStyle()->SetColorBegin(clGray);
    tvnGradientPanel1->GradientStyle()->SetColorEnd(clWhite);
    tvnGradientPanel1->GradientStyle()->SetSteps(255);
    // The gradient shares its parent with the tiles, so it goes to the bottom of the stack to stay
    // behind them.
    tvnGradientPanel1->lower();

    if (IClientMainForm *main = MainForm())
        tvnTileControl->SetLookAndFeelController(main->LookAndFeelController());
    FdmMenuActions = new TdmClientMenu(this);
    tvnTileControl->SetImageList(FdmMenuActions->ilMainMenu);
    LoadMenu();
    // A language chosen after the tiles were made (the login's) shows on them too.
    connect(TTranslationManager::Instance().get(), &TTranslationManager::LanguageChanged, this, [this] {
        // The text is taken from the action again, because the tile's own caption is already
        // translated; a tile without an action keeps its caption.
        for (int i = 0; i < tvnTileControl->TileCount(); ++i)
            if (TtvnTile *tile = tvnTileControl->GetTile(i); tile && tile->Action())
                tile->SetCaption(TranslateText(tile->Action()->Caption()));
    });
}

TfrmClientMenu::~TfrmClientMenu()
{
    // The tiles go before the data module whose icons and handler they use.
    delete tvnTileControl;
    tvnTileControl = nullptr;
}

void TfrmClientMenu::resizeEvent(QResizeEvent *AEvent)
{
    TfrmClientBase::resizeEvent(AEvent);
    tvnTileControl->setGeometry(rect());
    // The gradient is a child of the tile control, so it is sized in that control's coordinates,
    // after the control has its new size.
    tvnGradientPanel1->setGeometry(tvnTileControl->rect());
}

void TfrmClientMenu::LoadMenu()
{
    TtvnBaseItemEx *root = nullptr;
    if (!GetMenuManager()->FindMenuItem(0, root))
        return;
    auto *container = qobject_cast<TtvnBaseContainerItemEx *>(root);
    if (!container)
        return;
    // Both early returns lie before this line: without a usable root the present tiles stay as
    // they are, and no update is left open.
    tvnTileControl->BeginUpdate();
    tvnTileControl->TileActions().clear();
    for (int i = 0; i < container->Count(); ++i) {
        TtvnBaseItemEx *item = container->GetItem(i);
        // Every visible child gets a tile, a separator too (an empty tile without command).
        if (!item || !item->Visible())
            continue;
        auto *tile = new TtvnTile(tvnTileControl, tvnTileControl);
        tile->SetAction(item->Action());
        tile->SetFormID(item->FormID());
        // The server names the items in English, as the program writes its own texts.
        tile->SetCaption(TranslateText(item->Caption()));
        tile->SetEnabled(item->Enabled());
        // A menu number that is no integer becomes -1: "12" gives 12, while "A1" or an empty text
        // gives -1.
        bool isNumber = false;
        const int number = item->MenuNumber().toInt(&isNumber);
        tile->SetMenuNumber(isNumber ? number : -1);
        const bool subMenu = qobject_cast<TtvnSubMenuItemEx *>(item) != nullptr;
        tile->SetHasSubMenu(subMenu);
        if (!subMenu) {
            // The handler keeps a bare pointer to the data module, so the tiles must not outlive
            // it.
            TdmClientMenu *actions = FdmMenuActions;
            tile->OnClick = [actions](QObject *ASender) { actions->DoExecuteAction(ASender); };
        }
        const int icon = TdmClientMenu::IconIndexOfFormID(item->FormID());
        if (icon >= 0)
            tile->SetPicture(FdmMenuActions->ilMainMenu->Image(icon));
        tvnTileControl->AddTile(tile);
    }
    tvnTileControl->EndUpdate();
}

// Does nothing when the source id has no action or that action has no parent.
void TfrmClientMenu::GoToParentMenu()
{
    TtvnMMAction *action = nullptr;
    if (GetMenuManager()->FindAction(SourceId(), action) && action->ParentAction())
        GetTDIManager()->OpenForm(action->ParentAction(), false);
}

void RegisterClientMenuForm()
{
    RegisterFormClass<TfrmClientMenu>();
}
