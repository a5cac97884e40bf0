/*
 * Hands the painting of menu items to the viewer's theme and keeps the root list of the item tree.
 * A Paint method takes the viewer from ViewData(), gathers a paint record for it and picks the
 * theme's popup or root routine. Clicking a sub-menu item runs the inherited click and then asks
 * the viewer to open the sub-menu. Changes to the root numbering flag and swaps of root items are
 * broadcast to the form components that implement the notification interface.
 */
#include "tvnMenuEditorEx.h"

#include "tvnLookAndFeel.h"

#include <QMenu>

// ---- items ----

void TtvnMenuItemEx::Paint(QPainter *ACanvas)
{
    ItvnMenuViewer *view = ViewData()->View;
    TtvnTheme *theme = ViewerTheme();
    if (!view || !theme)
        return;
    const TtvnItemPaintData data = ItemPaintData(view);
    if (view->IsPopupView())
        theme->PaintMenuItem(ACanvas, data);
    else
        theme->PaintRootMenuItem(ACanvas, data);
}

void TtvnSubMenuItemEx::Click()
{
    // The click may destroy this item; the guarded pointer is then null and ShowSubMenu is not
    // called on a dead object.
    const QPointer<TtvnSubMenuItemEx> self(this);
    TtvnBaseContainerItemEx::Click();
    if (self)
        ShowSubMenu();
}

void TtvnSubMenuItemEx::ShowSubMenu()
{
    if (ItvnMenuViewer *view = ViewData()->View)
        view->DoPopup(this);
}

void TtvnSubMenuItemEx::Paint(QPainter *ACanvas)
{
    ItvnMenuViewer *view = ViewData()->View;
    TtvnTheme *theme = ViewerTheme();
    if (!view || !theme)
        return;
    const TtvnItemPaintData data = ItemPaintData(view);
    if (view->IsPopupView())
        theme->PaintSubMenuItem(ACanvas, data);
    else
        theme->PaintRootSubMenuItem(ACanvas, data);
}

void TtvnSeparatorMenuItemEx::Paint(QPainter *ACanvas)
{
    ItvnMenuViewer *view = ViewData()->View;
    TtvnTheme *theme = ViewerTheme();
    if (!view || !theme)
        return;
    TtvnItemPaintData data = ItemPaintData(view);
    data.Images = view->Images();
    // The number is one more than the count of entries before the separator that show a number. At
    // index 3, after two plain items and another separator, it is 2 + 1 = 3. A negative index
    // leaves the number of the record as it is.
    if (AutoMenuNumber()) {
        if (auto *container = dynamic_cast<IMenuItemContainer *>(Parent())) {
            const int index = container->GetItemIndex(this);
            if (index >= 0) {
                int n = 0;
                for (int i = 0; i < index; ++i)
                    if (container->GetItem(i)->MenuNumberVisible())
                        ++n;
                data.MenuNumber = n + 1;
            }
        }
    }
    if (view->IsPopupView())
        theme->PaintSeparatorMenuItem(ACanvas, data);
    else
        theme->PaintRootSeparatorMenuItem(ACanvas, data);
}

// ---- TtvnMenuEditorEx ----

TtvnMenuEditorEx::TtvnMenuEditorEx(QObject *AOwner) : TtvnComponent(AOwner) {}

TtvnMenuEditorEx::~TtvnMenuEditorEx()
{
    Destroying();
    // The items die with their owner; those listed here no longer have this parent.
    const QList<TtvnBaseItemEx *> items = FItems.Items();
    // The list is emptied first and the loop walks a copy, so nothing that SetParent sets off can
    // change the list being walked.
    FItems.Clear();
    for (TtvnBaseItemEx *item : items)
        if (item->Parent() == this)
            item->SetParent(nullptr);
}

void TtvnMenuEditorEx::SetAutoNumberRoot(bool Value)
{
    if (Value == FAutoNumberRoot)
        return;
    FAutoNumberRoot = Value;
    SendChangeNotification();
}

void TtvnMenuEditorEx::ExchangeItem(int AIndex1, int AIndex2)
{
    FItems.Exchange(AIndex1, AIndex2);
    SendChangeNotification();
}

void TtvnMenuEditorEx::SendChangeNotification()
{
    ForEachFormComponent([](QObject *AComponent) {
        if (auto *receiver = dynamic_cast<IMenuEditorChangeNotification *>(AComponent))
            receiver->MenuEditorChanged();
    });
}

void TtvnMenuEditorEx::Clear()
{
    // Going backwards keeps the indexes still to be visited valid while entries disappear.
    for (int i = FItems.Count() - 1; i >= 0; --i)
        Delete(FItems.GetMenuItem(i));
}

void TtvnMenuEditorEx::InitiateAction()
{
    // Walks a copy, so an action that changes the root list does not disturb the loop.
    for (TtvnBaseItemEx *item : QList<TtvnBaseItemEx *>(FItems.Items()))
        item->InitiateAction();
}
