// Items freed while lists still hold them, and a tile's own enabled state under a disabled
// window.

#include "tvnMenuEditorEx.h"
#include "tvnTileControl.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Listed through the editor's Add (no parent), through a container and twice over, then freed
// directly: every list forgets it, and freeing the lists afterwards reads no freed memory
// (the sanitizer build aborts on that).
TEST(ItemLifetime, AFreedItemLeavesEveryListThatHoldsIt)
{
    auto editor = std::make_unique<TtvnMenuEditorEx>();
    auto sub = std::make_unique<TtvnSubMenuItemEx>();
    auto *viaAdd = new TtvnMenuItemEx;
    auto *twice = new TtvnSeparatorMenuItemEx;
    auto *child = new TtvnMenuItemEx;
    auto *keep = new TtvnMenuItemEx;

    editor->Add(viaAdd);
    editor->Add(keep);
    editor->Insert(0, twice);
    editor->Add(twice);
    sub->Add(viaAdd);
    child->SetParent(sub.get());
    editor->Items()->SetMenuItem(1, child);   // takes the place of viaAdd there
    ASSERT_EQ(editor->Count(), 4);
    ASSERT_EQ(sub->Count(), 2);

    delete viaAdd;
    delete twice;
    EXPECT_EQ(editor->Count(), 2);
    EXPECT_EQ(editor->GetItemIndex(child), 0);
    EXPECT_EQ(editor->GetItemIndex(keep), 1);
    EXPECT_EQ(sub->Count(), 1);
    EXPECT_EQ(sub->GetItem(0), child);

    delete child;
    EXPECT_EQ(editor->Count(), 1);
    EXPECT_EQ(sub->Count(), 0);

    // The lists die first now; the item outlives them and must not reach back.
    editor.reset();
    sub.reset();
    delete keep;
}

TEST(ItemLifetime, AnItemRemovedFromAListIsNoLongerTrackedByIt)
{
    TtvnMenuEditorEx editor;
    auto *item = new TtvnMenuItemEx;
    {
        TtvnSubMenuItemEx sub;
        sub.Add(item);
        editor.Add(item);
        editor.Unlist(item);
        EXPECT_EQ(editor.Count(), 0);
        EXPECT_EQ(sub.Count(), 1);
    }
    // The sub-menu is gone and the editor let go: freeing the item touches neither.
    delete item;
    EXPECT_EQ(editor.Count(), 0);
}

TEST(ItemLifetime, DeleteThroughTheEditorStillFreesTheSubtree)
{
    TtvnMenuEditorEx editor;
    auto *data = new TtvnSubMenuItemEx(&editor);
    data->SetParent(&editor);
    QPointer<TtvnBaseItemEx> leaf = new TtvnMenuItemEx(&editor);
    leaf->SetParent(data);
    editor.Add(leaf);   // listed at the root as well
    editor.Delete(data);
    EXPECT_TRUE(leaf.isNull());
    EXPECT_EQ(editor.Count(), 0);
}

TEST(TileEnabled, ATileKeepsItsOwnValueWhileItsWindowIsDisabled)
{
    QWidget window;
    auto *control = new TtvnTileControl(&window);
    control->setGeometry(0, 0, 600, 400);
    auto *on = new TtvnTile(control, control);
    auto *off = new TtvnTile(control, control);
    off->SetEnabled(false);
    on->setGeometry(0, 0, 200, 100);
    off->setGeometry(0, 110, 200, 100);

    // As while a modal screen runs.
    window.setEnabled(false);
    EXPECT_TRUE(on->Enabled());
    EXPECT_TRUE(on->PaintData().Enabled);
    EXPECT_FALSE(off->Enabled());
    EXPECT_FALSE(off->PaintData().Enabled);

    window.setEnabled(true);
    EXPECT_TRUE(on->PaintData().Enabled);
    EXPECT_FALSE(off->PaintData().Enabled);
    off->SetEnabled(true);
    EXPECT_TRUE(off->PaintData().Enabled);
    on->SetEnabled(false);
    EXPECT_FALSE(on->Enabled());
}
