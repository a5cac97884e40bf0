#pragma once
// The tile menu's data: the tile icons and what a click on a tile does.

#include <QObject>

class QObject;
class TCustomImageList;

class TdmClientMenu : public QObject
{
    Q_OBJECT
public:
    explicit TdmClientMenu(QObject *AOwner = nullptr);

    // Eleven 64 x 64 icons.
    TCustomImageList *ilMainMenu = nullptr;

    // Starts drawing the icons on a thread of their own, for a menu made later (without it the
    // menu draws them itself, as the program's start does: it makes no thread).
    static void PrepareIcons();
    // Waits until icons being prepared are drawn: the drawing uses the application's fonts,
    // so it must end before the application does.
    static void WaitForPreparedIcons();

    // The icon of a form id; -1 for none.
    static int IconIndexOfFormID(int AFormID);

    // A tile was clicked: form id 0 or less selects the menu tab; a tab captioned as the tile
    // (any case) is selected; else the screen of the form id opens.
    void DoExecuteAction(QObject *ASender);
};
