#pragma once
// The menu manager as the tabbed-document manager sees it: the menu command of a form id.
// The manager turns the server's menu into commands; its client class is registered in the
// container under this interface.

class TtvnMMAction;

class ISharedClientMenuManager
{
public:
    virtual ~ISharedClientMenuManager() = default;
    // The command of AFormID: true and the command, or false and nullptr. The manager owns
    // its commands.
    virtual bool FindAction(int AFormID, TtvnMMAction *&AAction) = 0;
};
