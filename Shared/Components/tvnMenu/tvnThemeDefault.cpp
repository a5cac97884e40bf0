#include "tvnThemeDefault.h"

#include "tvnMenuEditorEx.h"

namespace {

class TThemeDefaultClass final : public TtvnThemeClass
{
public:
    QString ClassName() const override { return QStringLiteral("TtvnThemeDefault"); }
    const TtvnThemeClass *ClassParent() const override { return &TtvnTheme::ClassObject(); }
    QString ThemeName() const override { return QStringLiteral("Default Theme"); }
    std::unique_ptr<TtvnTheme> Create(const QString &AActiveColorScheme) const override
    {
        return std::make_unique<TtvnThemeDefault>(AActiveColorScheme);
    }
};

} // namespace

const TtvnThemeClass &TtvnThemeDefault::ClassObject()
{
    static const TThemeDefaultClass cls;
    return cls;
}

int TtvnThemeDefault::MenuItemHeight(QPainter *, QObject *AItem)
{
    if (qobject_cast<TtvnMenuItemEx *>(AItem) || qobject_cast<TtvnSubMenuItemEx *>(AItem)) {
        // The viewer's image list decides; items not placed in a viewer have none.
        auto *item = static_cast<TtvnBaseItemEx *>(AItem);
        ItvnMenuViewer *view = item->ViewData()->View;
        if (TCustomImageList *images = view ? view->Images() : nullptr)
            return images->Height() + 6;
        return 22;
    }
    if (qobject_cast<TtvnSeparatorMenuItemEx *>(AItem))
        return 9;
    return 0;
}
