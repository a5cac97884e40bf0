/*
 * Holds the untemplated part of the editor value transfer: the test that recognises the text
 * editors, and the Exceptions that the header's templates end in when an editor or a value type
 * has no conversion.
 */
#include "uEditorValueUtility.h"

TcxCustomTextEdit *TEditorValueUtility::TextEditor(QWidget *AEditor, bool AForSetter)
{
    // The hyperlink edit passes only for a setter, so reading one finds no branch and raises.
    if (qobject_cast<TcxTextEdit *>(AEditor) || qobject_cast<TcxButtonEdit *>(AEditor)
        || qobject_cast<TcxMaskEdit *>(AEditor) || (AForSetter && qobject_cast<TcxHyperLinkEdit *>(AEditor)))
        return static_cast<TcxCustomTextEdit *>(AEditor);
    return nullptr;
}

void TEditorValueUtility::RaiseEditorNotSupported(QWidget *AEditor)
{
    // A null editor fails each class test of the dispatchers and arrives here, hence the check
    // before metaObject().
    const QString name = AEditor ? QString::fromLatin1(AEditor->metaObject()->className()) : QStringLiteral("nil");
    throw Exception(QStringLiteral("Editor \"%1\" not supported !").arg(name));
}

void TEditorValueUtility::RaiseUnsupportedSetter(const char *ASetter)
{
    throw Exception(QStringLiteral("Unsupported nullable type. (%1)").arg(QLatin1String(ASetter)));
}

void TEditorValueUtility::RaiseUnsupportedGetter()
{
    throw Exception(QStringLiteral("Unsupported nullable type"));
}

void TEditorValueUtility::RaiseFloatSpin(QWidget *AEditor, const char *AKind)
{
    // AKind carries its own article, as in "an integer".
    throw Exception(QStringLiteral("Editor \"%1\" has ValueType set to vtFloat and cannot be read as %2")
                        .arg(AEditor->objectName(), QLatin1String(AKind)));
}

void TEditorValueUtility::RaiseComboConversion()
{
    throw Exception(QStringLiteral("Conversion Error :: GetComboBoxEditorValue"));
}
