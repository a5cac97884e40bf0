// The cell formatting objects: colours with their HTML text, copies that own their parts,
// filling a cell from another, and their JSON form.

#include "ConstraintTestObjects.h"

#include "uColorToHtml.h"
#include "uExceptions.h"

namespace {

// The shared sample cell. Italic, underline and the right and bottom borders stay unset, so tests
// can check that a copy keeps the false flags as well as the true ones.
std::unique_ptr<TSORestBaseCellValue> FormattedCell()
{
    auto cell = std::make_unique<TSORestBaseCellValue>();
    cell->SetCellColor(clYellow);
    cell->SetFontColor(RGBToColor(0x12, 0x34, 0x56));
    cell->SetFontBold(true);
    cell->SetFontStrikeOut(true);
    // The frame has to be created by hand before its members are set, whereas the font setters
    // above create the font themselves.
    cell->InnerBorder = std::make_unique<TSORestBaseCellFrame>();
    cell->InnerBorder->SetColor(clBtnFace);
    cell->InnerBorder->Left = true;
    cell->InnerBorder->Top = true;
    cell->InnerBorder->Width = 2;
    cell->Hint = QStringLiteral("Too low");
    cell->UIStyleID = 4;
    return cell;
}

} // namespace

TEST(CellFormatTest, SetColorKeepsTheHtmlText)
{
    // Plain and system colours are mixed. What a system colour looks like can depend on the
    // platform, so the expected text is asked of ColorToHtml.
    for (TColor color : {clRed, RGBToColor(0x12, 0x34, 0x56), clBtnFace, clWindowText}) {
        SCOPED_TRACE(color);
        TSORestBaseColor baseColor;
        baseColor.SetColor(color);
        EXPECT_EQ(baseColor.Color.Value(), color);
        EXPECT_EQ(baseColor.Html.Value(), ColorToHtml(color));
    }
    // A literal is checked once, because the loop would not notice an error in ColorToHtml itself.
    // TColor keeps red in its lowest byte while HTML puts it first, so swapped channels would give
    // #0000FF.
    TSORestBaseColor red;
    red.SetColor(clRed);
    EXPECT_EQ(red.Html.Value(), QStringLiteral("#FF0000"));
}

TEST(CellFormatTest, CreateFromCopies)
{
    EXPECT_EQ(TSORestBaseColor::CreateFrom(nullptr), nullptr);
    EXPECT_EQ(TSORestBaseFont::CreateFrom(nullptr), nullptr);
    EXPECT_EQ(TSORestBaseCellFrame::CreateFrom(nullptr), nullptr);

    // The colour is set again from the number: a stale HTML text is not copied.
    TSORestBaseColor source;
    source.Color = clBlue;
    source.Html = QStringLiteral("stale");
    const std::unique_ptr<TSORestBaseColor> color = TSORestBaseColor::CreateFrom(&source);
    EXPECT_EQ(color->Color.Value(), clBlue);
    EXPECT_EQ(color->Html.Value(), ColorToHtml(clBlue));

    // A colour object whose number was never set is an error to copy, unlike a null pointer, which
    // simply gives null.
    TSORestBaseColor empty;
    EXPECT_THROW(TSORestBaseColor::CreateFrom(&empty), Exception);

    const std::unique_ptr<TSORestBaseCellValue> cell = FormattedCell();
    const std::unique_ptr<TSORestBaseFont> font = TSORestBaseFont::CreateFrom(cell->Font.get());
    ASSERT_TRUE(font->Color);
    // Different addresses show that the nested colour was copied too. The value checks alone would
    // also pass for a shared object.
    EXPECT_NE(font->Color.get(), cell->Font->Color.get());
    EXPECT_EQ(font->Color->Color.Value(), RGBToColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(font->Bold);
    EXPECT_TRUE(font->StrikeOut);
    EXPECT_FALSE(font->Italic);
    EXPECT_FALSE(font->Underline);

    const std::unique_ptr<TSORestBaseCellFrame> frame = TSORestBaseCellFrame::CreateFrom(cell->InnerBorder.get());
    ASSERT_TRUE(frame->Color);
    EXPECT_EQ(frame->Color->Color.Value(), clBtnFace);
    EXPECT_TRUE(frame->Left && frame->Top);
    EXPECT_FALSE(frame->Right || frame->Bottom);
    EXPECT_EQ(frame->Width.Value(), 2);

    // Without a colour the copy has none either.
    TSORestBaseFont plainFont;
    plainFont.Italic = true;
    const std::unique_ptr<TSORestBaseFont> plainCopy = TSORestBaseFont::CreateFrom(&plainFont);
    EXPECT_EQ(plainCopy->Color, nullptr);
    EXPECT_TRUE(plainCopy->Italic);
}

TEST(CellFormatTest, FillMakesAnIndependentCopy)
{
    const std::unique_ptr<TSORestBaseCellValue> source = FormattedCell();
    TSORestBaseCellValue target;
    // Italic is the one flag the source lacks, so it can tell replacing the font apart from
    // merging into it.
    target.SetFontItalic(true);   // replaced by the source's font
    target.Fill(*source);
    // Equal JSON covers all written members at once; the address checks after it show that the
    // nested parts are separate objects.
    EXPECT_EQ(Serialize::ToJson(&target), Serialize::ToJson(source.get()));
    EXPECT_NE(target.Font.get(), source->Font.get());
    EXPECT_NE(target.CellColor.get(), source->CellColor.get());
    EXPECT_NE(target.InnerBorder.get(), source->InnerBorder.get());
    EXPECT_FALSE(target.Font->Italic);

    // The source changes after the copy, and the target has to stay yellow.
    source->SetCellColor(clNavy);
    EXPECT_EQ(target.CellColor->Color.Value(), clYellow);

    // Parts the source lacks are cleared.
    TSORestBaseCellValue bare;
    // The target still holds colour, font, border and style 4 from the first fill, so leftovers of
    // any of them would show.
    bare.Hint = QStringLiteral("only a hint");
    target.Fill(bare);
    EXPECT_EQ(target.CellColor, nullptr);
    EXPECT_EQ(target.Font, nullptr);
    EXPECT_EQ(target.InnerBorder, nullptr);
    EXPECT_TRUE(target.UIStyleID.IsNull());
    EXPECT_EQ(target.Hint.Value(), QStringLiteral("only a hint"));

    // Filling from itself keeps everything.
    const QString before = Serialize::ToJson(source.get());
    // A fill that cleared the target before reading the source would lose everything here, as both
    // are the same object.
    source->Fill(*source);
    EXPECT_EQ(Serialize::ToJson(source.get()), before);
}

TEST(CellFormatTest, FontSettersCreateTheFont)
{
    using TSetter = void (*)(TSORestBaseCellValue &);
    // Pairs each setter with a pointer to the flag it should set, so one loop body can test all
    // four.
    const struct
    {
        const char *Name;
        TSetter Set;
        bool TSORestBaseFont::*Flag;
    } setters[] = {
        {"bold", [](TSORestBaseCellValue &c) { c.SetFontBold(true); }, &TSORestBaseFont::Bold},
        {"italic", [](TSORestBaseCellValue &c) { c.SetFontItalic(true); }, &TSORestBaseFont::Italic},
        {"strike-out", [](TSORestBaseCellValue &c) { c.SetFontStrikeOut(true); }, &TSORestBaseFont::StrikeOut},
        {"underline", [](TSORestBaseCellValue &c) { c.SetFontUnderline(true); }, &TSORestBaseFont::Underline},
    };
    for (const auto &s : setters) {
        SCOPED_TRACE(s.Name);
        TSORestBaseCellValue cell;
        s.Set(cell);
        // ASSERT rather than EXPECT: the lines below dereference the font and must not run without
        // one.
        ASSERT_TRUE(cell.Font);
        EXPECT_TRUE((*cell.Font).*(s.Flag));
        EXPECT_EQ(cell.Font->Color, nullptr);
        EXPECT_EQ(cell.CellColor, nullptr);
        // The flags are added as 0 or 1, so a sum of 1, together with the check of the expected
        // flag, proves that no other flag was set.
        const int set = int(cell.Font->Bold) + int(cell.Font->Italic) + int(cell.Font->StrikeOut) + int(cell.Font->Underline);
        EXPECT_EQ(set, 1);
    }

    TSORestBaseCellValue cell;
    cell.SetFontBold(true);
    // Kept only to compare addresses: a setter that made a new font would lose the bold flag set
    // before.
    TSORestBaseFont *font = cell.Font.get();
    cell.SetFontColor(clGreen);
    EXPECT_EQ(cell.Font.get(), font);   // the existing font is kept
    EXPECT_TRUE(cell.Font->Bold);
    EXPECT_EQ(cell.Font->Color->Color.Value(), clGreen);
}

TEST(CellFormatTest, JsonForm)
{
    // Registered here so that the test also works when it is run alone.
    RegisterSOClasses();
    const std::unique_ptr<TSORestBaseCellValue> cell = FormattedCell();
    const QByteArray json = Serialize::ToJsonUtf8(cell.get());
    TJsonDocument doc;
    doc.Parse(json.constData(), size_t(json.size()));
    ASSERT_TRUE(doc.IsObject()) << json.constData();

    QStringList keys;
    for (auto member = doc.MemberBegin(); member != doc.MemberEnd(); ++member)
        keys << QString::fromUtf8(member->name.GetString());
    // The class name is taken out so that the list holds only the cell's own members.
    keys.removeAll(QStringLiteral("ClassName"));
    // List equality also compares the order, so this fixes the sequence in which members are
    // written, as well as the spelling uiStyleId for UIStyleID.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("CellColor"), QStringLiteral("Font"), QStringLiteral("Hint"),
                                 QStringLiteral("InnerBorder"), QStringLiteral("uiStyleId")}));
    ASSERT_TRUE(doc["CellColor"].IsObject());
    EXPECT_EQ(doc["CellColor"]["Color"].GetInt(), clYellow);
    EXPECT_EQ(QString::fromUtf8(doc["CellColor"]["Html"].GetString()), ColorToHtml(clYellow));
    EXPECT_TRUE(doc["Font"]["Bold"].GetBool());
    EXPECT_EQ(doc["InnerBorder"]["Width"].GetInt(), 2);
    EXPECT_EQ(doc["uiStyleId"].GetInt(), 4);

    TSORestBaseCellValue copy;
    Deserialize::FromJSonUtf8(&copy, json, false);
    // The copy must write the very same bytes, which covers members that are not checked one by
    // one below.
    EXPECT_EQ(Serialize::ToJsonUtf8(&copy), json);
    // Stops the test before the lines below dereference a part that was not read.
    ASSERT_TRUE(copy.InnerBorder && copy.Font && copy.CellColor);
    EXPECT_EQ(copy.InnerBorder->Width.Value(), 2);
    EXPECT_TRUE(copy.Font->StrikeOut);
    EXPECT_EQ(copy.UIStyleID.Value(), 4);
}
