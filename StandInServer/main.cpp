// StandInServer [--host 127.0.0.1] [--port 0] [--data DIR] [--log FILE] [--user NAME:PASSWORD]...
//               [--control] [--today yyyy-MM-dd] [--scale farms=N,animals=M,yields=K]
// Prints "listening on http://HOST:PORT" as its first line once it answers.

#include "uStandInServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Needs the application object to exist, since applicationDirPath() depends on it; main calls this
// after creating one. A demo-data folder beside the program wins over DemoDataFolder().
QString DefaultDataFolder()
{
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/demo-data");
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    return TStandInServer::DemoDataFolder();
}

} // namespace

// Returns 2 when an option value is refused here and 1 when the server can't start listening;
// otherwise the result of the event loop.
int main(int argc, char **argv)
{
    // The report archives are drawn with QPdfWriter, which needs a GUI application for its fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked while this object is constructed, so QT_QPA_PLATFORM must be
    // set before it. A value the caller has already set is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("StandInServer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in server of the REST and push API."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Address to listen on."),
                                        QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free one)."),
                                        QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of NAME.json seed files."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Append a JSON line per event here."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Add a user (group 1)."),
                                        QStringLiteral("NAME:PASSWORD"));
    const QCommandLineOption controlOption(QStringLiteral("control"),
                                           QStringLiteral("Answer the /__control resources."));
    const QCommandLineOption todayOption(QStringLiteral("today"),
                                         QStringLiteral("The server's today (the demo dates move with it)."),
                                         QStringLiteral("yyyy-MM-dd"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("Generated farms, animals of farm 1, yields of one session."),
                                         QStringLiteral("farms=N,animals=M,yields=K"));
    parser.addOptions({hostOption, portOption, dataOption, logOption, userOption, controlOption, todayOption,
                       scaleOption});
    // Ends the process itself on --help or an unknown option, so the code below sees just the
    // options declared above.
    parser.process(app);

    QTextStream err(stderr);
    TStandInOptions options;
    if (!options.Host.setAddress(parser.value(hostOption))) {
        err << "invalid host: " << parser.value(hostOption) << Qt::endl;
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt() refuses "abc" and "-1" but accepts 70000; without the range check the cast to
    // quint16 would turn that into 4464.
    if (!portOk || port > 65535) {
        err << "invalid port: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    options.Port = static_cast<quint16>(port);
    options.DataFolder = parser.isSet(dataOption) ? parser.value(dataOption) : DefaultDataFolder();
    options.LogFile = parser.value(logOption);
    options.EnableControl = parser.isSet(controlOption);
    // Without --today the field keeps the default of TStandInOptions. A day that doesn't exist,
    // such as 2023-02-30, gives an invalid date and is refused.
    if (parser.isSet(todayOption)) {
        options.Today = QDate::fromString(parser.value(todayOption), QStringLiteral("yyyy-MM-dd"));
        if (!options.Today.isValid()) {
            err << "--today needs yyyy-MM-dd, got: " << parser.value(todayOption) << Qt::endl;
            return 2;
        }
    }
    if (parser.isSet(scaleOption)) {
        QString scaleError;
        const std::optional<TStandInScale> scale = TStandInScale::FromText(parser.value(scaleOption), &scaleError);
        if (!scale) {
            err << scaleError << Qt::endl;
            return 2;
        }
        options.Scale = *scale;
    }

    TStandInServer server(options);
    QString error;
    if (!server.Listen(&error)) {
        err << "cannot start: " << error << Qt::endl;
        return 1;
    }
    // Users are added after Listen() has succeeded but before the address is printed, so a script
    // that waits for that line finds them present.
    for (const QString &user : parser.values(userOption)) {
        const int colon = user.indexOf(QLatin1Char(':'));
        // Refuses a missing colon (-1) and an empty name (0). The split is at the first colon, so
        // "anna:a:b" gives the password "a:b", and "anna:" an empty one.
        if (colon <= 0) {
            err << "--user needs NAME:PASSWORD, got: " << user << Qt::endl;
            return 2;
        }
        server.AddUser(user.left(colon), user.mid(colon + 1));
    }

    QTextStream out(stdout);
    // Takes the port from the server, because with --port 0 the options still hold 0. Qt::endl
    // flushes, so a program reading through a pipe gets the line at once.
    out << "listening on http://" << options.Host.toString() << ':' << server.Port() << Qt::endl;
    return app.exec();
}
