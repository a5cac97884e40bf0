// Opens the report library (the archive reader with Qt PDF and Qt Print Support) when the
// first reader is made, so that the program's start does not load them.

#include "tvnReportArchiveReader.h"

#include "uExceptions.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {

using TNewReader = TReportArchiveReader *(*)(QObject *);

// Beside the program first (as it is shipped), then where this build made it.
TNewReader OpenReportLibrary()
{
    QStringList places{QCoreApplication::applicationDirPath() + QStringLiteral("/" KRD_REPORTS_LIBRARY_NAME)};
#ifdef KRD_REPORTS_LIBRARY_BUILT
    places << QStringLiteral(KRD_REPORTS_LIBRARY_BUILT);
#endif
    QString errors;
    for (const QString &place : places) {
        QLibrary library(place);
        if (auto create = reinterpret_cast<TNewReader>(library.resolve("KrdNewReportArchiveReader")))
            return create;   // the library stays loaded: QLibrary does not unload on destruction
        errors += library.errorString() + QLatin1Char('\n');
    }
    throw Exception(QStringLiteral("The report library cannot be opened: ") + errors.trimmed());
}

} // namespace

TReportArchiveReader *NewReportArchiveReader(QObject *AOwner)
{
    static const TNewReader create = OpenReportLibrary();
    return create(AOwner);
}
